/*
 * Maps a PETSCII byte to the glyph it shows on the screen, and a reverse glyph back to a byte. The
 * way back has no table of its own: it runs the forward mapping over all 256 byte values and
 * considers only those that quote mode shows reversed.
 */
#include "c64/quote_glyphs.h"

#include "c64/charset.h"
#include "c64/petscii.h"
#include "c64/screen_codes.h"

namespace namequilt {
namespace {

// A $00 in a name ends its BASIC line when the listing is relinked.
constexpr std::uint8_t kLineEnd = 0x00;

bool shows_in_quotes(std::uint8_t code) {
  return code != kLineEnd && quote_mode_reverses(code);
}

}  // namespace

CellGlyph petscii_glyph(std::uint8_t code) {
  const auto screen = [](int value) { return static_cast<std::uint8_t>(value); };
  if (code < 0x20) return {code, true};
  if (code < 0x40) return {code, false};
  if (code < 0x60) return {screen(code - 0x40), false};
  if (code < 0x80) return {screen(code - 0x20), false};
  if (code < 0xA0) return {screen(code - 0x40), true};
  if (code < 0xC0) return {screen(code - 0x40), false};
  // $C0-$DF repeat the glyphs of $60-$7F, and $E0-$FE those of $A0-$BE: $C1 - $80 and $61 - $20
  // both give $41.
  if (code < kPi) return {screen(code - 0x80), false};
  return {0x5E, false};  // pi
}

bool quote_mode_reverses(std::uint8_t code) {
  const bool control = code < 0x20 || (code >= 0x80 && code < 0xA0);
  return control && code != kReturn && code != kShiftedReturn && code != kDelete;
}

std::optional<std::uint8_t> byte_showing_in_quotes(std::uint8_t screen_code, CharacterSet set) {
  if ((screen_code & kReverseBit) == 0) return std::nullopt;
  const auto plain = static_cast<std::uint8_t>(screen_code & ~kReverseBit);
  std::optional<std::uint8_t> same_pixels;
  for (int value = 0; value < 0x100; ++value) {
    const auto code = static_cast<std::uint8_t>(value);
    if (!shows_in_quotes(code)) continue;
    const CellGlyph glyph = petscii_glyph(code);
    // An exact match wins even over a lower byte already noted for equal pixels. For $D3, plain is
    // $53, which $93 gives as $93 - $40.
    if (glyph.screen_code == plain) return code;
    if (!same_pixels &&
        screen_code_glyph(glyph.screen_code, set) == screen_code_glyph(plain, set)) {
      same_pixels = code;
    }
  }
  return same_pixels;
}

}  // namespace namequilt
