// A row's settings: read from the typed marks, made into an entry, and
// written back from an entry as the marks that give it again.
#include "art/row_marks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "art/typed_text.h"
#include "c64/typed_characters.h"
#include "failure_matchers.h"

namespace namequilt {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads the text as if it came from a file called art.txt, which is why the refusals expected
// further down begin with that name.
TypedArt typed(const std::string& text, CharacterSet set = CharacterSet::UpperGraphics) {
  return read_typed_art(Bytes(text.begin(), text.end()), "art.txt", set);
}

// Fills the entry field by field, without row_entry, so that the round trip below is measured
// against bytes the tested code did not make. The name is the single letter X, so a test has to
// give row_entry that same name.
EntryBytes art_row(std::uint8_t type, std::uint16_t blocks, TrackSector start) {
  EntryBytes entry{};
  entry[kEntryTypeOffset] = type;
  entry[kEntryFirstTrackOffset] = static_cast<std::uint8_t>(start.track);
  entry[kEntryFirstSectorOffset] = static_cast<std::uint8_t>(start.sector);
  std::fill_n(entry.begin() + kEntryNameOffset, kEntryNameLength, 0xA0);
  entry[kEntryNameOffset] = 'X';
  // The block count is stored low byte first: 664 is $0298 and becomes $98, $02.
  entry[kEntryBlocksOffset] = static_cast<std::uint8_t>(blocks & 0xFF);
  entry[kEntryBlocksOffset + 1] = static_cast<std::uint8_t>(blocks >> 8);
  return entry;
}

// Each entry passes through settings_of_row_entry, typed_settings, read_typed_art and row_entry
// and must come out unchanged. Types start at 1 because the reader refuses {type $00} as a
// scratched entry.
TEST(RowMarks, EveryListedTypeByteAndAnyBlocksComeBackThroughTheTypedMarks) {
  const Bytes name{'X'};
  for (int type = 1; type < 256; ++type) {
    // The last pair joins the highest count {blocks ...} accepts with track 0 and sector 7, a
    // start that must not be taken for the unset 0/0.
    for (const auto& [blocks, start] :
         {std::pair<std::uint16_t, TrackSector>{0, {0, 0}}, {664, {18, 0}}, {65535, {0, 7}}}) {
      const EntryBytes entry = art_row(static_cast<std::uint8_t>(type), blocks, start);
      const RowSettings settings = settings_of_row_entry(entry);
      const std::string line = typed_settings(settings) + "X\n";
      const TypedArt art = typed(line);
      // Type $80 with 0 blocks and start 0/0 is written without marks, so the list comes back
      // empty and default settings stand for the row. Without this check marks[0] would read past
      // the end.
      const RowSettings read = art.marks.empty() ? RowSettings{} : art.marks[0].settings;
      EXPECT_EQ(row_entry(name, read, RowDefaults{}), entry) << type << " " << line;
    }
  }
}

TEST(RowMarks, TheDefaultRowHasNoMarks) {
  EXPECT_EQ(typed_settings(settings_of_row_entry(art_row(0x80, 0, {0, 0}))), "");
  // $C2 is $80 for a closed file, $40 for a locked one and 2 for PRG. The closed bit is the normal
  // state and gets no mark; only its absence is written, as {open}.
  EXPECT_EQ(typed_settings(settings_of_row_entry(art_row(0xC2, 3, {18, 0}))),
            "{type PRG}{blocks 3}{locked}{start 18/0}");
  EXPECT_EQ(typed_settings(settings_of_row_entry(art_row(0x02, 0, {0, 0}))), "{type PRG}{open}");
  // Type 0 with the locked bit but not the closed bit is written as a byte number, not as DEL with
  // flags.
  EXPECT_EQ(typed_settings(settings_of_row_entry(art_row(0x40, 0, {0, 0}))), "{type $40}");
}

TEST(RowMarks, FileMarksEscapeWhatWouldReadOtherwise) {
  const auto set = CharacterSet::UpperGraphics;
  // Padding at the end of the name is dropped, while the $A0 between two letters below belongs to
  // the name and is kept as an escape.
  EXPECT_EQ(typed_file_mark(Bytes{'D', 'E', 'M', 'O', 0xA0, 0xA0}, 0, set), "{file DEMO}");
  // A plain # in front would make this {file #1}, the first file of the disk, so it is written by
  // its byte number.
  EXPECT_EQ(typed_file_mark(Bytes{'#', '1'}, 0, set), "{file {$23}1}");
  EXPECT_EQ(typed_file_mark(Bytes{'A', 0xA0, 'B'}, 0, set), "{file A{$a0}B}");
  // With 0 as the second argument the mark holds the name; with 12 it holds the number and the
  // name is left out.
  EXPECT_EQ(typed_file_mark(Bytes{'A'}, 12, set), "{file #12}");
}

// A line as an editor that strips trailing white space on save keeps it.
std::string without_trailing_white_space(std::string line) {
  // Passes repeat until one removes nothing, because different spaces can be stacked. In "X",
  // blank, U+00A0 the first pass finds no blank at the end and takes the U+00A0; the second pass
  // takes the blank.
  for (bool stripped = true; stripped;) {
    stripped = false;
    for (const std::string_view space : {" ", "\t", "\u00A0", "\u2007", "\u202F", "\u3000"}) {
      if (line.ends_with(space)) {
        // Cuts the whole encoded character, which is more than one byte for the spaces beyond
        // ASCII.
        line.resize(line.size() - space.size());
        stripped = true;
      }
    }
  }
  return line;
}

// Names whose bytes are the ASCII codes of the notation itself, and every
// byte at a line's start, inside and at its end: an art row's line (bare and
// behind marks) and a file's mark read back as the same bytes in both sets.
TEST(RowMarks, NamesThatSpellTheNotationComeBackByteForByte) {
  const auto bytes_of = [](std::string_view text) { return Bytes(text.begin(), text.end()); };
  std::vector<Bytes> names;
  for (const std::string_view text :
       {"{type PRG}", "{TYPE $60}X", "{file #1}", "{FILE A}", "{link A}", "{$a0}", "{clr}",
        "{locked}{open}", "#1", "}", "A}B{", "{", "{{}}", "$A0", "  X  ", "\\n"}) {
    names.push_back(bytes_of(text));
  }
  for (int byte = 0; byte < 256; ++byte) {
    const auto b = static_cast<std::uint8_t>(byte);
    names.push_back(Bytes{b});
    names.push_back(Bytes{b, 'X', b});
    names.push_back(Bytes{'{', b, '}'});
  }
  // Settings that differ from the default in type and start, so that every name is tried both at
  // the very start of a line and behind marks.
  RowSettings settings;
  settings.type = 0x60;
  settings.start = TrackSector{247, 255};
  for (const auto set : {CharacterSet::UpperGraphics, CharacterSet::LowerUpper}) {
    for (const Bytes& name : names) {
      Bytes row = name;
      // The reader returns full rows, so the expected bytes are padded too. A name ending in $A0
      // cannot be told from its padding here.
      row.resize(kRowLength, 0xA0);
      for (const RowSettings& given : {RowSettings{}, settings}) {
        const std::string line = typed_settings(given) + typed_row_text(name, set);
        // The row text may not end in white space, so a closing blank as in "  X  " cannot be
        // written plainly, although typed_name does leave it plain.
        EXPECT_EQ(without_trailing_white_space(line), line) << "an editor would strip its end";
        const TypedArt art = typed(line + "\n", set);
        EXPECT_EQ(art.rows, row) << line;
        const RowSettings read = art.marks.empty() ? RowSettings{} : art.marks[0].settings;
        EXPECT_EQ(read, given) << line;
      }
      // A file's name comes back without padding, unlike a row. The name that is only $A0 is
      // therefore expected to come back empty.
      Bytes unpadded = name;
      while (!unpadded.empty() && unpadded.back() == 0xA0) unpadded.pop_back();
      const std::string mark = typed_file_mark(name, 0, set);
      const TypedArt art = typed(mark + "\n", set);
      // Ends the test when the count is wrong, since marks[0] is read right after.
      ASSERT_EQ(art.marks.size(), 1u) << mark;
      EXPECT_EQ(art.marks[0].kind, MarkKind::File) << mark;
      EXPECT_EQ(art.marks[0].file.name, unpadded) << mark;
      EXPECT_EQ(art.marks[0].file.number, 0u) << mark;
    }
  }
}

// Five lines give three rows, because a {file} line adds none. A mark's row is the index of the
// next row to be added, so {file DEMO} and the settings of ROW both carry row 1, while line counts
// typed lines from 1.
TEST(TypedMarks, LinesWithMarksAreDataBesideTheRows) {
  const TypedArt art = typed(
      "PLAIN\n{file DEMO}\n{type prg}{blocks 3}{nocheck}{CLR}ROW\n{file #2}\n{LINK A{$a0}B}L\n");
  EXPECT_EQ(art.rows.size(), 3u * 16);
  ASSERT_EQ(art.marks.size(), 4u);
  EXPECT_EQ(art.marks[0].kind, MarkKind::File);
  EXPECT_EQ(art.marks[0].row, 1u);
  EXPECT_EQ(art.marks[0].file.name, (Bytes{'D', 'E', 'M', 'O'}));
  EXPECT_EQ(art.marks[0].line, 2u);
  // The three settings in front of ROW are gathered into one mark, not three.
  EXPECT_EQ(art.marks[1].kind, MarkKind::Row);
  EXPECT_EQ(art.marks[1].row, 1u);
  RowSettings settings;
  // {type prg} in small letters gives the closed type, $80 plus 2.
  settings.type = 0x82;
  settings.blocks = 3;
  settings.nocheck = true;
  EXPECT_EQ(art.marks[1].settings, settings);
  // Rows lie end to end, 16 bytes each, so index 16 is the start of the second row and 32 the
  // start of the third.
  EXPECT_EQ(art.rows[16], 0x93) << "{clr} after the marks is the row's first character";
  EXPECT_EQ(art.marks[2].file.number, 2u);
  EXPECT_EQ(art.marks[2].row, 2u);
  EXPECT_EQ(art.marks[3].kind, MarkKind::Link);
  EXPECT_EQ(art.marks[3].file.name, (Bytes{'A', 0xA0, 'B'}));
  EXPECT_EQ(art.rows[32], 'L');
}

// One refused line. GoogleTest builds the test's name from `what`, so it must be unique and hold
// only letters, digits or underscores.
struct BadMarks {
  const char* what;
  std::string line;
  std::string message;
};

class TypedMarkFailures : public ::testing::TestWithParam<BadMarks> {};

TEST_P(TypedMarkFailures, NameLineAndColumn) {
  EXPECT_STOPS_WITH(typed("OK\n" + GetParam().line + "\n"), Stream::Out, GetParam().message);
}

// The column is where the refused part starts, counted from 1. {locked} fills columns 1 to 8, so a
// second mark stands at 9, and in RowPastSixteen the seventeenth letter stands at 8 + 17 = 25.
// Errors in a file number point at the #, column 7, not at the brace.
INSTANTIATE_TEST_SUITE_P(
    Marks, TypedMarkFailures,
    ::testing::Values(
        BadMarks{"FileWithSettings", "{locked}{file A}",
                 "art.txt:2:9: {file ...} takes the whole line: a file's entry has no settings "
                 "and no row\n"},
        BadMarks{"FileWithCharacters", "{file A}B",
                 "art.txt:2:1: {file ...} takes the whole line: a file's entry has no settings "
                 "and no row\n"},
        BadMarks{"UnknownType", "{type PIC}A",
                 "art.txt:2:1: {type PIC}: not a file type (DEL, SEQ, PRG, USR, REL or a type "
                 "byte as $xx)\n"},
        BadMarks{"ScratchedType", "{type $00}A",
                 "art.txt:2:1: {type $00} is a scratched entry, which the drive does not list\n"},
        BadMarks{"TooManyBlocks", "{blocks 65536}",
                 "art.txt:2:1: {blocks 65536}: not a block count (0 to 65535)\n"},
        BadMarks{"BadStart", "{locked}{start 18}",
                 "art.txt:2:9: {start 18}: not a track and sector as T/S, e.g. 18/0\n"},
        BadMarks{"Twice", "{locked}{locked}",
                 "art.txt:2:9: {locked} is given twice on this line\n"},
        BadMarks{"ValueOnAFlag", "{open now}", "art.txt:2:1: {open} takes no value\n"},
        BadMarks{"NoValue", "{blocks}",
                 "art.txt:2:1: {blocks} needs a value, as in {blocks ...}\n"},
        BadMarks{"LinkAndStart", "{start 0/0}{link A}",
                 "art.txt:2:12: {link ...} and {start ...} exclude each other: a {link} row "
                 "starts where its file does\n"},
        BadMarks{"NumberZero", "{file #0}",
                 "art.txt:2:7: {file #N} counts the disk's files from 1\n"},
        BadMarks{"NumberPastTheRange", "{file #99999999999999999999}",
                 "art.txt:2:7: {file #N} counts the disk's files from 1 to 999\n"},
        BadMarks{"LinkNumberPastTheRange", "{link #1000}ROW",
                 "art.txt:2:7: {link #N} counts the disk's files from 1 to 999\n"},
        BadMarks{"LongName", "{file ABCDEFGHIJKLMNOPQ}", "art.txt:2:23: more than 16 characters\n"},
        BadMarks{"MarkAfterCharacters", "AB{locked}",
                 "art.txt:2:3: {locked} stands only at the start of a line, before the row's "
                 "characters\n"},
        BadMarks{"RowPastSixteen", "{locked}ABCDEFGHIJKLMNOPQ",
                 "art.txt:2:25: more than 16 characters\n"}),
    [](const ::testing::TestParamInfo<BadMarks>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace namequilt
