/*
 * Tests turning directory art into rows of 16 PETSCII bytes and back. The first half hands raw
 * file bytes, a file name and an ArtReading to read_art, then compares the resolved form, the
 * rows, the notices or the exact message it stops with. The nested namespace goes the other way:
 * write_art turns rows into a file, and the parameterized suite feeds that file to read_art to
 * prove nothing changed on the way. What a form cannot hold is pinned as notice text. Little state
 * is shared beyond the helpers that build rows, but several tests reuse one settings object, so
 * their steps depend on order.
 */
#include "listing/art_forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "c64/screen_codes.h"
#include "failure_matchers.h"
#include "listing/screen_editor.h"

namespace namequilt {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the characters without a terminator, so the result is as long as the text and compares
// directly with file contents.
Bytes bytes_of(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// Sixteen values fill one row exactly; with fewer, read_art would stop on the length rule before
// the form could be checked.
const std::string kSixteenScreenCodes = "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n";
// The same row as PETSCII: screen codes 1-16 are the letters A-P.
const Bytes kLettersAToP = bytes_of("ABCDEFGHIJKLMNOP");

TEST(ArtForms, AutoReadsNumbersWhenEveryTokenIsOne) {
  // The empty settings leave the choice to read_art. The format in the result is the form it
  // settled on, which is what lets a test see the choice.
  const ArtRows rows = read_art(bytes_of(kSixteenScreenCodes), "a.txt", {});
  EXPECT_EQ(rows.format, ArtFormat::Numbers);
  EXPECT_EQ(rows.rows, kLettersAToP);
}

TEST(ArtForms, AutoReadsTypedTextOtherwise) {
  const ArtRows rows = read_art(bytes_of("ABCDEFGHIJKLMNOP\n"), "a.txt", {});
  EXPECT_EQ(rows.format, ArtFormat::Typed);
  EXPECT_EQ(rows.rows, kLettersAToP);
  // A lone line end holds no token, so "every token is a number" would be true of it for want of a
  // counterexample. This pins that such a file counts as typed.
  EXPECT_EQ(read_art(bytes_of("\n"), "a.txt", {}).format, ArtFormat::Typed);
}

TEST(ArtForms, AFormGivenIsReadAsItIs) {
  ArtReading typed;
  // "12" would pass as a number under auto, so forcing the typed form shows that the setting wins
  // over the content. The two digits stay characters ($31 $32) and the line is filled to 16 bytes
  // with $A0, not $20.
  typed.format = ArtFormat::Typed;
  EXPECT_EQ(read_art(bytes_of("12\n"), "a.txt", typed).rows,
            (Bytes{'1', '2', 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0,
                   0xA0, 0xA0}));
  ArtReading numbers;
  numbers.format = ArtFormat::Numbers;
  // The position is line, then column, both counted from 1: in "1 A" the A stands in column 3.
  EXPECT_STOPS_WITH(read_art(bytes_of("1 A"), "a.txt", numbers), Stream::Out,
                    "a.txt:1:3: \"A\" is not a number from 0 to 255\n");
}

TEST(ArtForms, NumbersAndBytesKeepNamequiltsRowAndCodeRulesWithTheFileNamed) {
  ArtReading numbers;
  numbers.format = ArtFormat::Numbers;
  // Three numbers are valid codes but make no full row, and this form does not pad them as the
  // typed form does.
  EXPECT_STOPS_WITH(read_art(bytes_of("1 2 3"), "a.txt", numbers), Stream::Out,
                    "a.txt: Art length must be a multiple of 16\n");
  // The first fifteen values are legal and $60 completes the row, so the length rule is met and
  // the code rule is the one that answers. No code mode is set here, and the values are taken as
  // screen codes.
  EXPECT_STOPS_WITH(read_art(bytes_of("1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 $60"), "a.txt", numbers),
                    Stream::Out,
                    "a.txt: Art contains illegal screencode $60 in filename 1, char 16\n");

  ArtReading binary;
  binary.format = ArtFormat::Binary;
  // In PETSCII mode the bytes are already what a row holds, so legal input comes back unchanged
  // instead of being converted from screen codes.
  binary.code_mode = CodeMode::Petscii;
  EXPECT_EQ(read_art(kLettersAToP, "a.bin", binary).rows, kLettersAToP);
  Bytes with_return = kLettersAToP;
  // Index 3 is reported as char 4, because the message counts from 1. A return is a code the name
  // rules refuse in this mode.
  with_return[3] = 0x0D;
  EXPECT_STOPS_WITH(read_art(with_return, "a.bin", binary), Stream::Out,
                    "a.bin: Art contains illegal petscii code $0d in filename 1, char 4\n");
}

// Rows of 16 name bytes: `codes` then blanks.
Bytes row_of(const std::string& codes) {
  // Pads with $20, a blank and not $A0 padding. Codes beyond 16 would be cut off, so callers pass
  // at most one row.
  Bytes row = bytes_of(codes);
  row.resize(16, 0x20);
  return row;
}

TEST(ArtForms, AutoKnowsEditorFilesByContentOrNameAndKeepsTheirNotices) {
  // Cells 8 and 9 are the screen codes of H and I, and the two-cell line is widened to 16 with
  // blanks. The differing colours 1 and 2 are there to set off the notice, and "lower" must come
  // back as lower_set.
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

  // After border and background come 3 x 2 = 6 screen codes and then 6 colours, with the size
  // taken from the META line. Codes 1-3 form the first row and 4-6 the second. One colour
  // throughout means no notice is due.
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
  // Sixteen bytes at width 16 make one row. Codes $01 and $02 read as A and B, while $20 is a
  // blank both as a screen code and as PETSCII, so row_of can build the input as well as the
  // expected row.
  sixteen.width = 16;
  const ArtRows dump = read_art(row_of("\x01\x02"), "art.scr", sixteen);
  EXPECT_EQ(dump.format, ArtFormat::Screen);
  EXPECT_EQ(dump.rows, row_of("AB"));
}

TEST(ArtForms, EditorSelectionAndErrorsPassThroughTheSwitch) {
  // Code 129 is $81, which is screen code 1 (A) with the reverse bit $80 set. The one cell is
  // enough to tell the three ways of treating reverse apart.
  const std::string workspace =
      R"({"version":1,"framebufs":[{"width":1,"height":1,"framebuf":[[{"code":129,"color":1}]]}]})";
  ArtReading reading;
  reading.format = ArtFormat::Petmate;
  // Reverse A inside the quotes is what $01 shows there.
  EXPECT_EQ(read_art(bytes_of(workspace), "r.petmate", reading).rows[0], 0x01);
  // Refusing names the offending cell: frames count from 1, x and y from 0.
  reading.selection.reverse = ReverseCells::Refuse;
  EXPECT_STOPS_WITH(read_art(bytes_of(workspace), "r.petmate", reading), Stream::Out,
                    "r.petmate: frame 1, x 0, y 0: reverse cell (screen code $81) cannot stand "
                    "in a name with --reverse=refuse; --reverse=plain takes it as its plain "
                    "character\n");
  // Plain drops the reverse bit, $81 becoming $01, so the cell reads as an ordinary A ($41)
  // instead of the control code $01.
  reading.selection.reverse = ReverseCells::Plain;
  EXPECT_EQ(read_art(bytes_of(workspace), "r.petmate", reading).rows, row_of("A"));
  // Plain stays set from the step above. Were it still Refuse, the reverse cell could be a second
  // reason to stop, and the test would not isolate the frame check.
  reading.selection.frame = 2;
  EXPECT_STOPS_WITH(read_art(bytes_of(workspace), "r.petmate", reading), Stream::Out,
                    "r.petmate: there is no frame 2: the file holds 1 frame\n");
}

TEST(ArtForms, AutoAsksForTheFormWhenTheContentIsNoTextItKnows) {
  // Neither the control bytes nor the name gives the form away, so read_art stops and lists the
  // choices instead of guessing.
  EXPECT_STOPS_WITH(read_art(Bytes{0x01, 0x02, 0x00, 0x41}, "logo.dat", {}), Stream::Out,
                    "logo.dat: cannot tell which form of art this is; say it with --format "
                    "(typed, numbers, binary, petmate, c-array, screen, seq or png)\n");
  // Eight numbers on each of two lines still make one row, so line ends merely separate numbers.
  // The input mixes tabs with a carriage return and line feed, and its last line has no line end.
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
  // Names match exactly: a file ending such as json is no form name, and capitals are not folded.
  EXPECT_FALSE(art_format_named("json").has_value());
  EXPECT_FALSE(art_format_named("Typed").has_value());
  EXPECT_STREQ(art_format_name(ArtFormat::Numbers), "numbers");
  EXPECT_STREQ(art_format_name(ArtFormat::CArray), "c-array");
  // Guards the table in both directions: a listed name must parse, since the optional is
  // dereferenced unchecked, and must map back to the same spelling.
  for (const std::string& name : art_format_names()) {
    EXPECT_STREQ(art_format_name(*art_format_named(name)), name.c_str());
  }
}

namespace written {

// The byte a Commodore disk directory fills short names up with. It differs from a typed blank,
// $20, and the round trip must keep the two apart wherever the form can.
constexpr std::uint8_t kPadding = 0xA0;

// The bytes every form carries as themselves: legal in a name, printed (no
// control code) and the first PETSCII code of their screen code's glyph.
Bytes bytes_every_form_carries() {
  Bytes carried;
  // The counter is an int because an eight-bit one would wrap from 255 to 0 and the loop would not
  // end.
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    if (!is_legal_petscii(byte) || petscii_glyph(byte).reverse) continue;
    // Going to the screen code and back keeps one code for each glyph. For example, $61 shows the
    // same glyph as $C1 and comes back as $C1, so $61 is skipped and $C1 stays.
    if (screencode_to_petscii(petscii_glyph(byte).screen_code) != byte) continue;
    carried.push_back(byte);
  }
  return carried;
}

// Those bytes as names, 16 a name, the last one filled up with blanks, then
// a short name with its $A0 padding.
Bytes names_of_carried_bytes() {
  // The 127 carried bytes take one blank to reach 128, which is 8 names. Starting on a full row
  // matters, as everything appended below relies on 16-byte alignment.
  Bytes names = bytes_every_form_carries();
  while (names.size() % 16 != 0) names.push_back(0x20);
  const Bytes short_name{'N', 'Q'};
  names.insert(names.end(), short_name.begin(), short_name.end());
  names.insert(names.end(), 14, kPadding);
  // Every control code that shows inside the quotes, before a quote and padding.
  Bytes controls;
  // Starts at 1 to leave out $00, which the cell forms cannot show.
  for (int b = 1; b < 0xA0; ++b) {
    // Jumps over the printable codes $20-$7F. The pass goes on with $80 itself, so the loop covers
    // $01-$1F and $80-$9F.
    if (b == 0x20) b = 0x80;
    const auto byte = static_cast<std::uint8_t>(b);
    // The two returns and DEL are left out because the cell forms write them as blanks even inside
    // the quotes. That leaves 63 - 3 = 60 codes.
    if (byte != 0x0D && byte != 0x8D && byte != 0x14) controls.push_back(byte);
  }
  // Each row is count codes, a quote, a Q and 14 - count padding bytes, 16 in all. Taking at most
  // 13 codes leaves room for at least one padding byte. The 60 codes give four rows of 13 and one
  // of 8, whose row ends in 6 padding bytes.
  for (std::size_t i = 0; i < controls.size(); i += 13) {
    const std::size_t count = std::min<std::size_t>(13, controls.size() - i);
    names.insert(names.end(), controls.begin() + static_cast<std::ptrdiff_t>(i),
                 controls.begin() + static_cast<std::ptrdiff_t>(i + count));
    names.push_back('"');
    names.push_back('Q');
    names.insert(names.end(), 14 - count, kPadding);
  }
  return names;
}

// One trip through a file. The forms written and read are separate fields because auto detection
// and the screen program are read under another form than they were written in.
struct RoundTripCase {
  const char* name;
  ArtFormat written;
  ArtFormat read;
  const char* file_name;
  CharacterSet set;
};

class WrittenFormsReadBack : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(WrittenFormsReadBack, ToTheSameRowsByteForByte) {
  const RoundTripCase& c = GetParam();
  const Bytes names = names_of_carried_bytes();
  // Checks the input first: if the filter let too few bytes through, the comparison below would
  // pass while proving little. The count is 128 screen codes less one.
  ASSERT_EQ(bytes_every_form_carries().size(), 127u) << "one for each screen code but $60";
  ArtWriting writing;
  writing.format = c.written;
  writing.set = c.set;
  const WrittenArt art = write_art(names, writing);
  // Matches notices by their opening words. One that reports bytes the form cannot carry has
  // another opening and fails here, since the input was chosen to avoid such losses.
  for (const std::string& notice : art.notices) {
    EXPECT_TRUE(notice.starts_with("the names' $A0 padding") ||
                notice.starts_with("a screen dump") || notice.starts_with("the name on line"))
        << notice;
  }
  ArtReading reading;
  reading.format = c.read;
  reading.set = c.set;
  // The numbers are written as PETSCII codes. Read as screen codes, $41 would come back as a
  // different character.
  reading.code_mode = CodeMode::Petscii;
  // The dump is bare cells, so the reader has to be told how wide a line is; names are 16 wide.
  if (c.read == ArtFormat::Screen) reading.width = 16;
  const ArtRows rows = read_art(art.bytes, c.file_name, reading);
  // The typed form and the cell forms keep a short name's padding and the
  // control codes inside the quotes; numbers write blanks for the padding.
  Bytes wanted = names;
  // The new value is spelled with the vector's element type because std::replace needs the old and
  // new value to have the same type.
  if (c.written == ArtFormat::Numbers)
    std::replace(wanted.begin(), wanted.end(), kPadding, Bytes::value_type{0x20});
  EXPECT_EQ(rows.rows, wanted);
  // A screen dump holds no set, and says so.
  if (is_editor_format(c.read) && c.read != ArtFormat::Screen) {
    EXPECT_EQ(rows.lower_set, c.set == CharacterSet::LowerUpper);
  }
}

constexpr auto kUpper = CharacterSet::UpperGraphics;
constexpr auto kLower = CharacterSet::LowerUpper;

// The screen program is read back as Screen, for there is no separate name for it on the reading
// side. Equal rows in those cases show that the reader drops the two load address bytes ahead of
// the cells.
INSTANTIATE_TEST_SUITE_P(
    EveryFormBothSets, WrittenFormsReadBack,
    ::testing::Values(
        RoundTripCase{"typed_upper", ArtFormat::Typed, ArtFormat::Typed, "a.txt", kUpper},
        RoundTripCase{"typed_lower", ArtFormat::Typed, ArtFormat::Typed, "a.txt", kLower},
        RoundTripCase{"numbers_upper", ArtFormat::Numbers, ArtFormat::Numbers, "a.txt", kUpper},
        RoundTripCase{"numbers_lower", ArtFormat::Numbers, ArtFormat::Numbers, "a.txt", kLower},
        RoundTripCase{"petmate_upper", ArtFormat::Petmate, ArtFormat::Petmate, "a.petmate", kUpper},
        RoundTripCase{"petmate_lower", ArtFormat::Petmate, ArtFormat::Petmate, "a.petmate", kLower},
        RoundTripCase{"c_array_upper", ArtFormat::CArray, ArtFormat::CArray, "a.c", kUpper},
        RoundTripCase{"c_array_lower", ArtFormat::CArray, ArtFormat::CArray, "a.c", kLower},
        RoundTripCase{"seq_upper", ArtFormat::Seq, ArtFormat::Seq, "a.seq", kUpper},
        RoundTripCase{"seq_lower", ArtFormat::Seq, ArtFormat::Seq, "a.seq", kLower},
        RoundTripCase{"screen_upper", ArtFormat::Screen, ArtFormat::Screen, "a.bin", kUpper},
        RoundTripCase{"screen_lower", ArtFormat::Screen, ArtFormat::Screen, "a.bin", kLower},
        RoundTripCase{"screen_prg_upper", ArtFormat::ScreenPrg, ArtFormat::Screen, "a.prg", kUpper},
        RoundTripCase{"screen_prg_lower", ArtFormat::ScreenPrg, ArtFormat::Screen, "a.prg", kLower},
        // Auto knows each written form again by its content or its name.
        RoundTripCase{"petmate_auto", ArtFormat::Petmate, ArtFormat::Auto, "a.json", kUpper},
        RoundTripCase{"c_array_auto", ArtFormat::CArray, ArtFormat::Auto, "a.h", kUpper},
        RoundTripCase{"seq_auto", ArtFormat::Seq, ArtFormat::Auto, "a.seq", kLower}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) {
      // GoogleTest accepts just letters, digits and underscores here, and the names must be unique
      // within the suite.
      return std::string(info.param.name);
    });

// Fills a list of byte values up to one name, which suits codes that are awkward in a string
// literal. More than 16 values would be cut.
Bytes one_name(Bytes bytes) {
  bytes.resize(16, 0x20);
  return bytes;
}

// The notices are the complete list in order; an empty list demands silence.
struct NoticeCase {
  const char* name;
  ArtFormat format;
  Bytes names;
  std::vector<std::string> notices;
};

class WrittenFormsSayWhatTheyCannotCarry : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(WrittenFormsSayWhatTheyCannotCarry, WithTheNamesLine) {
  ArtWriting writing;
  writing.format = GetParam().format;
  EXPECT_EQ(write_art(GetParam().names, writing).notices, GetParam().notices);
}

// A listing opens the quotes before the name, so a $22 in the name closes them. In the c-array
// case the three codes after it are therefore lost, while the petmate case has its codes before
// the quote and stays silent. In the seq case $14 counts as lost and $E1 as a second code, but $12
// stands inside the quotes and is carried, giving 1 byte of each kind.
INSTANTIATE_TEST_SUITE_P(
    Forms, WrittenFormsSayWhatTheyCannotCarry,
    ::testing::Values(
        NoticeCase{"petmate_second_code_of_a_glyph",
                   ArtFormat::Petmate,
                   one_name({'A', 0x61, 0x61}),
                   {"the petmate form cannot carry 2 bytes whose glyph another code shows too, "
                    "written as that code; --art keeps them\n"}},
        NoticeCase{"c_array_control_code_after_the_quote",
                   ArtFormat::CArray,
                   one_name({'"', 0x05, 0x12, 0x0D}),
                   {"the c-array form cannot carry 3 bytes that no cell shows as the name does (a "
                    "control code after the closing quote, DEL, $00 or a return), written as "
                    "blanks ($20); --art keeps them\n"}},
        NoticeCase{"seq_control_code_and_second_code",
                   ArtFormat::Seq,
                   one_name({0x14, 0x12, 0xE1}),
                   {"the seq form cannot carry 1 byte that no cell shows as the name does (a "
                    "control code after the closing quote, DEL, $00 or a return), written as "
                    "blanks ($20) and 1 byte whose glyph another code shows too, written as that "
                    "code; --art keeps them\n"}},
        NoticeCase{"petmate_controls_inside_the_quotes",
                   ArtFormat::Petmate,
                   one_name({0x12, 0x93, 0x94, '"'}),
                   {}},
        NoticeCase{"screen_width",
                   ArtFormat::Screen,
                   one_name({'A'}),
                   {"a screen dump does not hold its width: read it back with --width 16\n"}},
        NoticeCase{"screen_dump_of_two_screens_of_rows",
                   ArtFormat::Screen,
                   Bytes(50 * 16, 'A'),
                   {"a screen dump does not hold its width: read it back with --width 16\n",
                    "a screen dump of 50 names reads back as 25 rows and their colours: write "
                    "another form for these\n"}},
        NoticeCase{"typed_carries_every_byte", ArtFormat::Typed, one_name({0x05, 0x0D, 0x61}), {}}),
    [](const ::testing::TestParamInfo<NoticeCase>& info) { return std::string(info.param.name); });

TEST(WrittenForms, SeqStartsWithTheSetAndEndsEachNameWithAReturn) {
  ArtWriting writing;
  writing.format = ArtFormat::Seq;
  Bytes wanted{0x8E, 'A', 'B'};
  // One byte for the character set plus 16 for the name make 17; the return then lands behind the
  // blanks.
  wanted.resize(17, 0x20);
  wanted.push_back(0x0D);
  EXPECT_EQ(write_art(one_name({'A', 'B'}), writing).bytes, wanted);
  writing.set = CharacterSet::LowerUpper;
  // The bytes of A and B are the same in either set, so switching it changes the leading code
  // alone, from $8E to $0E.
  wanted[0] = 0x0E;
  EXPECT_EQ(write_art(one_name({'A', 'B'}), writing).bytes, wanted);
}

// What the notice of a 50-name dump says: the reader takes it as a screen
// of 25 rows and their colours.
TEST(WrittenForms, AScreenDumpOfFiftyNamesReadsBackAsAScreenAndItsColours) {
  ArtWriting writing;
  writing.format = ArtFormat::Screen;
  // 50 x 16 = 800 bytes could be 50 rows, or 25 rows of 16 cells followed by 400 colours. The
  // reader settles on the second, hence 400 bytes come back.
  const WrittenArt art = write_art(Bytes(50 * 16, 'A'), writing);
  ArtReading reading;
  reading.format = ArtFormat::Screen;
  reading.width = 16;
  EXPECT_EQ(read_art(art.bytes, "a.bin", reading).rows.size(), 25u * 16);
  // With 49 names the dump is 784 bytes and keeps all its rows, so the warning about colours must
  // not appear and one notice is left.
  const WrittenArt other = write_art(Bytes(49 * 16, 'A'), writing);
  EXPECT_EQ(read_art(other.bytes, "a.bin", reading).rows.size(), 49u * 16);
  EXPECT_EQ(other.notices.size(), 1u);
}

TEST(WrittenForms, ScreenPrgLoadsAtScreenMemory) {
  ArtWriting writing;
  writing.format = ArtFormat::ScreenPrg;
  const Bytes bytes = write_art(one_name({'A'}), writing).bytes;
  // Two address bytes and 16 cells. The check aborts the test on a wrong size, before the indexing
  // below could run past the end. The address is stored low byte first: $00 $04 is $0400.
  ASSERT_EQ(bytes.size(), 18u);
  EXPECT_EQ(bytes[0], 0x00);
  EXPECT_EQ(bytes[1], 0x04);
  EXPECT_EQ(bytes[2], 0x01);  // screen code of A
}

std::string text_of(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

TEST(WrittenForms, AsmIsALabelAndOneDataLineANameInEachSyntax) {
  // $C1 is chosen because its screen code, $41, looks like the PETSCII A. Mixing up the two
  // codings would show at once.
  Bytes names = one_name({'A', 0xC1});
  const Bytes second = one_name({'Z'});
  names.insert(names.end(), second.begin(), second.end());
  ArtWriting writing;
  writing.format = ArtFormat::Asm;
  writing.syntax = AsmSyntax::Kickass;
  // Fourteen blanks: the expected lines spell out the first two codes of a name and this fills the
  // remaining places.
  const std::string blanks = ",$20,$20,$20,$20,$20,$20,$20,$20,$20,$20,$20,$20,$20,$20";
  EXPECT_EQ(text_of(write_art(names, writing).bytes),
            "// 2 directory names, 16 screen codes a name\n"
            "dirart:\n"
            "        .byte $01,$41" +
                blanks +
                "\n"
                "        .byte $1a,$20" +
                blanks + "\n");
  // The same names now come out unconverted, $41 and $c1. The other syntax also changes the
  // comment sign, drops the colon from the label and writes !byte for .byte.
  writing.code_mode = CodeMode::Petscii;
  writing.syntax = AsmSyntax::Acme;
  EXPECT_EQ(text_of(write_art(names, writing).bytes),
            "; 2 directory names, 16 PETSCII codes a name\n"
            "dirart\n"
            "        !byte $41,$c1" +
                blanks +
                "\n"
                "        !byte $5a,$20" +
                blanks + "\n");
  EXPECT_EQ(asm_syntax_named("64tass"), AsmSyntax::Tass64);
  EXPECT_EQ(asm_syntax_named("kickassembler"), std::nullopt);
}

// The two lists differ on purpose: auto, binary and png can be read but not written, screen-prg
// and asm the reverse. The order is pinned too, and error messages list the forms in the same
// order.
TEST(WrittenForms, TheTableNamesTheFormsEachSideTakes) {
  EXPECT_EQ(art_format_names(),
            (std::vector<std::string>{"auto", "typed", "numbers", "binary", "petmate", "c-array",
                                      "screen", "seq", "png"}));
  EXPECT_EQ(written_art_format_names(),
            (std::vector<std::string>{"typed", "numbers", "petmate", "c-array", "screen",
                                      "screen-prg", "seq", "asm"}));
  for (const ArtFormat binary : {ArtFormat::Seq, ArtFormat::Screen, ArtFormat::ScreenPrg}) {
    EXPECT_TRUE(is_binary_format(binary)) << art_format_name(binary);
  }
  for (const ArtFormat text : {ArtFormat::Typed, ArtFormat::Numbers, ArtFormat::Petmate,
                               ArtFormat::CArray, ArtFormat::Asm}) {
    EXPECT_FALSE(is_binary_format(text)) << art_format_name(text);
  }
}

}  // namespace written

}  // namespace
}  // namespace namequilt
