#include "c64/quote_glyphs.h"

#include <gtest/gtest.h>

namespace namequilt::list {
namespace {

// The reverse glyphs a name can show inside its quotes are those of the
// control codes, in both sets: $81-$9F and $C0-$DF but the returns ($8D,
// $CD), DEL ($94) and $00's glyph ($80); no other reverse glyph has the same
// pixels as one of them.
TEST(ByteShowingInQuotes, IsTheControlCodeWhoseReverseGlyphTheCellIs) {
  for (const CharacterSet set : {CharacterSet::UpperGraphics, CharacterSet::LowerUpper}) {
    int shown = 0;
    for (int value = 0; value < 0x100; ++value) {
      const auto code = static_cast<std::uint8_t>(value);
      const auto byte = byte_showing_in_quotes(code, set);
      const bool expected = (code >= 0x81 && code <= 0x9F && code != 0x8D && code != 0x94) ||
                            (code >= 0xC0 && code <= 0xDF && code != 0xCD);
      EXPECT_EQ(byte.has_value(), expected) << value;
      if (!byte) continue;
      ++shown;
      EXPECT_TRUE(quote_mode_reverses(*byte)) << value;
      EXPECT_EQ(petscii_glyph(*byte), (CellGlyph{static_cast<std::uint8_t>(code & 0x7F), true}))
          << value;
    }
    EXPECT_EQ(shown, 60);
  }
  EXPECT_EQ(byte_showing_in_quotes(0x92, CharacterSet::UpperGraphics), 0x12);  // reverse on
  EXPECT_EQ(byte_showing_in_quotes(0xD3, CharacterSet::UpperGraphics), 0x93);  // clear
  EXPECT_EQ(byte_showing_in_quotes(0x12, CharacterSet::UpperGraphics), std::nullopt);
}

}  // namespace
}  // namespace namequilt::list
