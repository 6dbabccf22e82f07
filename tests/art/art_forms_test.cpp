/*
 * Runs read_art on art held in memory and checks the form it settles on, the PETSCII rows it
 * returns and the exact message it stops with. The file name passed in appears only in messages;
 * no such file is opened by the tests. A default ArtReading leaves the choice of form to read_art,
 * while the other tests set the form, and for binary art the code mode too.
 */
#include "art/art_forms.h"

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

const std::string kSixteenScreenCodes = "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n";
// The same row as PETSCII: screen codes 1-16 are the letters A-P.
const Bytes kLettersAToP = bytes_of("ABCDEFGHIJKLMNOP");

TEST(ArtForms, AutoReadsNumbersWhenEveryTokenIsOne) {
  // The rows come back as PETSCII whatever the form: number 1 is screen code $01, which becomes
  // $41, the letter A.
  const ArtRows rows = read_art(bytes_of(kSixteenScreenCodes), "a.txt", {});
  EXPECT_EQ(rows.format, ArtFormat::Numbers);
  EXPECT_EQ(rows.rows, kLettersAToP);
}

TEST(ArtForms, AutoReadsTypedTextOtherwise) {
  const ArtRows rows = read_art(bytes_of("ABCDEFGHIJKLMNOP\n"), "a.txt", {});
  EXPECT_EQ(rows.format, ArtFormat::Typed);
  EXPECT_EQ(rows.rows, kLettersAToP);
  // A blank line has no token that fails to be a number, yet it counts as typed text.
  EXPECT_EQ(read_art(bytes_of("\n"), "a.txt", {}).format, ArtFormat::Typed);
}

TEST(ArtForms, AFormGivenIsReadAsItIs) {
  ArtReading typed;
  typed.format = ArtFormat::Typed;
  // Left to the automatic choice, "12" would be one number. With the form set it is two
  // characters, and the row is filled up to 16 bytes with $A0.
  EXPECT_EQ(read_art(bytes_of("12\n"), "a.txt", typed).rows,
            (Bytes{'1', '2', 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0,
                   0xA0, 0xA0}));
  ArtReading numbers;
  numbers.format = ArtFormat::Numbers;
  // Line and column count from 1, so the "A" after "1 " is at 1:3.
  EXPECT_STOPS_WITH(read_art(bytes_of("1 A"), "a.txt", numbers), Stream::Out,
                    "a.txt:1:3: \"A\" is not a number from 0 to 255\n");
}

TEST(ArtForms, NumbersAndBytesKeepNamequiltsRowAndCodeRulesWithTheFileNamed) {
  ArtReading numbers;
  numbers.format = ArtFormat::Numbers;
  EXPECT_STOPS_WITH(read_art(bytes_of("1 2 3"), "a.txt", numbers), Stream::Out,
                    "a.txt: Art length must be a multiple of 16\n");
  // Screen code $60 would convert to $A0, the padding byte. The message shows the code as it
  // stands in the art, not the converted one.
  EXPECT_STOPS_WITH(read_art(bytes_of("1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 $60"), "a.txt", numbers),
                    Stream::Out,
                    "a.txt: Art contains illegal screencode $60 in filename 1, char 16\n");

  ArtReading binary;
  binary.format = ArtFormat::Binary;
  binary.code_mode = CodeMode::Petscii;
  EXPECT_EQ(read_art(kLettersAToP, "a.bin", binary).rows, kLettersAToP);
  Bytes with_return = kLettersAToP;
  // Index 3 is reported as char 4.
  with_return[3] = 0x0D;
  EXPECT_STOPS_WITH(read_art(with_return, "a.bin", binary), Stream::Out,
                    "a.bin: Art contains illegal petscii code $0d in filename 1, char 4\n");
}

TEST(ArtForms, NamesOnTheCommandLine) {
  EXPECT_EQ(art_format_named("typed"), ArtFormat::Typed);
  EXPECT_EQ(art_format_named("binary"), ArtFormat::Binary);
  EXPECT_FALSE(art_format_named("petmate").has_value());
  EXPECT_STREQ(art_format_name(ArtFormat::Numbers), "numbers");
}

}  // namespace
}  // namespace namequilt
