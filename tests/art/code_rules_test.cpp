#include "art/code_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "failure_matchers.h"

namespace namequilt {
namespace {

using Bytes = std::vector<std::uint8_t>;

// `rows` rows of `filler` with `value` at byte `index`.
Bytes art_with(std::size_t rows, std::uint8_t filler, std::size_t index, std::uint8_t value) {
  Bytes art(rows * 16, filler);
  art.at(index) = value;
  return art;
}

// The codes a directory name cannot hold: the carriage returns and the padding.
bool is_name_breaking(int code) {
  return code == 0x0D || code == 0x8D || code == 0xA0;
}

// Screen codes without a PETSCII code that may stand in a name: those that
// would land on a name-breaking code, and the two reverse ranges.
bool is_illegal_screencode(int code) {
  return code == 0x60 || code == 0x8D || code == 0xCD || (code >= 0xA0 && code <= 0xBF) ||
         code >= 0xE0;
}

TEST(IsLegalPetscii, RefusesOnlyCarriageReturnsAndPadding) {
  for (int code = 0; code <= 0xFF; ++code) {
    SCOPED_TRACE(code);
    EXPECT_EQ(is_legal_petscii(static_cast<std::uint8_t>(code)), !is_name_breaking(code));
  }
}

struct IllegalByteCase {
  std::uint8_t value;
  std::size_t index;
  std::string message_tail;  // "$xx in filename R, char C\n"
};

// Row and column are counted from 1; the corners of a row show off-by-one
// errors in either direction.
const IllegalByteCase kIllegalPetscii[] = {
    {0x8D, 21, "$8d in filename 2, char 6\n"},  {0x0D, 0, "$0d in filename 1, char 1\n"},
    {0xA0, 15, "$a0 in filename 1, char 16\n"}, {0x8D, 16, "$8d in filename 2, char 1\n"},
    {0x0D, 47, "$0d in filename 3, char 16\n"},
};

TEST(CheckPetsciiArt, NamesTheIllegalByteWithRowAndColumnFromOne) {
  for (const auto& c : kIllegalPetscii) {
    SCOPED_TRACE(c.message_tail);
    const Bytes art = art_with(3, 0x20, c.index, c.value);
    EXPECT_STOPS_WITH(check_petscii_art(art), Stream::Out,
                      "Art contains illegal petscii code " + c.message_tail);
  }
}

TEST(CheckPetsciiArt, AcceptsEveryOtherCode) {
  // 256 bytes, 16 rows: every code once, the three illegal ones replaced.
  Bytes art;
  for (int code = 0; code <= 0xFF; ++code) {
    art.push_back(is_name_breaking(code) ? 0x20 : static_cast<std::uint8_t>(code));
  }
  const Bytes before = art;
  check_petscii_art(art);
  EXPECT_EQ(art, before);
}

TEST(CheckPetsciiArt, ReportsOnlyTheFirstIllegalByte) {
  Bytes art = art_with(2, 0x41, 20, 0xA0);
  art[3] = 0x0D;
  EXPECT_STOPS_WITH(check_petscii_art(art), Stream::Out,
                    "Art contains illegal petscii code $0d in filename 1, char 4\n");
}

TEST(ScreencodeToPetscii, ConvertsByTheRangeRules) {
  struct Conversion {
    std::uint8_t screencode;
    std::uint8_t petscii;
  };
  // Both ends of every range, and pi, which breaks the add-$80 rule.
  const Conversion conversions[] = {
      {0x00, 0x40}, {0x1F, 0x5F}, {0x20, 0x20}, {0x3F, 0x3F}, {0x40, 0xC0}, {0x5D, 0xDD},
      {0x5E, 0xFF}, {0x5F, 0xDF}, {0x61, 0xA1}, {0x7F, 0xBF}, {0x80, 0x00}, {0x8C, 0x0C},
      {0x8E, 0x0E}, {0x9F, 0x1F}, {0xC0, 0x80}, {0xCC, 0x8C}, {0xCE, 0x8E}, {0xDF, 0x9F},
  };
  for (const auto& c : conversions) {
    SCOPED_TRACE(static_cast<int>(c.screencode));
    EXPECT_EQ(screencode_to_petscii(c.screencode), std::optional<std::uint8_t>(c.petscii));
  }
}

TEST(ScreencodeToPetscii, RefusesExactlyTheCodesWithoutALegalPetsciiCode) {
  for (int code = 0; code <= 0xFF; ++code) {
    SCOPED_TRACE(code);
    EXPECT_EQ(screencode_to_petscii(static_cast<std::uint8_t>(code)).has_value(),
              !is_illegal_screencode(code));
  }
}

TEST(ScreencodeToPetscii, GivesLegalAndDistinctCodes) {
  // Two screen codes on one PETSCII code would make different pictures list
  // the same; a name-breaking result would cut the name short.
  std::set<std::uint8_t> results;
  int converted = 0;
  for (int code = 0; code <= 0xFF; ++code) {
    const auto petscii = screencode_to_petscii(static_cast<std::uint8_t>(code));
    if (!petscii) continue;
    SCOPED_TRACE(code);
    ++converted;
    EXPECT_TRUE(is_legal_petscii(*petscii));
    EXPECT_TRUE(results.insert(*petscii).second) << "PETSCII code " << int{*petscii} << " twice";
  }
  EXPECT_EQ(converted, 256 - 3 - 32 - 32);
}

TEST(ConvertScreencodeArt, ConvertsEveryByteInPlace) {
  const Bytes screencodes = {0x00, 0x1F, 0x20, 0x3F, 0x40, 0x5E, 0x5F, 0x61,
                             0x7F, 0x80, 0x9F, 0xC0, 0xDF, 0x01, 0x8E, 0xCE};
  const Bytes petscii = {0x40, 0x5F, 0x20, 0x3F, 0xC0, 0xFF, 0xDF, 0xA1,
                         0xBF, 0x00, 0x1F, 0x80, 0x9F, 0x41, 0x0E, 0x8E};
  Bytes art(32, 0x20);  // the second row, of spaces, stays as it is
  std::copy(screencodes.begin(), screencodes.end(), art.begin());
  convert_screencode_art(art);

  Bytes expected(32, 0x20);
  std::copy(petscii.begin(), petscii.end(), expected.begin());
  EXPECT_EQ(art, expected);
}

const IllegalByteCase kIllegalScreencodes[] = {
    {0x60, 0, "$60 in filename 1, char 1\n"},   {0x8D, 21, "$8d in filename 2, char 6\n"},
    {0xCD, 15, "$cd in filename 1, char 16\n"}, {0xA0, 16, "$a0 in filename 2, char 1\n"},
    {0xBF, 47, "$bf in filename 3, char 16\n"}, {0xE0, 33, "$e0 in filename 3, char 2\n"},
    {0xFF, 30, "$ff in filename 2, char 15\n"},
};

TEST(ConvertScreencodeArt, NamesTheScreencodeAsFoundInTheArt) {
  for (const auto& c : kIllegalScreencodes) {
    SCOPED_TRACE(c.message_tail);
    // The filler converts ($01 -> $41), so a message built from the converted
    // byte or a later index would show.
    Bytes art = art_with(3, 0x01, c.index, c.value);
    EXPECT_STOPS_WITH(convert_screencode_art(art), Stream::Out,
                      "Art contains illegal screencode " + c.message_tail);
  }
}

TEST(ConvertScreencodeArt, ReportsOnlyTheFirstIllegalByte) {
  Bytes art = art_with(2, 0x01, 5, 0xE0);
  art[25] = 0x60;
  EXPECT_STOPS_WITH(convert_screencode_art(art), Stream::Out,
                    "Art contains illegal screencode $e0 in filename 1, char 6\n");
}

}  // namespace
}  // namespace namequilt
