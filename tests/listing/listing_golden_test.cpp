// Golden listings: name bytes on a disk and the exact cells a C64 shows for
// them after LOAD"$",8 and LIST (screen code, reverse, colour), one case per
// rule of the drive, BASIC and the screen editor. The expected cells are
// written out by hand from the machine's behaviour, not from the code's
// tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "disk_builder.h"
#include "golden_rows.h"
#include "tools/list/list_command.h"

namespace namequilt::list {
namespace {

using testing::format_blank_image;
using testing::place_file;

const std::string kHeader = "0 \"NAMEQUILT       \" NQ 2A";
const std::string kHeaderMarks = ".." + std::string(24, 'R');
const std::string kBlocksFree = "664 BLOCKS FREE.";

struct GoldenCase {
  const char* rule;
  std::string name;  // 16 bytes at most, padded with $A0
  std::uint8_t type;
  unsigned blocks;
  std::vector<ExpectedRow> rows;
  std::size_t row_count;
};

// The entry is file 1 of a blank disk; row 0 is the header.
TEST(GoldenListing, EntryLinesShowWhatTheMachineShows) {
  const std::string five_blanks(5, ' ');
  const GoldenCase cases[] = {
      {"quote mode shows a control code with bit 7 set: $00-$1F reversed as they are, "
       "$80-$9F as $40-$5F",
       "\x12\x13\x11\x1C\x05\x93\x94\x90",
       0x82,
       1,
       {{1,
         "1    \"~~~~~~~~\"" + std::string(9, ' ') + "PRG",
         "......RRRRRRRR",
         {0x12, 0x13, 0x11, 0x1C, 0x05, 0x53, 0x54, 0x50}}},
       3},
      {"a pending insert shows DEL as a glyph before DEL could act",
       "\x8D"
       "AB\x9D\x94\x14",
       0x82,
       1,
       {{1, "1    \"", ""}, {2, "A~\"" + std::string(11, ' ') + "PRG", ".R", {0x14}}},
       4},
      {"after the closing quote bit 7 is cleared: $92 is reverse on, $9E green, $C1 an A, "
       "$A0 a blank",
       "AB\xA0\x92\x9E\xC1",
       0x82,
       1,
       {{1, "1    \"AB\"A" + std::string(12, ' ') + "PRG  ", ".........GGGGGGGGGGGGGGGGGG"}},
       3},
      {"after the quote $93 arrives as home, which is the view's first row",
       "AB\"\x93Z",
       0x82,
       1,
       {{0, "Z" + std::string(13, ' ') + "PRG  \" NQ 2A", std::string(19, '.') + "RRRRRRR"},
        // The next line's return leads from the header row to the row below.
        {1, kBlocksFree, ""}},
       2},
      {"a quote in the name is the closing quote",
       "AB\"CD",
       0x82,
       1,
       {{1, "1    \"AB\"CD" + std::string(13, ' ') + "PRG", ""}},
       3},
      {"DEL at column 0 blanks the last cell of the line above, and printing goes on there",
       "\x8D\x14X",
       0x82,
       1,
       {{1, "1    \"" + std::string(33, ' ') + "X", ""},
        {2, "\"" + std::string(14, ' ') + "PRG", ""},
        {3, kBlocksFree, ""}},
       4},
      {"$94 outside quotes inserts again while an insert is pending",
       "\x8D"
       "AB\x9D\x9D\x94\x94\x8D",
       0x82,
       1,
       {{2, "  AB", ""}, {3, "\"" + std::string(9, ' ') + "PRG", ""}},
       5},
      {"counts of 256 and more get one blank before the quote",
       "FILE",
       0x82,
       1000,
       {{1, "1000  \"FILE\"" + std::string(13, ' ') + "PRG", ""}},
       3},
      {"a count of 256: the high byte alone decides",
       "FILE",
       0x82,
       256,
       {{1, "256  \"FILE\"" + std::string(13, ' ') + "PRG", ""}},
       3},
      {"type 6 lists as EQ and a zero, which splits the line",
       "FILE",
       0x86,
       1,
       {{1, "1    \"FILE\"" + std::string(13, ' ') + "EQ", ""},
        // The link is read from the two blanks after the zero, the line number
        // from the line end and the next link; $98 is PRINT#.
        {2, "256 PRINT#BLOCKS FREE.", ""}},
       3},
  };
  for (const GoldenCase& c : cases) {
    SCOPED_TRACE(c.rule);
    DiskImage image = format_blank_image();
    place_file(image, 1, 0,
               {.type = c.type, .name = c.name, .blocks = static_cast<std::uint16_t>(c.blocks)});
    const DirectoryListing listing = list_directory(image, CharacterSet::UpperGraphics);
    EXPECT_FALSE(listing.bad_link);
    if (c.rows.front().row != 0) expect_rows(listing.screen, {{0, kHeader, kHeaderMarks}});
    expect_rows(listing.screen, c.rows);
    EXPECT_EQ(listing.screen.rows.size(), c.row_count);
  }
}

TEST(GoldenListing, FileTypesPastTheTablesShowTheRomBytesAfterThem) {
  // From column 22: the byte after the name, '*' or a blank, the three type
  // bytes, '<' or a blank. Control codes among them take no cell.
  const struct {
    std::uint8_t type;
    std::string tail;
    std::string tail_marks = "";
    std::vector<std::uint8_t> codes = {};
  } cases[] = {
      {0x80, "  DEL"},
      {0x92, "  PRG"},  // bits 4 and 5 are not part of the type
      {0xB4, "  REL"},
      {0x44, " *REL<"},
      {0x85, "  EL"},  // then $08, which locks the character set
      {0x88, "  SR?"},
      {0x89, "  EL~", "", {0x5F}},  // $7F
      {0x8A, "  L?"},               // $08, then $BF with bit 7 cleared
      {0x8D, "  R?  ", "....RR"},   // then $12: reverse on for the last two blanks
      {0x8F, "  ?"},                // $08, $BF as '?', $15
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.type});
    DiskImage image = format_blank_image();
    place_file(image, 1, 0, {.type = c.type, .name = "FILE"});
    const DirectoryListing listing = list_directory(image, CharacterSet::UpperGraphics);
    expect_rows(listing.screen, {{1, "1    \"FILE\"" + std::string(11, ' ') + c.tail,
                                  std::string(22, '.') + c.tail_marks, c.codes},
                                 {2, kBlocksFree, ""}});
  }
}

TEST(GoldenListing, HeaderPaddingBecomesBlanksButTheSecondDosTypeByteA1) {
  DiskImage image = format_blank_image(35, false, "DISK", "NQ");
  for (const std::size_t offset : {0xA4u, 0xA5u, 0xA6u})
    image.bytes[kTrack18Offset + offset] = 0xA0;
  const DirectoryListing listing = list_directory(image, CharacterSet::UpperGraphics);
  expect_rows(listing.screen, {{0, "0 \"DISK            \" NQ  1", ".." + std::string(24, 'R')}});
}

TEST(GoldenListing, TokenCcInTheHeaderEndsTheListingWithASyntaxError) {
  DiskImage image = format_blank_image(35, false, "DISK", "NQ");
  image.bytes[kTrack18Offset + 0xA3] = 0xCC;
  place_file(image, 1, 0, {.type = 0x82, .name = "FILE"});
  const DirectoryListing listing = list_directory(image, CharacterSet::UpperGraphics);
  expect_rows(listing.screen, {{0, "0 \"DISK            \" N", ".." + std::string(20, 'R')},
                               {1, "?SYNTAX  ERROR", ""}});
  EXPECT_EQ(listing.screen.rows.size(), 2u);
}

// LIST's quote flag starts off on every line ($A6CB). The quote in the disk
// name leaves it on at the header's end, so the ID's $C1 shows as itself;
// the next line opens its quote afresh, so the name's $C1 does too, instead
// of being expanded as ATN.
TEST(GoldenListing, ListsQuoteFlagStartsOffOnEveryLine) {
  DiskImage image = format_blank_image(35, false, "A\"B", "NQ");
  image.bytes[kTrack18Offset + 0xA2] = 0xC1;
  place_file(image, 1, 0, {.type = 0x82, .name = "\xC1X"});
  const DirectoryListing listing = list_directory(image, CharacterSet::UpperGraphics);
  expect_rows(
      listing.screen,
      {{0, "0 \"A\"B" + std::string(13, ' ') + "\" ~Q 2A", ".." + std::string(24, 'R'), {0x41}},
       {1, "1    \"~X\"" + std::string(15, ' ') + "PRG", "", {0x41}},
       {2, kBlocksFree, ""}});
}

// The editor writes a cell in the cursor's colour, and the KERNAL clears a
// row (CLRLN, $E9FF, through $E4DA) in the cursor's colour at that moment.
// After a green code in file 1, the line of file 2, garbled by a zero into
// 14640 and six RESTOREs, wraps onto the row below: the cells it writes there
// are green, the rest of that row keeps the colour it had. A clear empties
// the screen in green, so every row written after it is green to its last
// cell.
TEST(GoldenListing, CellsTheEditorWritesOrClearsTakeTheCurrentColour) {
  {
    DiskImage image = format_blank_image();
    place_file(image, 1, 0, {.type = 0x82, .name = "A\"\x9E"});
    place_file(image, 1, 1,
               {.type = 0x82,
                .name = std::string_view("A\0LL09\x8C\x8C\x8C\x8C\x8C\x8C"
                                         "AAAA",
                                         16),
                .blocks = 3});
    const DirectoryListing listing = list_directory(image, CharacterSet::UpperGraphics);
    const std::string restore = "RESTORE";
    expect_rows(listing.screen, {{0, kHeader, kHeaderMarks},
                                 {1, "1    \"A\"" + std::string(15, ' ') + "PRG",
                                  std::string(8, '.') + std::string(20, 'g')},
                                 {2, "3    \"A", std::string(7, 'g')},
                                 {3, "14640 " + restore + restore + restore + restore + "RESTOR",
                                  std::string(40, 'g')},
                                 {4, "E" + restore + "AAAA\" PRG", std::string(19, 'g')},
                                 {5, kBlocksFree, std::string(29, 'g')}});
    EXPECT_EQ(listing.screen.rows.size(), 6u);
  }
  {
    // A shifted return ends quote mode, so the green code and the clear act.
    DiskImage image = format_blank_image();
    place_file(image, 1, 0, {.type = 0x82, .name = "\x8D\x1E\x93X"});
    const DirectoryListing listing = list_directory(image, CharacterSet::UpperGraphics);
    expect_rows(listing.screen, {{0, "X\"" + std::string(13, ' ') + "PRG", std::string(40, 'g')},
                                 {1, kBlocksFree, std::string(40, 'g')}});
    EXPECT_EQ(listing.screen.rows.size(), 2u);
  }
}

// A line that runs past column 39 takes the row below as its second row and
// writes over that row as it stands ($E6CD..$E6F4): nothing moves down and
// nothing is cleared. Files 1 to 3 fill rows 1 to 3; file 4's name sends the
// cursor home after its quote; file 5's line then prints on row 1, and the
// zero in its name garbles the rest into line 7, four RESTOREs and six more
// characters, which runs from row 2 into row 3 over FILE 3's row. BLOCKS
// FREE. follows on row 4, over file 4's row.
TEST(GoldenListing, ALineWrappingOntoARowInUseWritesOverIt) {
  const std::string restores = "RESTORERESTORERESTORERESTORE";
  const struct {
    const char* what;
    std::string_view line_seven;  // the 10 bytes of file 5's name after "A", 0, link, number
    std::vector<ExpectedRow> rows;
  } cases[] = {
      {"without a colour code",
       "\x8C\x8C\x8C\x8C"
       "ABCDEF",
       {{2, "7 " + restores + "ABCDEF\" PR", ""},
        {3, "G    \"FILE 3\"" + std::string(11, ' ') + "PRG", ""},
        {4, kBlocksFree, ""}}},
      // Written cells take the current colour; the rest of row 3 keeps its own.
      {"with a colour code before the wrap",
       "\x8C\x8C\x8C\x8C\x1E"
       "ABCDE",
       {{2, "7 " + restores + "ABCDE\" PRG", std::string(30, '.') + std::string(10, 'g')},
        {3, "     \"FILE 3\"" + std::string(11, ' ') + "PRG", "gg"},
        {4, kBlocksFree, std::string(29, 'g')}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DiskImage image = format_blank_image();
    for (int slot = 0; slot < 3; ++slot) {
      place_file(image, 1, slot,
                 {.type = 0x82,
                  .name = slot == 0   ? "FILE 1"
                          : slot == 1 ? "FILE 2"
                                      : "FILE 3"});
    }
    place_file(image, 1, 3, {.type = 0x82, .name = "\"\x13"});
    const std::string name = std::string("A\0\x01\x01\x07\0", 6) + std::string(c.line_seven);
    place_file(image, 1, 4, {.type = 0x82, .name = name});
    const DirectoryListing listing = list_directory(image, CharacterSet::UpperGraphics);
    EXPECT_FALSE(listing.bad_link);
    expect_rows(listing.screen,
                {{0, std::string(16, ' ') + "PRG  NQ 2A", std::string(21, '.') + "RRRRR"},
                 {1, "1    \"AILE 1\"" + std::string(11, ' ') + "PRG", ""}});
    expect_rows(listing.screen, c.rows);
    EXPECT_EQ(listing.screen.rows.size(), 5u);
  }
}

}  // namespace
}  // namespace namequilt::list
