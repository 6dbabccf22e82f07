#include "listing/art_forms.h"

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
  const ArtRows rows = read_art(bytes_of(kSixteenScreenCodes), "a.txt", {});
  EXPECT_EQ(rows.format, ArtFormat::Numbers);
  EXPECT_EQ(rows.rows, kLettersAToP);
}

TEST(ArtForms, AutoReadsTypedTextOtherwise) {
  const ArtRows rows = read_art(bytes_of("ABCDEFGHIJKLMNOP\n"), "a.txt", {});
  EXPECT_EQ(rows.format, ArtFormat::Typed);
  EXPECT_EQ(rows.rows, kLettersAToP);
  EXPECT_EQ(read_art(bytes_of("\n"), "a.txt", {}).format, ArtFormat::Typed);
}

TEST(ArtForms, AFormGivenIsReadAsItIs) {
  ArtReading typed;
  typed.format = ArtFormat::Typed;
  EXPECT_EQ(read_art(bytes_of("12\n"), "a.txt", typed).rows,
            (Bytes{'1', '2', 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0,
                   0xA0, 0xA0}));
  ArtReading numbers;
  numbers.format = ArtFormat::Numbers;
  EXPECT_STOPS_WITH(read_art(bytes_of("1 A"), "a.txt", numbers), Stream::Out,
                    "a.txt:1:3: \"A\" is not a number from 0 to 255\n");
}

TEST(ArtForms, NumbersAndBytesKeepNamequiltsRowAndCodeRulesWithTheFileNamed) {
  ArtReading numbers;
  numbers.format = ArtFormat::Numbers;
  EXPECT_STOPS_WITH(read_art(bytes_of("1 2 3"), "a.txt", numbers), Stream::Out,
                    "a.txt: Art length must be a multiple of 16\n");
  EXPECT_STOPS_WITH(read_art(bytes_of("1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 $60"), "a.txt", numbers),
                    Stream::Out,
                    "a.txt: Art contains illegal screencode $60 in filename 1, char 16\n");

  ArtReading binary;
  binary.format = ArtFormat::Binary;
  binary.code_mode = CodeMode::Petscii;
  EXPECT_EQ(read_art(kLettersAToP, "a.bin", binary).rows, kLettersAToP);
  Bytes with_return = kLettersAToP;
  with_return[3] = 0x0D;
  EXPECT_STOPS_WITH(read_art(with_return, "a.bin", binary), Stream::Out,
                    "a.bin: Art contains illegal petscii code $0d in filename 1, char 4\n");
}

// Rows of 16 name bytes: `codes` then blanks.
Bytes row_of(const std::string& codes) {
  Bytes row = bytes_of(codes);
  row.resize(16, 0x20);
  return row;
}

TEST(ArtForms, AutoKnowsEditorFilesByContentOrNameAndKeepsTheirNotices) {
  const std::string workspace =
      R"({"version":2,"framebufs":[{"width":2,"height":1,"charset":"lower",)"
      R"("framebuf":[[{"code":8,"color":1},{"code":9,"color":2}]]}]})";
  const ArtRows petmate = read_art(bytes_of(workspace), "logo.json", {});
  EXPECT_EQ(petmate.format, ArtFormat::Petmate);
  EXPECT_EQ(petmate.rows, row_of("HI"));
  EXPECT_TRUE(petmate.lower_set);
  EXPECT_EQ(petmate.notices,
            (std::vector<std::string>{"logo.json: the selected cells use more than one colour; a "
                                      "name shows none, so the colours are dropped\n"}));

  const std::string c_array =
      "unsigned char frame0000[]={// border,bg,chars,colors\n0,0,\n1,2,3,\n4,5,6,\n"
      "1,1,1,\n1,1,1,\n};\n// META: 3 2 C64 upper\n";
  const ArtRows array = read_art(bytes_of(c_array), "art.txt", {});
  EXPECT_EQ(array.format, ArtFormat::CArray);
  Bytes rows = row_of("ABC");
  const Bytes second = row_of("DEF");
  rows.insert(rows.end(), second.begin(), second.end());
  EXPECT_EQ(array.rows, rows);
  EXPECT_FALSE(array.lower_set);
  EXPECT_TRUE(array.notices.empty());

  ArtReading sixteen;
  sixteen.width = 16;
  const ArtRows dump = read_art(row_of("\x01\x02"), "art.scr", sixteen);
  EXPECT_EQ(dump.format, ArtFormat::Screen);
  EXPECT_EQ(dump.rows, row_of("AB"));
}

TEST(ArtForms, EditorSelectionAndErrorsPassThroughTheSwitch) {
  const std::string workspace =
      R"({"version":1,"framebufs":[{"width":1,"height":1,"framebuf":[[{"code":129,"color":1}]]}]})";
  ArtReading reading;
  reading.format = ArtFormat::Petmate;
  EXPECT_STOPS_WITH(read_art(bytes_of(workspace), "r.petmate", reading), Stream::Out,
                    "r.petmate: frame 1, x 0, y 0: reverse cell (screen code $81) cannot stand "
                    "in a name; --reverse=plain takes it as its plain character\n");
  reading.selection.reverse = ReverseCells::Plain;
  EXPECT_EQ(read_art(bytes_of(workspace), "r.petmate", reading).rows, row_of("A"));
  reading.selection.frame = 2;
  EXPECT_STOPS_WITH(read_art(bytes_of(workspace), "r.petmate", reading), Stream::Out,
                    "r.petmate: there is no frame 2: the file holds 1 frame\n");
}

TEST(ArtForms, AutoAsksForTheFormWhenTheContentIsNoTextItKnows) {
  EXPECT_STOPS_WITH(read_art(Bytes{0x01, 0x02, 0x00, 0x41}, "logo.dat", {}), Stream::Out,
                    "logo.dat: cannot tell which form of art this is; say it with --format "
                    "(typed, numbers, binary, petmate, c-array, screen, seq or png)\n");
  EXPECT_EQ(
      read_art(bytes_of("1\t2\t3\t4\t5\t6\t7\t8\r\n9\t10\t11\t12\t13\t14\t15\t16"), "tab.txt", {})
          .rows,
      kLettersAToP)
      << "tabs and line ends are text";
}

TEST(ArtForms, NamesOnTheCommandLine) {
  EXPECT_EQ(art_format_named("typed"), ArtFormat::Typed);
  EXPECT_EQ(art_format_named("binary"), ArtFormat::Binary);
  EXPECT_EQ(art_format_named("petmate"), ArtFormat::Petmate);
  EXPECT_EQ(art_format_named("c-array"), ArtFormat::CArray);
  EXPECT_EQ(art_format_named("screen"), ArtFormat::Screen);
  EXPECT_FALSE(art_format_named("json").has_value());
  EXPECT_FALSE(art_format_named("Typed").has_value());
  EXPECT_STREQ(art_format_name(ArtFormat::Numbers), "numbers");
  EXPECT_STREQ(art_format_name(ArtFormat::CArray), "c-array");
  for (const std::string& name : art_format_names()) {
    EXPECT_STREQ(art_format_name(*art_format_named(name)), name.c_str());
  }
}

}  // namespace
}  // namespace namequilt
