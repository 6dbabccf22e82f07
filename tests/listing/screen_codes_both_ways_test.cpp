// The two directions between screen codes and PETSCII: the art's conversion
// (c64/screen_codes) and what the screen editor prints for a PETSCII code
// (petscii_glyph). They are written apart, as the machine's two routines
// are; here they are held together, each way round.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "c64/screen_codes.h"
#include "listing/screen_editor.h"

namespace namequilt::list {
namespace {

// Every screen code the art converts prints as that very screen code: plain
// for codes below $80, reversed (as quote mode shows a control code) above.
TEST(ScreenCodesBothWays, EveryConvertedCodePrintsAsItsScreenCode) {
  int converted = 0;
  for (int s = 0; s < 256; ++s) {
    const auto screen_code = static_cast<std::uint8_t>(s);
    const std::optional<std::uint8_t> petscii = screencode_to_petscii(screen_code);
    if (!petscii) continue;
    ++converted;
    const CellGlyph expected{static_cast<std::uint8_t>(screen_code & 0x7F), screen_code >= 0x80};
    EXPECT_EQ(petscii_glyph(*petscii), expected) << "screen code " << s;
  }
  // All of 0-$7F but $60 (whose code would be the padding), and the reversed
  // $80-$9F and $C0-$DF but $8D and $CD (whose codes would be returns).
  EXPECT_EQ(converted, 127 + 31 + 31);
}

// Every PETSCII code a name can hold that prints a plain character comes
// from the conversion of the screen code it prints, unless it is one of the
// machine's second codes for the same character ($60-$7F, $E0-$FE, and $DE
// for pi, whose own code is $FF).
TEST(ScreenCodesBothWays, EveryPrintedCharacterConvertsBackUnlessItIsASecondCode) {
  for (int p = 0; p < 256; ++p) {
    const auto code = static_cast<std::uint8_t>(p);
    const CellGlyph glyph = petscii_glyph(code);
    if (glyph.reverse || !is_legal_petscii(code)) continue;
    const bool second_code = (p >= 0x60 && p <= 0x7F) || (p >= 0xE0 && p <= 0xFE) || p == 0xDE;
    if (second_code) continue;
    EXPECT_EQ(screencode_to_petscii(glyph.screen_code), std::optional<std::uint8_t>(code))
        << "PETSCII " << p;
  }
}

}  // namespace
}  // namespace namequilt::list
