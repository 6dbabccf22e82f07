// Any bytes as an art file in every form namequilt-compose reads: no reader
// may crash; what a reader accepts is whole rows; what it refuses names the
// file; and the typed form gives one row per line. The bytes as names, too:
// the typed form's writer gives lines its reader reads back as them.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>

#include "art/editor_detect.h"
#include "art/strict_numbers.h"
#include "art/typed_text.h"
#include "base/messages.h"
#include "listing/art_forms.h"

namespace {

constexpr std::string_view kFileName = "fuzz.txt";

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "art forms: %s\n", what);
  std::abort();
}

// Lines of a typed text: after a byte order mark, each line feed ends one,
// and text after the last line feed is one more.
std::size_t typed_lines(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::size_t lines = 0;
  for (const char c : text) lines += c == '\n';
  return lines + (!text.empty() && !text.ends_with('\n'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace namequilt;
  const std::span<const std::uint8_t> content(data, size);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const ArtFormat format :
       {ArtFormat::Auto, ArtFormat::Typed, ArtFormat::Numbers, ArtFormat::Binary,
        ArtFormat::Petmate, ArtFormat::CArray, ArtFormat::Screen}) {
    for (const auto set : {list::CharacterSet::UpperGraphics, list::CharacterSet::LowerUpper}) {
      ArtReading reading;
      reading.format = format;
      reading.set = set;
      try {
        const ArtRows rows = read_art(content, kFileName, reading);
        if (rows.rows.size() % 16 != 0) broken("rows are not whole");
        if (rows.format == ArtFormat::Auto) broken("no form was chosen");
        if (rows.format == ArtFormat::Typed && rows.rows.size() / 16 != typed_lines(text)) {
          broken("typed rows are not one per line");
        }
        const bool editor_file =
            detect_editor_format(content, kFileName) != EditorFormat::Undecided;
        if (format == ArtFormat::Auto && editor_file != is_editor_format(rows.format)) {
          broken("auto chose against the editor detection");
        }
        if (format == ArtFormat::Auto && !editor_file &&
            (rows.format == ArtFormat::Numbers) != holds_only_numbers(content)) {
          broken("auto chose against the tokens");
        }
        if (!is_editor_format(rows.format) && !rows.notices.empty()) {
          broken("notices from a form that has none");
        }
      } catch (const Failure& failure) {
        if (!failure.text.starts_with(std::string(kFileName) + ":")) {
          broken("a refusal does not name the file");
        }
        if (!failure.text.ends_with('\n')) broken("a refusal does not end its line");
      }
    }
  }
  for (std::size_t at = 0; at < size; at += 16) {
    const auto name = content.subspan(at, std::min<std::size_t>(16, size - at));
    std::span<const std::uint8_t> unpadded = name;
    while (!unpadded.empty() && unpadded.back() == 0xA0)
      unpadded = unpadded.first(unpadded.size() - 1);
    for (const auto set : {list::CharacterSet::UpperGraphics, list::CharacterSet::LowerUpper}) {
      try {
        const auto back = read_typed_line(typed_name(name, set), set, 16, "name:");
        if (!std::equal(back.begin(), back.end(), unpadded.begin(), unpadded.end())) {
          broken("a typed name reads back as other bytes");
        }
      } catch (const Failure&) {
        broken("a typed name is refused by its reader");
      }
    }
  }
  return 0;
}
