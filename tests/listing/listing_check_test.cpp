/*
 * Tests the comparison of directory rows as drawn with the cells a C64 shows for them after LIST,
 * and the text that explains the listing byte by byte. A test writes its names in a short
 * notation, and place turns them into a disk image and the matching drawn rows. The check takes
 * both, and its messages are compared word for word and in order, so a change of wording in the
 * checker has to be made here too. The notation covers just the name bytes; tests that need
 * another file type or block count patch the directory entry in the image after place and before
 * the check.
 */
#include "listing/listing_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "c64/quote_glyphs.h"
#include "disk/blank_disk.h"
#include "disk/directory_chain.h"
#include "disk/directory_writer.h"
#include "listing/directory_listing.h"

namespace namequilt::list {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Text as name bytes: ASCII letters are the PETSCII codes a C64 shows them
// as in its upper case set; {xx} is the byte $xx.
Bytes name_bytes(const std::string& text) {
  // "AB{A0}CD" gives $41 $42 $A0 $43 $44 and then $A0 up to the full name length. A brace always
  // starts a byte, so a literal one has to be written as its hex code, with exactly two digits.
  Bytes bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '{') {
      bytes.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
      // Steps onto the closing brace; the loop's own increment then passes it. With {C1} at index
      // 2, i becomes 5 and the next round reads index 6.
      i += 3;
    } else {
      bytes.push_back(static_cast<std::uint8_t>(text[i]));
    }
  }
  // Pads a short name as the directory does, and cuts a long one without a word: a case whose name
  // has more bytes than an entry holds would lose its end.
  bytes.resize(kEntryNameLength, 0xA0);
  return bytes;
}

// A blank disk whose first entries hold `names` as they stand, and the rows
// as drawn that took them.
struct Placed {
  DiskImage image;
  // In the order of the names, so rows[0] is the row that messages call row 1.
  std::vector<DrawnRow> rows;
};
// Builds the two sides of the comparison from the same bytes: the image gets them as one run of
// art, the rows keep them per name. They agree until a test changes one side, which is how the
// tests below set up types, block counts, colours and rows meant to differ.
Placed place(const std::vector<std::string>& names) {
  Placed placed{format_blank_disk(kD64, false, "CHECK", "00"), {}};
  Bytes art;
  for (const std::string& name : names) {
    const Bytes bytes = name_bytes(name);
    art.insert(art.end(), bytes.begin(), bytes.end());
    DrawnRow row;
    // Taken before the push, so slots count from 0 and match the slot numbers the tests pass to
    // directory_entry.
    row.slot = placed.rows.size();
    // name_bytes returns exactly kEntryNameLength bytes, so the copy fills the row's bytes and
    // cannot run past them.
    std::copy(bytes.begin(), bytes.end(), row.bytes.begin());
    placed.rows.push_back(row);
  }
  // The art has no separators: a name's place in it follows from the fixed length alone, which is
  // why the names must be padded before they are joined.
  write_directory_art(placed.image, art);
  return placed;
}

// Keeps the order of the report, so comparing the result also checks the order of the messages,
// and a failed comparison prints them in full.
std::vector<std::string> texts(const CheckReport& report) {
  std::vector<std::string> lines;
  for (const RowDifference& difference : report.differences) lines.push_back(difference.text);
  return lines;
}

// One name or several, since some causes show up in a row other than the one that holds the byte.
struct CauseCase {
  const char* cause;
  std::vector<std::string> names;
  std::vector<std::string> messages;
  // Counts rows, not messages: the Keyword case has two messages about row 1 and still fails one
  // row.
  std::size_t failed_rows;
};

// Needs no set-up of its own, as the disk is built anew from the parameter in the test body.
class CheckCause : public ::testing::TestWithParam<CauseCase> {};

// One case per cause: the names the rows hold and every message, exactly.
TEST_P(CheckCause, IsReportedInTheMachinesTerms) {
  const CauseCase& c = GetParam();
  const Placed placed = place(c.names);
  const CheckReport report =
      check_drawn_rows(placed.image, placed.rows, CharacterSet::UpperGraphics);
  EXPECT_EQ(texts(report), c.messages);
  EXPECT_EQ(report.failed_rows, c.failed_rows);
}

// Inside the quotes a control code would show as a reverse glyph, so the cases first get out of
// quote mode in one of two ways. A quote closes the name, and the drive then clears bit 7: $9E
// arrives as $1E, green. A return, {0D}, ends quote mode on the screen and leaves later bytes as
// they are, so {9D} stays cursor left. The Keyword case uses a zero instead: the $00 at column 3
// ends the line, $01 $01 is the link, $05 $00 the line number 5, X is column 8 and the $C1 at
// column 9 is listed as ATN.
const CauseCase kCauseCases[] = {
    {"ClosingQuote",
     {"AB\"{C1}{C2}CD"},
     {"row 1, columns 4-5: the \" at column 3 closes the name; the drive clears bit 7 of the bytes "
      "after it, so the shifted characters show unshifted"},
     1},
    {"PaddingQuote",
     {"AB{A0}CD"},
     {"row 1, column 3: the $A0 at column 3 ends the name: the drive shows the closing quote "
      "there"},
     1},
    {"Keyword",
     {"AB{00}{01}{01}{05}{00}X{C1}YZ"},
     {"row 1, columns 3-8: the $00 at column 3 ends the BASIC line: BASIC reads the bytes after it "
      "as a line of its own, the first four as its link and line number",
      "row 1, columns 9-11: the $C1 at column 9 is outside quotes, where LIST shows it as the "
      "keyword ATN: its letters take the cells of the characters after it"},
     1},
    {"SyntaxError",
     {"AB{00}{01}{01}{05}{00}X{CC}YZ"},
     {"row 1, columns 3-8: the $00 at column 3 ends the BASIC line: BASIC reads the bytes after it "
      "as a line of its own, the first four as its link and line number",
      "row 1, columns 9-11: the $CC at column 9 is outside quotes, where LIST stops with ?SYNTAX  "
      "ERROR: the listing ends there"},
     1},
    {"LineEnd",
     {"ABCD{00}{01}{01}{05}{00}EFG"},
     {"row 1, columns 5-12: the $00 at column 5 ends the BASIC line: BASIC reads the bytes after "
      "it as a line of its own, the first four as its link and line number"},
     1},
    {"Return",
     {"AB{0D}CDEF"},
     {"row 1: the $0D at column 3 ends the line on the screen; columns 4-7 move to a line of their "
      "own"},
     1},
    {"ShiftedReturn",
     {"AB{8D}CDEF"},
     {"row 1: the $8D at column 3 ends the line on the screen; columns 4-7 move to a line of their "
      "own"},
     1},
    {"Colour",
     {"AB\"{9E}CDEF"},
     {"row 1, columns 4-8: the $9E at column 4 (sent as $1E after the closing quote) sets the "
      "colour to green and takes no cell; green carries into the rows below, so the characters "
      "after it move one cell left"},
     1},
    {"ReverseOn",
     {"AB\"{92}CDEF"},
     {"row 1, columns 4-8: the $92 at column 4 (sent as $12 after the closing quote) turns reverse "
      "on and takes no cell, so the characters after it move one cell left"},
     1},
    {"ReverseOff",
     {"AB{0D}{12}X{92}YZ"},
     {"row 1, column 3: the $0D at column 3 ends the line on the screen, and the characters after "
      "it move to a line of their own",
      "row 1, columns 4-5: the $12 at column 4 turns reverse on and takes no cell, so the "
      "characters after it move one cell left",
      "row 1, columns 6-8: the $92 at column 6 turns reverse off and takes no cell, so the "
      "characters after it move one cell left"},
     1},
    {"CursorDown",
     {"AB\"{91}CDEF"},
     {"row 1, columns 4-8: the $91 at column 4 (sent as $11 after the closing quote) moves the "
      "cursor down a row: the characters after it are printed a row lower"},
     1},
    {"CursorUp",
     {"AB{0D}{91}CDEF"},
     {"row 1: the name is not on the screen: its own line writes over it, after its $91 at column "
      "4 moves the cursor up a row"},
     1},
    {"CursorRight",
     {"AB\"{9D}CDEF"},
     {"row 1, column 4: the $9D at column 4 (sent as $1D after the closing quote) moves the cursor "
      "one cell right: its cell keeps what was under it"},
     1},
    {"CursorLeft",
     {"AB{0D}{9D}CDEF"},
     {"row 1, column 3: the $0D at column 3 ends the line on the screen, and the characters after "
      "it move to a line of their own",
      "row 1, columns 4-8: the $9D at column 4 moves the cursor one cell left: the characters "
      "after it are printed one cell further left, over the one before"},
     1},
    {"Home",
     {"AB\"{93}CDEF"},
     {"row 1: the name is not on the screen: the BLOCKS FREE line writes over it, after row 1's "
      "$93 at column 4 (sent as $13 after the closing quote) sends the cursor home, to the "
      "listing's first row"},
     1},
    {"Clear",
     {"AB{0D}{93}CDEF"},
     {"row 1: the name is not on the screen: its $93 at column 4 clears the screen and sends the "
      "cursor to its first row"},
     1},
    {"Delete",
     {"ABC{14}DEF"},
     {"row 1, columns 3-7: the $14 at column 4 deletes the character before it and takes no cell: "
      "the characters after it move left into the deleted one's place"},
     1},
    {"DeleteBack",
     {"AB{0D}{14}CDEF"},
     {"row 1, column 3: the $0D at column 3 ends the line on the screen, and the characters after "
      "it move to a line of their own",
      "row 1, columns 4-8: the $14 at column 4 is DEL at the start of a line: the cursor steps "
      "back to the end of the line above, and the characters after it are printed there"},
     1},
    {"Insert",
     {"AB{0D}{94}CDEF"},
     {"row 1, column 3: the $0D at column 3 ends the line on the screen, and the characters after "
      "it move to a line of their own",
      "row 1, columns 4-8: the $94 at column 4 opens a blank at the cursor, pushing the rest of "
      "the line right, and takes no cell, so the characters after it move one cell left"},
     1},
    {"CaseSwitch",
     {"AB\"{8E}CDEF"},
     {"row 1, columns 4-8: the $8E at column 4 (sent as $0E after the closing quote) switches the "
      "screen to the lower/upper case set and takes no cell, so the characters after it move one "
      "cell left",
      "row 1: the $8E at column 4 (sent as $0E after the closing quote) switches the screen to the "
      "lower/upper case set: every row shows in it, not in the set the art was drawn in"},
     1},
    {"NoEffect",
     {"AB\"{81}CDEF"},
     {"row 1, columns 4-8: the $81 at column 4 (sent as $01 after the closing quote) is a control "
      "code that does nothing here and takes no cell, so the characters after it move one cell "
      "left"},
     1},
    {"LaterRowWritesOver",
     {"HELLO WORLD", "A{0D}{91}{91}{1D}{1D}{1D}{1D}{1D}{1D}XYZ"},
     {"row 1, columns 1-5 and 7-11: row 2 writes over them, after its $91 at column 4 moves the "
      "cursor up a row",
      "row 2: the name is not on the screen: the BLOCKS FREE line writes over it, after row 2's "
      "$91 at column 4 moves the cursor up a row"},
     2},
    {"RowGone",
     {"HELLO WORLD", "AB\"{93}ZZ", "MORE"},
     {"row 1: the name is not on the screen: row 3 writes over it, after row 2's $93 at column 4 "
      "(sent as $13 after the closing quote) sends the cursor home, to the listing's first row",
      "row 2: the name is not on the screen: the BLOCKS FREE line writes over it, after row 2's "
      "$93 at column 4 (sent as $13 after the closing quote) sends the cursor home, to the "
      "listing's first row"},
     2},
};

// The cause becomes part of the test's name, so it must be unique in the table and hold just
// letters, digits or underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Causes, CheckCause, ::testing::ValuesIn(kCauseCases),
                         [](const auto& info) { return std::string(info.param.cause); });

// Rows whose every byte shows as drawn: characters of both cases, graphics,
// reverse glyphs of control codes inside quotes, a quote followed by
// unshifted characters, a name ended early by its padding.
TEST(Check, RowsThatShowAsDrawnPass) {
  // The shifted bytes of the second name stay inside the quotes, where LIST does not expand them
  // as keywords. In the fourth name C, D, E and F have bit 7 clear already, so the drive's
  // clearing after the quote changes nothing.
  const Placed placed = place({"HELLO WORLD", "{C1}{C2}{DE}{FF}{A6}{B0}12345",
                               "{1C}{05}{12}{91}{93}", "AB\"CD\"EF", "SHORT"});
  const CheckReport report =
      check_drawn_rows(placed.image, placed.rows, CharacterSet::UpperGraphics);
  // Compared as texts and not by count, so that a failure prints what was reported.
  EXPECT_EQ(texts(report), std::vector<std::string>{});
  EXPECT_EQ(report.failed_rows, 0u);
  EXPECT_TRUE(report.notes.empty());
}

// A row meant to show otherwise is reported as meant and fails nothing; the
// other rows still count.
TEST(Check, MeantRowsAreReportedAndDoNotFail) {
  // Both rows differ from their drawing: the colour code takes no cell, and the $A0 shows as the
  // closing quote.
  Placed placed = place({"AB\"{9E}CD", "AB{A0}CD"});
  // Changes how the row is judged, not what is on the disk: its difference is still found and
  // reported.
  placed.rows[0].check = RowCheck::Meant;
  const CheckReport report =
      check_drawn_rows(placed.image, placed.rows, CharacterSet::UpperGraphics);
  // Stops the test here if the count is wrong, since the lines below index both entries.
  ASSERT_EQ(report.differences.size(), 2u);
  EXPECT_TRUE(report.differences[0].meant);
  // 26 characters reach just past the mark "(meant)"; the explanation after it is covered by the
  // cases above.
  EXPECT_EQ(report.differences[0].text.substr(0, 26), "row 1, columns 4-6 (meant)");
  EXPECT_FALSE(report.differences[1].meant);
  EXPECT_EQ(report.failed_rows, 1u);
}

// A difference names its columns and where they stand on the whole
// listing's screen: exactly the cells that show other glyphs than drawn.
TEST(Check, DifferencesPlaceTheirCellsOnTheListing) {
  // The first and third names differ and HELLO between them does not, so the report must skip a
  // row and still give the right row number for the third.
  const Placed placed = place({"AB\"{9E}CD", "HELLO", "A{0D}B"});
  const CheckReport report =
      check_drawn_rows(placed.image, placed.rows, CharacterSet::UpperGraphics);
  ASSERT_EQ(report.differences.size(), 2u);
  // The whole listing is traced separately from the report, so that the positions in the report
  // can be tested against the screen itself.
  const TracedListing traced = trace_directory(placed.image, CharacterSet::UpperGraphics);
  for (const RowDifference& difference : report.differences) {
    SCOPED_TRACE(difference.text);
    ASSERT_FALSE(difference.columns.empty());
    ASSERT_GE(difference.screen_row, 0);
    // Report rows count from 1 and placed.rows from 0: a difference in row 3 belongs to
    // placed.rows[2].
    const DrawnRow& row = placed.rows[difference.row - 1];
    const auto& screen_row =
        traced.listing.screen.rows[static_cast<std::size_t>(difference.screen_row)];
    // The drawn columns: all but the padding at the end.
    int length = static_cast<int>(kEntryNameLength);
    while (row.bytes[static_cast<std::size_t>(length - 1)] == 0xA0) --length;
    // k counts columns from 1, as the report does, so it can be looked up in difference.columns
    // unchanged.
    for (int k = 1; k <= length; ++k) {
      // screen_column is the index, from 0, of the cell where the name's column 1 stands, hence
      // the - 1.
      const ScreenCell& cell =
          screen_row[static_cast<std::size_t>(difference.screen_column + k - 1)];
      const CellGlyph drawn = petscii_glyph(row.bytes[static_cast<std::size_t>(k - 1)]);
      // Glyph and reverse decide, colour does not: HELLO stands below the green code of row 1 and
      // still counts as shown as drawn.
      const bool differs = cell.screen_code != drawn.screen_code || cell.reverse != drawn.reverse;
      const bool named = std::find(difference.columns.begin(), difference.columns.end(), k) !=
                         difference.columns.end();
      // Tests both directions: a cell that differs must be named, and a cell that matches must not
      // be.
      EXPECT_EQ(differs, named) << "column " << k;
    }
  }
  // The $9E takes no cell, so C shows at column 4, D at column 5 and a blank at column 6, where
  // the drawing has the control code's glyph, C and D.
  EXPECT_EQ(report.differences[0].columns, (std::vector<int>{4, 5, 6}));
  // The return sends B to the next line, so columns 2 and 3 stay blank on the name's own row.
  EXPECT_EQ(report.differences[1].columns, (std::vector<int>{2, 3}));
}

// Colours are not compared cell by cell: one note says that they differ.
TEST(Check, OtherColoursThanDrawnGiveOneNote) {
  Placed placed = place({"HELLO", "WORLD"});
  for (DrawnRow& row : placed.rows) {
    // The colours of a row are optional and absent after place; emplace creates them so that fill
    // has something to write to.
    row.colours.emplace();
    row.colours->fill(Colour::White);
  }
  const CheckReport report =
      check_drawn_rows(placed.image, placed.rows, CharacterSet::UpperGraphics);
  EXPECT_TRUE(report.differences.empty());
  // Both rows are white throughout, yet there is a single note, which names the first row
  // concerned.
  EXPECT_EQ(report.notes, std::vector<std::string>{
                              "the listing shows other colours than drawn, first in row 1: a name "
                              "cannot carry a colour per cell, so colours are not compared"});
  // The same rows in the colour the listing has by default give no note, so it is the mismatch
  // that causes it and not the mere presence of colours.
  for (DrawnRow& row : placed.rows) row.colours->fill(kTextColour);
  EXPECT_TRUE(
      check_drawn_rows(placed.image, placed.rows, CharacterSet::UpperGraphics).notes.empty());
}

// Art drawn in the lower/upper case set is compared in it: the same screen
// codes pass, a switch to the other set does not.
TEST(Check, TheSetTheArtWasDrawnInIsTheOneCompared) {
  // Without a code that switches the set, the name leaves the same screen codes to be read in
  // either set, so it passes for art drawn in lower/upper case.
  const Placed plain = place({"HELLO"});
  EXPECT_EQ(check_drawn_rows(plain.image, plain.rows, CharacterSet::LowerUpper).failed_rows, 0u);
  // The quote makes the drive send $8E, the switch to upper case, as $0E, the switch to
  // lower/upper case.
  const Placed switched = place({"AB\"{8E}", "CD"});
  const CheckReport report =
      check_drawn_rows(switched.image, switched.rows, CharacterSet::UpperGraphics);
  // Row 1 gets two messages, one for the cell the code does not take and one for the set. Row 2
  // has no wrong screen code but is reported all the same, with row 1 named as the source, because
  // the set holds for the whole screen.
  EXPECT_EQ(texts(report),
            (std::vector<std::string>{
                "row 1, column 4: the $8E at column 4 (sent as $0E after the closing quote) "
                "switches the screen to the lower/upper case set and takes no cell, so the "
                "characters after it move one cell left",
                "row 1: the $8E at column 4 (sent as $0E after the closing quote) switches the "
                "screen to the lower/upper case set: every row shows in it, not in the set the art "
                "was drawn in",
                "row 2: row 1's $8E at column 4 (sent as $0E after the closing quote) switches the "
                "screen to the lower/upper case set: this row shows in it, not in the set the art "
                "was drawn in"}));
  EXPECT_EQ(report.failed_rows, 2u);
}

// A type field that holds a $00 (type 6 lists as E, Q, $00) ends its line
// early; BASIC then reads the next line from other bytes, here so that the
// next name's quote is taken as a line number.
TEST(Check, ANameThatBasicReadsFromOtherBytesIsShifted) {
  // The second and fourth names are the ones to be lost. FIRST and THIRD stand before the zero in
  // their own lines, so they still show as drawn.
  Placed placed = place({"FIRST", "SECOND", "THIRD", "FOURTH"});
  constexpr int kFirstDirectorySector = 1;
  // Offset of the low byte of the block count within a 32-byte directory entry.
  constexpr std::size_t kBlocksLow = 30;
  // Gives access to the entry inside placed.image itself, so the assignments below change the disk
  // that is checked.
  const auto entry = [&](std::size_t slot) {
    return directory_entry(placed.image, kFirstDirectorySector, slot);
  };
  // $80 marks the file as closed and the low bits give type 6.
  entry(0)[kEntryTypeOffset] = 0x86;
  // The count decides which bytes BASIC takes for what. A count of 10 is sent with two blanks
  // before the quote: they are read as the link, and the quote with the S after it as the line
  // number, so no quote opens the name.
  entry(1)[kBlocksLow] = 10;
  entry(2)[kEntryTypeOffset] = 0x86;
  // A count of 1 is sent with three blanks: two go as the link, the third and the quote as the
  // line number. The quote is lost here too, one byte later than with a count of 10.
  entry(3)[kBlocksLow] = 1;
  const CheckReport report =
      check_drawn_rows(placed.image, placed.rows, CharacterSet::UpperGraphics);
  // The blame goes to the row with the type field, which itself passes; the row that fails is the
  // one after it.
  EXPECT_EQ(texts(report),
            (std::vector<std::string>{
                "row 2: the name is not on the screen: a $00 in the type field of row 1 ends a "
                "BASIC line early, and BASIC reads the lines after it from other bytes",
                "row 4: the name is not on the screen: a $00 in the type field of row 3 ends a "
                "BASIC line early, and BASIC reads the lines after it from other bytes"}));
  EXPECT_EQ(report.failed_rows, 2u);
}

// After its closing quote a name's bytes act: home, down to its own row,
// right and DEL delete a cell before the opening quote, so the name stands
// a column further left than its line puts it.
TEST(Check, ANameMovedOnItsOwnLineIsShifted) {
  // The quote closes the name at once. Home and down lead to the start of the name's own row,
  // right steps past its first cell, and DEL removes that cell and pulls the rest of the row left.
  // The last two $11 take the cursor two rows down before the padding and the type are printed,
  // which would otherwise write over the name's row.
  const Placed placed = place({"\"{13}{11}{1D}{14}{11}{11}"});
  const CheckReport report =
      check_drawn_rows(placed.image, placed.rows, CharacterSet::UpperGraphics);
  // One message stands for the whole name: when its start has moved, the control codes in it are
  // not listed one by one.
  EXPECT_EQ(texts(report), (std::vector<std::string>{"row 1: the name starts in screen column 6, "
                                                     "not in column 7 where its line puts it"}));
  EXPECT_EQ(report.failed_rows, 1u);
}

// A scratched entry is not listed: the row drawn for it has nothing to show.
TEST(Check, ARowWhoseEntryIsScratchedIsNotListed) {
  Placed placed = place({"HELLO", "WORLD"});
  constexpr int kFirstDirectorySector = 1;
  // Type $00 marks a scratched entry. The name bytes stay in the directory, so the drawn row and
  // the disk still agree there, and the type alone makes the difference.
  directory_entry(placed.image, kFirstDirectorySector, 0)[kEntryTypeOffset] = 0x00;
  const CheckReport report =
      check_drawn_rows(placed.image, placed.rows, CharacterSet::UpperGraphics);
  // WORLD becomes the first file in the listing and still passes as row 2: rows are matched by
  // their entry, not by their place on the screen.
  EXPECT_EQ(texts(report), (std::vector<std::string>{"row 1: its entry is not listed"}));
  EXPECT_EQ(report.failed_rows, 1u);
}

// Types 7 to 15 list ROM bytes after their letters; type 14's are L, $7F
// and $13, a home the editor acts on after the name: the lines after it are
// printed from the listing's first row on, over the earlier rows.
TEST(Check, ATypeFieldThatSendsTheCursorHomeIsNamed) {
  Placed placed = place({"HELLO", "WORLD", "AGAIN"});
  constexpr int kFirstDirectorySector = 1;
  // $80 for a closed file plus type 14.
  directory_entry(placed.image, kFirstDirectorySector, 1)[kEntryTypeOffset] = 0x8E;
  const CheckReport report =
      check_drawn_rows(placed.image, placed.rows, CharacterSet::UpperGraphics);
  // The home comes after WORLD has been printed. The next line starts one row below the header, so
  // AGAIN lands on HELLO and BLOCKS FREE on WORLD; row 3 itself shows as drawn and gets no
  // message.
  EXPECT_EQ(texts(report),
            (std::vector<std::string>{
                "row 1: the name is not on the screen: row 3 writes over it, after row 2's $13 in "
                "the type field sends the cursor home, to the listing's first row",
                "row 2: the name is not on the screen: the BLOCKS FREE line writes over it, after "
                "row 2's $13 in the type field sends the cursor home, to the listing's first "
                "row"}));
  EXPECT_EQ(report.failed_rows, 2u);
  const std::string explained = explain_listing(placed.image, CharacterSet::UpperGraphics).text;
  // The searched text runs on to "entry 3:", so it also proves that entry 2 has no line other than
  // this one. The byte is not in the name, so the line says "after the name" where others give a
  // column.
  EXPECT_NE(explained.find("entry 2: $57 $4F $52 $4C $44 $A0 $A0 $A0 $A0 $A0 $A0 $A0 $A0 $A0 $A0 "
                           "$A0\n"
                           "  after the name: the $13 in the type field sends the cursor home, to "
                           "the listing's first row; the cursor goes to screen row 1, column 1\n"
                           "entry 3:"),
            std::string::npos)
      << explained;
}

// --explain: the bytes of every name, and a line for each byte that is not a
// plain character, with the cursor after what the editor did.
TEST(Explain, SaysWhatTheMachineDoesWithEachByteAndWhereTheCursorGoes) {
  // The byte $1C occurs twice on purpose to be told apart: after a closing quote in the second
  // name, where it acts, and inside the quotes in the fourth, where it shows as a glyph.
  const Placed placed = place({"PLAIN", "AB\"{9E}{C1}{1C}", "X{0D}{93}Y", "{1C}Q"});
  const Explanation explanation = explain_listing(placed.image, CharacterSet::UpperGraphics);
  // Screen positions count from 1, with the header as row 1, so the second name is on row 3 and
  // starts in column 7. A, B and the quote fill columns 7 to 9 and the $9E leaves the cursor at
  // 10; the $C1, sent as $41, takes that cell, so the $1C finds it at 11. That $1C has no "sent
  // as" because its bit 7 was clear already. Plain characters such as the Y after the clear get no
  // line.
  EXPECT_EQ(explanation.text,
            "entry 1: $50 $4C $41 $49 $4E $A0 $A0 $A0 $A0 $A0 $A0 $A0 $A0 $A0 $A0 $A0\n"
            "entry 2: $41 $42 $22 $9E $C1 $1C $A0 $A0 $A0 $A0 $A0 $A0 $A0 $A0 $A0 $A0\n"
            "  column 3: the \" at column 3 closes the name; the drive clears bit 7 of the bytes "
            "after it\n"
            "  column 4: the $9E at column 4 (sent as $1E after the closing quote) sets the colour "
            "to green and takes no cell; green carries into the rows below; the cursor goes to "
            "screen row 3, column 10\n"
            "  column 5: the $C1 at column 5 comes after the closing quote: the drive clears its "
            "bit 7 and sends $41\n"
            "  column 6: the $1C at column 6 sets the colour to red and takes no cell; red carries "
            "into the rows below; the cursor goes to screen row 3, column 11\n"
            "entry 3: $58 $0D $93 $59 $A0 $A0 $A0 $A0 $A0 $A0 $A0 $A0 $A0 $A0 $A0 $A0\n"
            "  column 2: the $0D at column 2 ends the line on the screen; the cursor goes to "
            "screen row 5, column 1\n"
            "  column 3: the $93 at column 3 clears the screen and sends the cursor to its first "
            "row; the cursor goes to screen row 1, column 1\n"
            "entry 4: $1C $51 $A0 $A0 $A0 $A0 $A0 $A0 $A0 $A0 $A0 $A0 $A0 $A0 $A0 $A0\n"
            "  column 1: the $1C at column 1 is a control code inside quotes: the editor shows it "
            "as a reverse glyph\n");
  EXPECT_FALSE(explanation.bad_link);
}

}  // namespace
}  // namespace namequilt::list
