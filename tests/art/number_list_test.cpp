#include "art/number_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "../fuzz/reference_art.h"

namespace namequilt {
namespace {

using namespace std::string_literals;
using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// A token that is no number: the reader drops it, as it drops any value at
// or above 256.
constexpr std::uint32_t kNoValue = 0xFFFFFFFF;

struct TokenCase {
  std::string token;
  std::uint32_t value;
};

// What the reader keeps of a text that is one token of this value.
Bytes art_of_value(std::uint32_t value) {
  return value < 256 ? Bytes{static_cast<std::uint8_t>(value)} : Bytes{};
}

Bytes art_of_token(const std::string& token) {
  return load_text_art(bytes_of(token));
}

TEST(ArtNumber, ReadsDecimalAndBothHexadecimalForms) {
  const TokenCase cases[] = {
      {"0", 0},           {"255", 255},       {"$FF", 255},   {"$ff", 255},
      {"0xff", 255},      {"0xFF", 255},      {"0x0A", 10},   {"$aB", 0xAB},
      {"007", 7},         {"0x007", 7},       {"$0", 0},      {"256", 256},
      {"$100", 256},      {"0x10000", 65536}, {"1234", 1234}, {"$deadbeef", 0xDEADBEEF},
      {"$", 0},           {"0x", 0},  // no digits at all
      {"00x5", kNoValue},             // the prefix counts only at the start
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.token);
    EXPECT_EQ(art_of_token(c.token), art_of_value(c.value));
  }
}

TEST(ArtNumber, RefusesAnythingButDigitsOfTheBase) {
  const std::string tokens[] = {
      "-1", "+5",   "1.0",  "abc",   "1e3",   "12a", "0X41",  // capital X is not a prefix
      "$g", "0xg1", "$-1",  "0x$5",  "$0x5",  "$$",  "5\r",
      "\r", "1\t2", "\xC1", "$\xC1", "7\xB7",  // bytes above $7F are no digits of any base
  };
  for (const auto& token : tokens) {
    SCOPED_TRACE(token);
    EXPECT_EQ(art_of_token(token), Bytes{});
  }
}

TEST(ArtNumber, WrapsModulo2To32) {
  const TokenCase cases[] = {
      // After eight hexadecimal digits the place value is 0: only the last
      // eight digits count.
      {"$123456789", 0x23456789},  {"0x1000000ff", 0xFF}, {"$fffffffff00", 0xFFFFFF00},
      {"4294967295", 0xFFFFFFFF},  {"4294967296", 0},     {"4294967551", 255},
      {"99999999999", 1215752191},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.token);
    EXPECT_EQ(art_of_token(c.token), art_of_value(c.value));
  }
}

struct TextCase {
  const char* name;
  std::string text;
  Bytes art;
};

TEST(LoadTextArt, SplitsAtBlanksCommasAndLineFeeds) {
  const TextCase cases[] = {
      {"comma and blank", "1, 2, 3", {1, 2, 3}},
      {"several blanks", "1   2  3", {1, 2, 3}},
      {"empty lines", "1\n\n\n2\n\n3", {1, 2, 3}},
      {"separators at both ends", " ,\n1,2\n3 ,\n", {1, 2, 3}},
      {"comma alone", "1,2,3", {1, 2, 3}},
      {"only separators", " , ,,\n \n", {}},
      {"empty text", "", {}},
      {"tab joins two numbers", "1\t2 3", {3}},
      {"dropped tokens", "256 5 $100 -1 abc 6 0X41", {5, 6}},
      {"empty-digit tokens", "$ 0x", {0, 0}},
      {"mixed forms", "$41,0x42 67", {0x41, 0x42, 67}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(load_text_art(bytes_of(c.text)), c.art);
  }
}

TEST(LoadTextArt, TakesACarriageReturnOnlyBeforeALineFeedAsLineEnd) {
  const TextCase cases[] = {
      {"CRLF lines", "1\r\n2\r\n3", {1, 2, 3}},
      {"CRLF empty lines", "1\r\n\r\n2\r\n", {1, 2}},
      {"lone CR between numbers", "1\r2 3", {3}},
      {"CR before a blank", "1\r 2", {2}},
      {"CR after a line feed", "1\n\r2", {1}},
      {"two CRs before a line feed", "1\r\r\n2", {2}},
      {"CR at the end of the text", "4 5\r", {4}},
      // The text ends at the zero byte, so the CR is not before the line feed.
      {"CR before the end mark", "4 5\r\0\n"s, {4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(load_text_art(bytes_of(c.text)), c.art);
  }
}

TEST(LoadTextArt, EndsAtTheFirstZeroByte) {
  const TextCase cases[] = {
      {"between tokens", "1 2\0 3 4"s, {1, 2}},
      {"inside a token", "12\0003 4"s, {12}},
      {"at the start", "\0 1 2"s, {}},
      {"two zero bytes", "1\0 2\0 3"s, {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(load_text_art(bytes_of(c.text)), c.art);
  }
}

// Sixteen numbers per line, starting at `first`.
std::string line_of_sixteen(int first) {
  std::string line;
  for (int n = first; n < first + 16; ++n) line += std::to_string(n) + (n % 2 ? "," : " ");
  return line + "\n";
}

TEST(LoadTextArt, ReadsRowsLineByLine) {
  Bytes two_rows;
  for (int n = 100; n < 132; ++n) two_rows.push_back(static_cast<std::uint8_t>(n));
  const Bytes first_row(two_rows.begin(), two_rows.begin() + 16);

  EXPECT_EQ(load_text_art(bytes_of(line_of_sixteen(100) + line_of_sixteen(116))), two_rows);
  // A zero byte right after the sixteenth number hides the second line.
  std::string cut = line_of_sixteen(100);
  cut.pop_back();
  cut += '\0' + line_of_sixteen(116);
  EXPECT_EQ(load_text_art(bytes_of(cut)), first_row);
}

// The reader works through long texts in blocks; every way a token, a CR LF
// pair or the end mark can fall across a block boundary must read as it does
// anywhere else. The same short text is read after 0 to 200 blanks.
TEST(LoadTextArt, ReadsTheSameWhereverTheTextFallsInALongSource) {
  const std::string tail = "0x41\r\n$4f,65\r 66 1234567890123 $FF,0X1 7\r\r\n8\0 9"s;
  const Bytes expected = {0x41, 0x4F, 66, 0xFF, 8};
  for (std::size_t blanks = 0; blanks <= 200; ++blanks) {
    SCOPED_TRACE(blanks);
    EXPECT_EQ(load_text_art(bytes_of(std::string(blanks, ' ') + tail)), expected);
  }
}

// Long tokens, separators and line ends of every kind, mixed at random, read
// as a plain token-by-token reading of the same text reads them.
TEST(LoadTextArt, LongMixedTextsReadAsAPlainReadingDoes) {
  const std::string_view pieces[] = {"1",  "22", "255",  "256",   "$a",          "$Ff", "0x7",
                                     "0x", "$",  "x1",   "00012", "$0000000041", "-1",  " ",
                                     ",",  "\n", "\r\n", "\r",    "  ,\n"};
  std::uint32_t seed = 12345;
  for (int text_number = 0; text_number < 200; ++text_number) {
    std::string text;
    while (text.size() < 1000) {
      seed = seed * 1103515245u + 12345u;
      text += pieces[(seed >> 16) % std::size(pieces)];
      text += ' ';
    }
    SCOPED_TRACE(text);
    EXPECT_EQ(load_text_art(bytes_of(text)), fuzz::reference_text_art(bytes_of(text)));
  }
}

}  // namespace
}  // namespace namequilt
