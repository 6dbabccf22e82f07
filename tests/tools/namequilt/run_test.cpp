#include "tools/namequilt/run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "failure_matchers.h"

namespace namequilt {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

const std::string kRowRule = "Art length must be a multiple of 16\n";

TEST(ArtFromSource, RefusesArtThatIsNotWholeRows) {
  struct Case {
    const char* name;
    Bytes source;
    SourceMode source_mode;
  };
  std::string seventeen_numbers;
  for (int n = 0; n < 17; ++n) seventeen_numbers += "32 ";
  // Sixteen tokens, one dropped: the row rule counts the art, not the tokens.
  std::string one_dropped;
  for (int n = 0; n < 15; ++n) one_dropped += "32,";
  one_dropped += "256";

  const Case cases[] = {
      {"17 raw bytes", Bytes(17, 0x20), SourceMode::Binary},
      {"15 raw bytes", Bytes(15, 0x20), SourceMode::Binary},
      {"1 raw byte", Bytes(1, 0x20), SourceMode::Binary},
      {"17 numbers", bytes_of(seventeen_numbers), SourceMode::Text},
      {"16 tokens, one dropped", bytes_of(one_dropped), SourceMode::Text},
      // Illegal codes in a broken length: the row rule comes first.
      {"17 illegal raw bytes", Bytes(17, 0xA0), SourceMode::Binary},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const CodeMode code_mode : {CodeMode::Screencodes, CodeMode::Petscii}) {
      EXPECT_STOPS_WITH(art_from_source(c.source, c.source_mode, code_mode), Stream::Out, kRowRule);
    }
  }
}

TEST(ArtFromSource, EmptyArtPasses) {
  const struct {
    const char* name;
    Bytes source;
    SourceMode source_mode;
  } cases[] = {
      {"empty raw source", {}, SourceMode::Binary},
      {"empty text", {}, SourceMode::Text},
      {"only separators", bytes_of(" ,\n,, \n"), SourceMode::Text},
      {"only dropped tokens", bytes_of("256 abc -1 $a0x"), SourceMode::Text},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const CodeMode code_mode : {CodeMode::Screencodes, CodeMode::Petscii}) {
      EXPECT_TRUE(art_from_source(c.source, c.source_mode, code_mode).empty());
    }
  }
}

// The same 48 bytes read both ways: as text they are 16 numbers, as raw bytes
// they are 3 rows of digit and separator characters.
class SourceForms : public ::testing::Test {
 protected:
  const Bytes source_ = bytes_of("65 66 67 68 69 70 71 72 73 74 75 76 77 78 79 80\n");
};

TEST_F(SourceForms, TextSourceGivesOneBytePerNumber) {
  Bytes petscii;
  Bytes converted;
  for (int n = 65; n <= 80; ++n) {
    petscii.push_back(static_cast<std::uint8_t>(n));
    converted.push_back(static_cast<std::uint8_t>(n + 0x80));  // $41-$50 -> $C1-$D0
  }
  EXPECT_EQ(art_from_source(source_, SourceMode::Text, CodeMode::Petscii), petscii);
  EXPECT_EQ(art_from_source(source_, SourceMode::Text, CodeMode::Screencodes), converted);
}

TEST_F(SourceForms, BinarySourceIsTheArtByteForByte) {
  ASSERT_EQ(source_.size(), 48u);
  EXPECT_EQ(art_from_source(source_, SourceMode::Binary, CodeMode::Petscii), source_);

  // Digits and blanks are the same in both codes; the line feed ($0A) is the
  // screen code of J and becomes $4A.
  Bytes converted = source_;
  std::replace(converted.begin(), converted.end(), std::uint8_t{'\n'}, std::uint8_t{0x4A});
  EXPECT_EQ(art_from_source(source_, SourceMode::Binary, CodeMode::Screencodes), converted);
}

TEST(ArtFromSource, AppliesTheRulesOfTheChosenCodeForm) {
  // $60 is a legal PETSCII code but a screen code with no legal PETSCII code.
  Bytes art(32, 0x20);
  art[0] = 0x60;
  EXPECT_STOPS_WITH(art_from_source(art, SourceMode::Binary, CodeMode::Screencodes), Stream::Out,
                    "Art contains illegal screencode $60 in filename 1, char 1\n");
  EXPECT_EQ(art_from_source(art, SourceMode::Binary, CodeMode::Petscii), art);

  // $0D is a carriage return in PETSCII but the screen code of M.
  art[0] = 0x20;
  art[20] = 0x0D;
  EXPECT_STOPS_WITH(art_from_source(art, SourceMode::Binary, CodeMode::Petscii), Stream::Out,
                    "Art contains illegal petscii code $0d in filename 2, char 5\n");
  Bytes converted = art;
  converted[20] = 0x4D;
  EXPECT_EQ(art_from_source(art, SourceMode::Binary, CodeMode::Screencodes), converted);
}

TEST(ArtFromSource, ChecksTheNumbersOfATextSource) {
  std::string text;
  for (int n = 0; n < 16; ++n) text += n == 9 ? "$A0 " : "32 ";
  EXPECT_STOPS_WITH(art_from_source(bytes_of(text), SourceMode::Text, CodeMode::Screencodes),
                    Stream::Out, "Art contains illegal screencode $a0 in filename 1, char 10\n");
  EXPECT_STOPS_WITH(art_from_source(bytes_of(text), SourceMode::Text, CodeMode::Petscii),
                    Stream::Out, "Art contains illegal petscii code $a0 in filename 1, char 10\n");
}

}  // namespace
}  // namespace namequilt
