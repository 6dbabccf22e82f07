#include "art/source_art.h"

#include <array>
#include <cstring>
#include <utility>

#include "art/code_rules.h"
#include "art/number_list.h"
#include "base/messages.h"

namespace namequilt {
namespace {

// No screen code converts to the name padding, which is no legal PETSCII code
// in a name; it marks the screen codes that have no conversion.
constexpr std::uint8_t kNoConversion = kNamePadding;

using CodeTable = std::array<std::uint8_t, 256>;

// The PETSCII code of every screen code, kNoConversion where there is none.
const CodeTable& petscii_of_screencode() {
  static const CodeTable table = [] {
    CodeTable codes{};
    for (std::size_t s = 0; s < codes.size(); ++s) {
      codes[s] = screencode_to_petscii(static_cast<std::uint8_t>(s)).value_or(kNoConversion);
    }
    return codes;
  }();
  return table;
}

void check_row_rule(const ArtBuffer& art) {
  if (art.size() % kRowLength != 0) quit_with_message("Art length must be a multiple of 16");
}

}  // namespace

ArtBuffer art_from_text(std::span<const std::uint8_t> text, CodeMode code_mode) {
  if (code_mode == CodeMode::Petscii) {
    ArtBuffer art = load_text_art(text);
    check_row_rule(art);
    check_petscii_art(art);
    return art;
  }
  // Screen codes are converted while the numbers are read, which spares a
  // second pass over a large art.
  ArtBuffer art = load_text_art(text, petscii_of_screencode());
  check_row_rule(art);
  if (!art.empty() && std::memchr(art.data(), kNoConversion, art.size()) != nullptr) {
    // Some code has no conversion: the plain reading names the first one.
    ArtBuffer codes = load_text_art(text);
    convert_screencode_art(codes);
    return codes;
  }
  return art;
}

ArtBuffer art_from_source(std::vector<std::uint8_t> source, SourceMode source_mode,
                          CodeMode code_mode) {
  if (source_mode == SourceMode::Text) return art_from_text(source, code_mode);
  // A binary source is the art itself; taking it over keeps one copy in memory.
  ArtBuffer art = std::move(source);
  check_row_rule(art);
  if (code_mode == CodeMode::Screencodes) {
    convert_screencode_art(art);
  } else {
    check_petscii_art(art);
  }
  return art;
}

}  // namespace namequilt
