/*
 * Checks the two lookups for C64 screen codes, one giving a Unicode code point and the other an
 * 8x8 glyph, in both character sets. Tables of known pairs pin single codes. Loops over a whole
 * set then check properties such as uniqueness, and comparisons between the sets check which codes
 * they share. The last tests examine glyph bits directly, since a block, line or triangle has a
 * shape that can be stated without a reference font.
 */
#include "c64/charset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <set>

#include "case_names.h"

namespace namequilt::list {
namespace {

constexpr auto kUpper = CharacterSet::UpperGraphics;
constexpr auto kLower = CharacterSet::LowerUpper;

struct CodePointCase {
  CharacterSet set;
  std::uint8_t screen_code;
  char32_t code_point;
};

// Shared by both suites below; each case carries its own set, so one test body serves them all.
class KnownCodePoint : public ::testing::TestWithParam<CodePointCase> {};

TEST_P(KnownCodePoint, IsMapped) {
  const CodePointCase& known = GetParam();
  // Both sides are widened to integers so that a mismatch is compared and printed as numbers, not
  // as characters.
  EXPECT_EQ(static_cast<std::uint32_t>(screen_code_to_unicode(known.screen_code, known.set)),
            static_cast<std::uint32_t>(known.code_point));
}

INSTANTIATE_TEST_SUITE_P(
    UpperGraphicsSet, KnownCodePoint,
    ::testing::Values(CodePointCase{kUpper, 0x00, U'@'}, CodePointCase{kUpper, 0x01, U'A'},
                      CodePointCase{kUpper, 0x1A, U'Z'}, CodePointCase{kUpper, 0x1C, U'£'},
                      CodePointCase{kUpper, 0x1E, U'↑'}, CodePointCase{kUpper, 0x1F, U'←'},
                      CodePointCase{kUpper, 0x20, U' '}, CodePointCase{kUpper, 0x30, U'0'},
                      CodePointCase{kUpper, 0x3F, U'?'}, CodePointCase{kUpper, 0x40, U'─'},
                      CodePointCase{kUpper, 0x41, U'♠'}, CodePointCase{kUpper, 0x51, U'●'},
                      CodePointCase{kUpper, 0x5B, U'┼'}, CodePointCase{kUpper, 0x5E, U'π'},
                      CodePointCase{kUpper, 0x5F, U'◥'}, CodePointCase{kUpper, 0x60, U'\u00A0'},
                      CodePointCase{kUpper, 0x66, U'▒'}, CodePointCase{kUpper, 0x69, U'◤'},
                      CodePointCase{kUpper, 0x45, U'\U0001FB76'},
                      CodePointCase{kUpper, 0x7A, U'\U0001FB7F'},
                      CodePointCase{kUpper, 0x7F, U'▚'}),
    [](const ::testing::TestParamInfo<CodePointCase>& info) {
      // The decimal screen code names the case, so a code may appear only once within a suite:
      // test names must be unique. The suite prefix keeps the same code apart in the two sets.
      return "code_" + std::to_string(info.param.screen_code);
    });

INSTANTIATE_TEST_SUITE_P(
    LowerUpperSet, KnownCodePoint,
    ::testing::Values(CodePointCase{kLower, 0x00, U'@'}, CodePointCase{kLower, 0x01, U'a'},
                      CodePointCase{kLower, 0x1A, U'z'}, CodePointCase{kLower, 0x40, U'─'},
                      CodePointCase{kLower, 0x41, U'A'}, CodePointCase{kLower, 0x5A, U'Z'},
                      CodePointCase{kLower, 0x5E, U'\U0001FB96'},
                      CodePointCase{kLower, 0x5F, U'\U0001FB98'}, CodePointCase{kLower, 0x66, U'▒'},
                      CodePointCase{kLower, 0x69, U'\U0001FB99'},
                      CodePointCase{kLower, 0x7A, U'✓'}),
    [](const ::testing::TestParamInfo<CodePointCase>& info) {
      return "code_" + std::to_string(info.param.screen_code);
    });

// Runs a property once per set; GetParam() is the set under test.
class EachCharacterSet : public ::testing::TestWithParam<CharacterSet> {};

INSTANTIATE_TEST_SUITE_P(Both, EachCharacterSet, ::testing::Values(kUpper, kLower),
                         [](const ::testing::TestParamInfo<CharacterSet>& info) {
                           return info.param == CharacterSet::UpperGraphics ? "UpperGraphics"
                                                                            : "LowerUpper";
                         });

// A terminal shows the screen faithfully only if no two codes look alike and
// none of them is a control character.
TEST_P(EachCharacterSet, MapsEveryCodeToItsOwnPrintableCodePoint) {
  std::set<char32_t> seen;
  for (int code = 0; code < kScreenCodesPerSet; ++code) {
    const char32_t code_point = screen_code_to_unicode(static_cast<std::uint8_t>(code), GetParam());
    // Everything below the space is a control character.
    EXPECT_GE(code_point, U' ') << "code " << code;
    // This range is DEL and the C1 controls. It stops short of 0xA0 because the no-break space is
    // wanted: it lets code 0x60 differ from the ordinary space at 0x20.
    EXPECT_FALSE(code_point >= 0x7F && code_point < 0xA0) << "code " << code;
    // insert() reports false in its second member when the value is already in the set, which
    // exposes the later of two codes that share a code point.
    EXPECT_TRUE(seen.insert(code_point).second) << "code " << code << " repeats a code point";
  }
}

TEST_P(EachCharacterSet, ReverseCodesShowTheirPlainCharacter) {
  for (int code = 0; code < kScreenCodesPerSet; ++code) {
    const auto plain = static_cast<std::uint8_t>(code);
    // The reverse half follows directly after the plain codes, so adding the size of a set turns a
    // plain code into its reverse partner.
    const auto reverse = static_cast<std::uint8_t>(code + kScreenCodesPerSet);
    EXPECT_EQ(screen_code_to_unicode(reverse, GetParam()),
              screen_code_to_unicode(plain, GetParam()));
    // The glyph comes back uninverted for a reverse code. Code that draws it has to swap ink and
    // background itself.
    EXPECT_EQ(screen_code_glyph(reverse, GetParam()), screen_code_glyph(plain, GetParam()));
  }
}

// The blanks are the only empty cells: any other empty glyph is a lost one.
TEST_P(EachCharacterSet, OnlyTheBlanksHaveNoInk) {
  for (int code = 0; code < kScreenCodesPerSet; ++code) {
    const Glyph& glyph = screen_code_glyph(static_cast<std::uint8_t>(code), GetParam());
    // A value-initialised Glyph is all zero bytes, which means no pixel is set in any row.
    const bool empty = glyph == Glyph{};
    // Comparing two booleans checks both directions: the two blanks must be empty and every other
    // code must have ink.
    EXPECT_EQ(empty, code == 0x20 || code == 0x60) << "code " << code;
  }
}

// Codes the two sets share must look and map the same in both.
TEST(CharacterSets, DifferOnlyInLettersAndFiveGraphics) {
  // Lists the codes allowed to differ: the letter ranges 0x01 to 0x1A and 0x41 to 0x5A, plus
  // single graphics. A new difference between the sets has to be added here, or the loop below
  // fails.
  const auto differs = [](int code) {
    return (code >= 0x01 && code <= 0x1A) || (code >= 0x41 && code <= 0x5A) || code == 0x5E ||
           code == 0x5F || code == 0x69 || code == 0x7A;
  };
  for (int code = 0; code < kScreenCodesPerSet; ++code) {
    const auto screen_code = static_cast<std::uint8_t>(code);
    const bool same_code_point =
        screen_code_to_unicode(screen_code, kUpper) == screen_code_to_unicode(screen_code, kLower);
    const bool same_glyph =
        screen_code_glyph(screen_code, kUpper) == screen_code_glyph(screen_code, kLower);
    EXPECT_EQ(same_code_point, !differs(code)) << "code " << code;
    // Code points are checked both ways, but glyphs only for shared codes. For a code that
    // differs, nothing is claimed about its glyph here.
    if (!differs(code)) {
      EXPECT_TRUE(same_glyph) << "code " << code;
    }
  }
}

TEST(CharacterSets, ShowTheSameCapitalsAtTheirTwoPlaces) {
  for (int letter = 0; letter < 26; ++letter) {
    // The upper set keeps its capitals from 0x01 and the lower set from 0x41. For letter 25 that
    // compares 0x1A with 0x5A, both Z.
    const auto upper_code = static_cast<std::uint8_t>(0x01 + letter);
    const auto lower_code = static_cast<std::uint8_t>(0x41 + letter);
    EXPECT_EQ(screen_code_glyph(upper_code, kUpper), screen_code_glyph(lower_code, kLower));
    // Within the lower set the codes from 0x01 are the small letters, so they must not look like
    // the capitals.
    EXPECT_NE(screen_code_glyph(upper_code, kLower), screen_code_glyph(lower_code, kLower));
  }
}

// Shapes that follow from what the characters are.
TEST(Glyphs, BlockElementsFillTheirPartOfTheCell) {
  // A glyph is one byte per pixel row, top row first, with the highest bit at the left. 0xF0
  // therefore sets the left four pixels and 0x0F the right four.
  const Glyph left_half{0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0};
  const Glyph lower_half{0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
  const Glyph lower_right_quadrant{0x00, 0x00, 0x00, 0x00, 0x0F, 0x0F, 0x0F, 0x0F};
  EXPECT_EQ(screen_code_glyph(0x61, kUpper), left_half);
  EXPECT_EQ(screen_code_glyph(0x62, kUpper), lower_half);
  EXPECT_EQ(screen_code_glyph(0x6C, kUpper), lower_right_quadrant);
}

TEST(Glyphs, LinesCrossTheWholeCell) {
  const Glyph& horizontal = screen_code_glyph(0x40, kUpper);
  // Blank top and bottom rows together with at least one full row make a line that runs from edge
  // to edge without filling the cell.
  EXPECT_EQ(horizontal[0], 0x00);
  EXPECT_EQ(horizontal[7], 0x00);
  EXPECT_NE(std::count(horizontal.begin(), horizontal.end(), 0xFF), 0);
  const Glyph& vertical = screen_code_glyph(0x5D, kUpper);
  EXPECT_NE(vertical[0], 0x00);
  // If every row equals the top one, and that one has ink, the line is straight and has no gap
  // from top to bottom.
  EXPECT_EQ(std::count(vertical.begin(), vertical.end(), vertical[0]), kGlyphSize);
}

TEST(Glyphs, CheckersAlternateAndTheLowerSetsIsTheInverse) {
  const Glyph& checker = screen_code_glyph(0x66, kUpper);
  // Rows two apart must be exact complements: a row of 0xCC needs 0x33 two rows below. The bound
  // keeps row + 2 inside the glyph.
  for (int row = 0; row + 2 < kGlyphSize; ++row) {
    EXPECT_EQ(checker[row] ^ checker[row + 2], 0xFF) << "row " << row;
  }
  const Glyph& other = screen_code_glyph(0x5E, kLower);
  for (int row = 0; row < kGlyphSize; ++row) {
    // XOR gives 0xFF only when all eight pixels differ, so this demands a full inversion of the
    // row.
    EXPECT_EQ(checker[row] ^ other[row], 0xFF) << "row " << row;
  }
}

// Reverses the pixel order of a row by moving bit n to bit 7 - n. For 0xE0, bits 5, 6 and 7 become
// 0x04, 0x02 and 0x01, giving 0x07.
std::uint8_t mirrored(std::uint8_t row) {
  std::uint8_t result = 0;
  for (int bit = 0; bit < 8; ++bit) {
    if ((row & (1 << bit)) != 0) result = static_cast<std::uint8_t>(result | (0x80 >> bit));
  }
  return result;
}

TEST(Glyphs, TrianglesAreMirrorImagesFilledAlongTheTop) {
  const Glyph& upper_right = screen_code_glyph(0x5F, kUpper);
  const Glyph& upper_left = screen_code_glyph(0x69, kUpper);
  EXPECT_EQ(upper_right[0], 0xFF);
  for (int row = 0; row < kGlyphSize; ++row) {
    EXPECT_EQ(mirrored(upper_right[row]), upper_left[row]) << "row " << row;
    if (row > 0) {
      // Each row must have strictly fewer pixels than the one above. Starting from the full eight,
      // this forces a slope down to the last row.
      EXPECT_LT(std::popcount(upper_right[row]), std::popcount(upper_right[row - 1]));
    }
  }
}

}  // namespace
}  // namespace namequilt::list
