// Golden screens of the --screen view: the machine's 25 rows after power-on,
// LOAD"$",8 RETURN and LIST RETURN, cell by cell. Every expected row is
// written out by hand from what the machine shows (the rows before the
// listing, LIST's lines, READY., scrolling), not from the code's tables.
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
using testing::set_link;

const std::string kHeader = "0 \"NAMEQUILT       \" NQ 2A";
const std::string kHeaderMarks = ".." + std::string(24, 'R');
const std::string kBlocksFree = "664 BLOCKS FREE.";
const std::string kBanner = "    **** COMMODORE 64 BASIC V2 ****";
const std::string kBytesFree = " 64K RAM SYSTEM  38911 BASIC BYTES FREE";

// A row of the expected screen: its text and its marks (see ExpectedRow).
struct Row {
  std::string text;
  std::string marks = "";
};

// Rows 0 to 12 before any scrolling: the start-up message, READY., the LOAD
// line and the drive's replies, READY., LIST and the blank row that LIST's
// first carriage return leaves.
const std::vector<Row> kRowsBeforeTheListing = {
    {""}, {kBanner},           {""},        {kBytesFree}, {""},     {"READY."}, {"LOAD\"$\",8"},
    {""}, {"SEARCHING FOR $"}, {"LOADING"}, {"READY."},   {"LIST"}, {""},
};

// A file line of a closed one-block PRG whose name holds no control code.
Row file_row(const std::string& name) {
  std::string text = "1    \"" + name + "\"";
  text += std::string(24 - text.size(), ' ');
  return {text + "PRG"};
}

std::string file_name(int n) {
  return "FILE " + std::to_string(n);
}

// Files on a blank disk in the order given, eight to a directory sector,
// the sectors chained 1, 4, 7, 10.
DiskImage disk_with(const std::vector<std::string>& names) {
  DiskImage image = format_blank_image();
  const int sectors[] = {1, 4, 7, 10};
  for (std::size_t i = 0; i < names.size(); ++i) {
    const int sector = sectors[i / 8];
    if (i % 8 == 0 && i > 0) {
      set_link(image, sectors[i / 8 - 1], 18, static_cast<std::uint8_t>(sector));
      set_link(image, sector, 0, 0xFF);
    }
    place_file(image, sector, static_cast<int>(i % 8), {.type = 0x82, .name = names[i]});
  }
  return image;
}

void expect_screen(const DiskImage& image, const std::vector<Row>& rows) {
  ASSERT_EQ(rows.size(), 25u) << "an expected screen has 25 rows";
  const DirectoryListing listing =
      list_directory(image, CharacterSet::UpperGraphics, ListingView::MachineScreen);
  EXPECT_FALSE(listing.bad_link);
  ASSERT_EQ(listing.screen.rows.size(), 25u);
  std::vector<ExpectedRow> expected;
  for (std::size_t r = 0; r < rows.size(); ++r)
    expected.push_back({r, rows[r].text, rows[r].marks});
  expect_rows(listing.screen, expected);
}

std::vector<Row> rows_of(std::vector<Row> rows, const std::vector<Row>& more) {
  rows.insert(rows.end(), more.begin(), more.end());
  while (rows.size() < 25) rows.push_back({""});
  return rows;
}

TEST(GoldenScreen, AListingThatFitsStandsBelowTheBannerAndTheLoadLines) {
  expect_screen(disk_with({"FILE"}),
                rows_of(kRowsBeforeTheListing,
                        {{kHeader, kHeaderMarks}, file_row("FILE"), {kBlocksFree}, {"READY."}}));
}

// Nine files: READY. lands on the last row, and its carriage return scrolls
// the screen by one row; the cursor's row is left blank at the bottom.
TEST(GoldenScreen, AListingOneRowTooLongScrollsTheTopRowOff) {
  std::vector<std::string> names;
  std::vector<Row> listing = {{kHeader, kHeaderMarks}};
  for (int n = 1; n <= 9; ++n) {
    names.push_back(file_name(n));
    listing.push_back(file_row(file_name(n)));
  }
  listing.insert(listing.end(), {{kBlocksFree}, {"READY."}});
  const std::vector<Row> before(kRowsBeforeTheListing.begin() + 1, kRowsBeforeTheListing.end());
  expect_screen(disk_with(names), rows_of(before, listing));
}

// Thirty files: the banner, the LOAD lines and the first eight files have
// scrolled off; files 9 to 30 fill rows 0 to 21.
TEST(GoldenScreen, ALongListingShowsItsLastRows) {
  std::vector<std::string> names;
  std::vector<Row> rows;
  for (int n = 1; n <= 30; ++n) {
    names.push_back(file_name(n));
    if (n >= 9) rows.push_back(file_row(file_name(n)));
  }
  rows.insert(rows.end(), {{kBlocksFree}, {"READY."}, {""}});
  expect_screen(disk_with(names), rows);
}

// After the closing quote $93 arrives as home ($13): the rest of the line is
// printed over the blank top row, BLOCKS FREE. and the drive's 13 blanks
// after it over the banner, and READY. on the blank row below.
TEST(GoldenScreen, HomeInANamePrintsOverTheBanner) {
  std::vector<Row> rows = {
      {"Z             PRG"}, {"664 BLOCKS FREE." + std::string(13, ' ') + "2 ****"}, {"READY."}};
  rows.insert(rows.end(), kRowsBeforeTheListing.begin() + 3, kRowsBeforeTheListing.end());
  rows.push_back({kHeader, kHeaderMarks});
  rows.push_back({"1    \"AB\""});
  expect_screen(disk_with({"AB\"\x93Z"}), rows_of(rows, {}));
}

// A shifted return in the name ends quote mode; six cursor-ups then lead to
// the LOADING row and seven cursor-rights past its text. The closing quote
// and the type follow there, BLOCKS FREE. covers READY. and READY. covers
// LIST.
TEST(GoldenScreen, CursorUpInANameReachesTheLoadRows) {
  const std::string name = "\x8D" + std::string(6, '\x91') + std::string(7, '\x1D') + "!";
  std::vector<Row> rows(kRowsBeforeTheListing.begin(), kRowsBeforeTheListing.begin() + 9);
  rows.insert(
      rows.end(),
      {{"LOADING!\"  PRG"}, {kBlocksFree}, {"READY."}, {""}, {kHeader, kHeaderMarks}, {"1    \""}});
  expect_screen(disk_with({name}), rows_of(rows, {}));
}

// A shifted return ends quote mode; then clear empties all 25 rows and the
// rest of the listing starts on the top row.
TEST(GoldenScreen, ClearInANameEmptiesTheMachinesRows) {
  expect_screen(disk_with({"\x8D\x93X"}),
                rows_of({{"X\"" + std::string(14, ' ') + "PRG"}, {kBlocksFree}, {"READY."}}, {}));
}

// Home, cursor-down to the banner's row and five cursor-rights: DEL takes
// the banner's first star out and pulls the rest of the row left. The
// closing quote and the type follow there, BLOCKS FREE. fills the blank row
// below and READY. covers the start of the free-bytes row.
TEST(GoldenScreen, DeleteInANamePullsTheBannerLeft) {
  const std::string name = "\x8D\x13\x11" + std::string(5, '\x1D') + "\x14";
  std::vector<Row> rows = {{""},
                           {"    \"" + std::string(8, ' ') + "PRG  64 BASIC V2 ****"},
                           {kBlocksFree},
                           {"READY.AM SYSTEM  38911 BASIC BYTES FREE"}};
  rows.insert(rows.end(), kRowsBeforeTheListing.begin() + 4, kRowsBeforeTheListing.end());
  rows.push_back({kHeader, kHeaderMarks});
  rows.push_back({"1    \""});
  expect_screen(disk_with({name}), rows_of(rows, {}));
}

// File 1 is a two-row logical line: after a shifted return, DEL at column 0
// steps back to the last column of its first row, and the X printed there
// wraps it into a second row. When the scrolling takes its first row off the
// top, the screen scrolls once more, so its second row goes too: file 2 is
// on the top row and the cursor's row stands a row higher, with a blank row
// below it.
TEST(GoldenScreen, ATwoRowLineScrollsOffTheTopWhole) {
  std::vector<std::string> names = {"\x8D\x14X"};
  std::vector<Row> rows;
  for (int n = 2; n <= 22; ++n) {
    names.push_back(file_name(n));
    rows.push_back(file_row(file_name(n)));
  }
  rows.insert(rows.end(), {{kBlocksFree}, {"READY."}, {""}, {""}});
  expect_screen(disk_with(names), rows);
}

// A zero in file 11's name ends its line early; the bytes after it are read
// as a line of its own: "CD" its link, "90" its number 12345 ($3039), then
// four RESTORE tokens and ABCDEF, 40 characters that fill the last row. The
// line wraps there: the screen scrolls first and the line goes on into the
// new last row.
TEST(GoldenScreen, ALineWrappingOnTheLastRowScrollsFirst) {
  std::vector<std::string> names;
  std::vector<Row> rows(kRowsBeforeTheListing.begin() + 5, kRowsBeforeTheListing.end());
  rows.push_back({kHeader, kHeaderMarks});
  for (int n = 1; n <= 10; ++n) {
    names.push_back(file_name(n));
    rows.push_back(file_row(file_name(n)));
  }
  names.push_back(
      std::string("A\0CD90\x8C\x8C\x8C\x8C"
                  "ABCDEF",
                  16));
  rows.insert(rows.end(), {{"1    \"A"},
                           {"12345 RESTORERESTORERESTORERESTOREABCDEF"},
                           {"\" PRG"},
                           {kBlocksFree},
                           {"READY."},
                           {""}});
  expect_screen(disk_with(names), rows);
}

// The KERNAL clears a row (CLRLN, $E9FF, through $E4DA) in the cursor's
// colour at that moment. File 9 turns the colour green after its quote; the
// carriage return after READY. scrolls a green blank row in. A clear in a
// name empties all 25 rows in green.
TEST(GoldenScreen, RowsTheScreenClearsTakeTheCurrentColour) {
  {
    std::vector<std::string> names;
    std::vector<Row> listing = {{kHeader, kHeaderMarks}};
    for (int n = 1; n <= 8; ++n) {
      names.push_back(file_name(n));
      listing.push_back(file_row(file_name(n)));
    }
    names.push_back("F\"\x9E");
    listing.insert(listing.end(), {{"1    \"F\"" + std::string(15, ' ') + "PRG",
                                    std::string(8, '.') + std::string(20, 'g')},
                                   {kBlocksFree, std::string(29, 'g')},
                                   {"READY.", "gggggg"},
                                   {"", std::string(40, 'g')}});
    std::vector<Row> rows(kRowsBeforeTheListing.begin() + 1, kRowsBeforeTheListing.end());
    rows.insert(rows.end(), listing.begin(), listing.end());
    expect_screen(disk_with(names), rows);
  }
  {
    std::vector<Row> rows = {{"X\"" + std::string(13, ' ') + "PRG", std::string(40, 'g')},
                             {kBlocksFree, std::string(40, 'g')},
                             {"READY.", std::string(40, 'g')}};
    while (rows.size() < 25) rows.push_back({"", std::string(40, 'g')});
    expect_screen(disk_with({"\x8D\x1E\x93X"}), rows);
  }
}

// A line that runs past column 39 takes the row below as its second row and
// writes over that row as it stands ($E6CD..$E6F4): nothing moves down and
// nothing is cleared. File 1's quote closes its name and the home after it
// sends the rest of its line to the top row; file 2's line prints over the
// banner, and the zero in its name garbles the rest into line 7, which runs
// from row 2 over the free-bytes row. BLOCKS FREE. and READY. follow on rows
// 4 and 5, and the rows below keep what they held.
TEST(GoldenScreen, ALineWrappingOntoARowInUseWritesOverIt) {
  const std::string restore = "RESTORE";
  const struct {
    const char* what;
    std::string_view line_seven;  // the 10 bytes of file 2's name after "A", 0, link, number
    std::vector<Row> rows;        // rows 2 to 5
  } cases[] = {
      {"without a colour code",
       "\x8C\x8C\x8C\x8C\x8C\x8C\x8C\x8C\x8C\x8C",
       {{"7 " + restore + restore + restore + restore + restore + "RES"},
        {"TORE" + restore + restore + restore + restore + "\" PRG"},
        {kBlocksFree},
        {"READY."}}},
      // Written cells take the current colour; the rest of row 3 keeps its own.
      {"with a colour code before the wrap",
       "\x1E\x8C\x8C\x8C\x8C\x8C"
       "ABCD",
       {{"7 " + restore + restore + restore + restore + restore + "ABC",
         ".." + std::string(38, 'g')},
        {"D\" PRG   SYSTEM  38911 BASIC BYTES FREE", std::string(8, 'g')},
        {kBlocksFree, std::string(29, 'g')},
        {"READY.", "gggggg"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DiskImage image = format_blank_image();
    place_file(image, 1, 0, {.type = 0x80, .name = "\"\x13"});
    const std::string name = std::string("A\0\x01\x01\x07\0", 6) + std::string(c.line_seven);
    place_file(image, 1, 1, {.type = 0x82, .name = name});
    std::vector<Row> rows = {{std::string(16, ' ') + "DEL"},
                             {"1    \"A* COMMODORE 64 BASIC V2 ****"}};
    rows.insert(rows.end(), c.rows.begin(), c.rows.end());
    rows.insert(rows.end(), kRowsBeforeTheListing.begin() + 6, kRowsBeforeTheListing.end());
    rows.push_back({kHeader, kHeaderMarks});
    rows.push_back({"1    \"\""});
    expect_screen(image, rows_of(rows, {}));
  }
}

// In the other character set the same cells hold the same screen codes; the
// screen only records which set shows them.
TEST(GoldenScreen, LowerCaseSetKeepsTheCells) {
  const DiskImage image = disk_with({"FILE"});
  const DirectoryListing upper =
      list_directory(image, CharacterSet::UpperGraphics, ListingView::MachineScreen);
  const DirectoryListing lower =
      list_directory(image, CharacterSet::LowerUpper, ListingView::MachineScreen);
  EXPECT_EQ(lower.screen.character_set, CharacterSet::LowerUpper);
  ASSERT_EQ(lower.screen.rows.size(), upper.screen.rows.size());
  for (std::size_t r = 0; r < upper.screen.rows.size(); ++r) {
    for (std::size_t c = 0; c < kScreenColumns; ++c) {
      EXPECT_EQ(describe(lower.screen.rows[r][c]), describe(upper.screen.rows[r][c]));
    }
  }
}

}  // namespace
}  // namespace namequilt::list
