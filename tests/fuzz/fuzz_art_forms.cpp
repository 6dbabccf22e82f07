// Any bytes as an art file in every form namequilt-compose reads: no reader
// may crash; what a reader accepts is whole rows; what it refuses names the
// file; and the typed form gives one row per line. The bytes as the pixels
// of a picture too, behind the PNG decoder: a cell that matches no glyph is
// refused with its place. And the bytes as names: the typed form's writer
// gives lines its reader reads back as them, and every written form is
// written whole.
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
#include "platform/png_read.h"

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

// The bytes as a decoded picture: the first gives the width (8 to 64
// pixels), each one after it a pixel, the C64 colour of its low four bits;
// a part row at the end is left off.
namequilt::RgbPicture raw_picture(std::span<const std::uint8_t> bytes, std::string_view) {
  namequilt::RgbPicture picture;
  if (bytes.empty()) return picture;
  picture.width = 8 * (bytes[0] % 8 + 1);
  picture.height = static_cast<int>((bytes.size() - 1) / static_cast<std::size_t>(picture.width));
  for (std::size_t i = 0; i < static_cast<std::size_t>(picture.width) * picture.height; ++i) {
    picture.pixels.push_back(namequilt::list::kPalette[bytes[1 + i] & 0x0F]);
  }
  return picture;
}

void check_refusal(const namequilt::Failure& failure, std::string_view file_name) {
  if (!failure.text.starts_with(std::string(file_name) + ":")) {
    broken("a refusal does not name the file");
  }
  if (!failure.text.ends_with('\n')) broken("a refusal does not end its line");
  if (failure.text.find("matches no glyph") != std::string::npos &&
      failure.text.find(": frame 1, x ") == std::string::npos) {
    broken("a cell matching no glyph is refused without its place");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace namequilt;
  const std::span<const std::uint8_t> content(data, size);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const ArtFormat format :
       {ArtFormat::Auto, ArtFormat::Typed, ArtFormat::Numbers, ArtFormat::Binary,
        ArtFormat::Petmate, ArtFormat::CArray, ArtFormat::Screen, ArtFormat::Seq, ArtFormat::Png}) {
    for (const auto set : {list::CharacterSet::UpperGraphics, list::CharacterSet::LowerUpper}) {
      ArtReading reading;
      reading.format = format;
      reading.set = set;
      reading.decode_png = decode_png;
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
        check_refusal(failure, kFileName);
      }
    }
  }
  // The picture form's reader on the bytes as pixels: all of it or an area,
  // exact or nearest, reverse cells refused or plain.
  for (int variant = 0; variant < 8; ++variant) {
    ArtReading reading;
    reading.format = ArtFormat::Png;
    reading.decode_png = raw_picture;
    reading.matching.match = (variant & 1) != 0 ? GlyphMatch::Nearest : GlyphMatch::Exact;
    if ((variant & 2) != 0) reading.selection.reverse = ReverseCells::Plain;
    if ((variant & 4) != 0) reading.selection.area = EditorArea{1, 0, 3, 2};
    try {
      const ArtRows rows = read_art(content, "fuzz.png", reading);
      if (rows.rows.size() % 16 != 0) broken("picture rows are not whole");
      if (rows.format != ArtFormat::Png) broken("a picture was read as another form");
    } catch (const Failure& failure) {
      check_refusal(failure, "fuzz.png");
      if (reading.matching.match == GlyphMatch::Nearest &&
          failure.text.find("matches no glyph") != std::string::npos) {
        broken("the nearest glyph was refused");
      }
    }
  }
  // Every written form writes the bytes as names whole, in both sets.
  const std::span<const std::uint8_t> names = content.first(size - size % 16);
  for (const std::string& form : written_art_format_names()) {
    for (const auto set : {list::CharacterSet::UpperGraphics, list::CharacterSet::LowerUpper}) {
      ArtWriting writing;
      writing.format = *art_format_named(form);
      writing.set = set;
      const WrittenArt art = write_art(names, writing);
      if (!names.empty() && art.bytes.empty()) broken("a written form wrote nothing");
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
