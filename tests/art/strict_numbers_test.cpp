/*
 * Checks a number reader that refuses whatever it cannot take exactly, from single tokens up to
 * whole texts. strict_number turns one token into a value or into nothing. read_strict_numbers
 * splits a text into such tokens and stops at the first bad one with file, line and column, while
 * holds_only_numbers answers the same question with yes or no.
 */
#include "art/strict_numbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "failure_matchers.h"

namespace namequilt {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

TEST(StrictNumber, TakesDecimalAndBothHexadecimalFormsUpTo255) {
  EXPECT_EQ(strict_number("0"), 0);
  EXPECT_EQ(strict_number("255"), 255);
  EXPECT_EQ(strict_number("007"), 7);
  EXPECT_EQ(strict_number("$ff"), 255);
  EXPECT_EQ(strict_number("$FF"), 255);
  EXPECT_EQ(strict_number("0x0A"), 10);
  EXPECT_EQ(strict_number("0x007"), 7);
}

// load_text_art would drop 256, but read "$" and "0x" as 0 and wrap 4294967296 to 0. Here they all
// give no value.
TEST(StrictNumber, RefusesWhatNamequiltWouldDropOrMisread) {
  for (const char* token : {"256", "$100", "-1", "+5", "1.0", "abc", "0X41", "1e3", "$", "0x",
                            "4294967296", "", "12a", "$g0"}) {
    EXPECT_FALSE(strict_number(token).has_value()) << token;
  }
}

TEST(StrictNumbers, BlanksTabsCommasAndLineEndsSeparate) {
  EXPECT_EQ(read_strict_numbers(bytes_of("1, 2\t3\r\n\n4,,5 "), "n.txt"), (Bytes{1, 2, 3, 4, 5}));
  EXPECT_TRUE(read_strict_numbers(bytes_of(" ,\n\t"), "n.txt").empty());
}

TEST(StrictNumbers, AByteOrderMarkBeforeTheFirstNumberIsSkipped) {
  const std::string bom = "\xEF\xBB\xBF";
  EXPECT_EQ(read_strict_numbers(bytes_of(bom + "1 2\r\n3"), "n.txt"), (Bytes{1, 2, 3}));
  EXPECT_TRUE(holds_only_numbers(bytes_of(bom + "$41 0x42")));
  // The mark is skipped and leaves no token, so the text counts as empty.
  EXPECT_FALSE(holds_only_numbers(bytes_of(bom)));
  // Only at the start: anywhere else it is a bad token, in its column, and
  // shown escaped, since it shows nothing.
  EXPECT_STOPS_WITH(read_strict_numbers(bytes_of(bom + "1 " + bom + "2"), "n.txt"), Stream::Out,
                    "n.txt:1:3: \"\\xef\\xbb\\xbf2\" is not a number from 0 to 255\n");
}

TEST(StrictNumbers, ABadTokenStopsTheRunAtItsLineAndColumn) {
  // The tab takes one column: 3 is in column 1, the tab in 2 and 256 in 3.
  EXPECT_STOPS_WITH(read_strict_numbers(bytes_of("1 2\n3\t256 4"), "n.txt"), Stream::Out,
                    "n.txt:2:3: \"256\" is not a number from 0 to 255\n");
  EXPECT_STOPS_WITH(read_strict_numbers(bytes_of("7 π"), "n.txt"), Stream::Out,
                    "n.txt:1:3: \"π\" is not a number from 0 to 255\n");
  EXPECT_STOPS_WITH(read_strict_numbers(bytes_of("1\r\n2 3\x01"), "n.txt"), Stream::Out,
                    "n.txt:2:3: \"3\\x01\" is not a number from 0 to 255\n");
  // A long token is cut short in the message and ends in dots.
  EXPECT_STOPS_WITH(read_strict_numbers(bytes_of(std::string(30, '9')), "n.txt"), Stream::Out,
                    "n.txt:1:1: \"999999999999999999999999...\" is not a number from 0 to 255\n");
}

// A text without tokens has nothing wrong in it, yet the answer is no.
TEST(StrictNumbers, OnlyNumbersNeedsAtLeastOneToken) {
  EXPECT_TRUE(holds_only_numbers(bytes_of("1 $02 0x03\n")));
  EXPECT_FALSE(holds_only_numbers(bytes_of("1 2 x")));
  EXPECT_FALSE(holds_only_numbers(bytes_of("\n\n")));
  EXPECT_FALSE(holds_only_numbers(bytes_of("")));
}

}  // namespace
}  // namespace namequilt
