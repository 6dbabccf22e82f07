#include "listing/screen_editor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "golden_rows.h"

namespace namequilt::list {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// A row as readable text (see screen_row_text); reverse cells are not marked.
std::string row_text(const Screen& screen, std::size_t row) {
  return screen_row_text(screen.rows.at(row));
}

// Which cells of a row are reversed, as 'R' and '.', trailing '.' dropped.
std::string reverse_marks(const Screen& screen, std::size_t row) {
  std::string marks;
  for (const ScreenCell& cell : screen.rows.at(row)) marks += cell.reverse ? 'R' : '.';
  while (!marks.empty() && marks.back() == '.') marks.pop_back();
  return marks;
}

std::vector<std::string> all_rows(const Screen& screen) {
  std::vector<std::string> rows;
  for (std::size_t r = 0; r < screen.rows.size(); ++r) rows.push_back(row_text(screen, r));
  return rows;
}

Screen listed(const std::vector<BasicLine>& lines, CharacterSet set = CharacterSet::UpperGraphics) {
  return list_whole_listing(lines, set).screen;
}

Screen listed_text(const std::string& text) {
  return listed({{10, bytes_of(text)}});
}

// Prints bytes straight through the screen editor, as PRINT would.
ScreenEditor printed(const std::string& text) {
  ScreenEditor editor;
  for (const char c : text) print_petscii(editor, static_cast<std::uint8_t>(c));
  return editor;
}

TEST(PetsciiGlyph, FollowsTheEditorsConversionRules) {
  const struct {
    std::uint8_t code;
    std::uint8_t screen_code;
    bool reverse;
  } cases[] = {
      {0x20, 0x20, false},
      {0x3F, 0x3F, false},
      {0x40, 0x00, false},
      {0x41, 0x01, false},
      {0x5F, 0x1F, false},
      {0x60, 0x40, false},
      {0x7F, 0x5F, false},
      {0xA0, 0x60, false},
      {0xBF, 0x7F, false},
      {0xC0, 0x40, false},
      {0xC1, 0x41, false},
      {0xFE, 0x7E, false},
      {0xFF, 0x5E, false},
      // Control codes as quote mode shows them: the code with bit 7 set.
      {0x00, 0x00, true},
      {0x05, 0x05, true},
      {0x12, 0x12, true},
      {0x13, 0x13, true},
      {0x1F, 0x1F, true},
      {0x80, 0x40, true},
      {0x93, 0x53, true},
      {0x9F, 0x5F, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.code});
    const CellGlyph glyph = petscii_glyph(c.code);
    EXPECT_EQ(glyph.screen_code, c.screen_code);
    EXPECT_EQ(glyph.reverse, c.reverse);
  }
}

TEST(KeywordText, ExpandsTokensAndWrapsPastTheLastKeyword) {
  const struct {
    std::uint8_t token;
    std::string text;
  } cases[] = {
      {0x80, "END"},
      {0x84, "INPUT#"},
      {0x99, "PRINT"},
      {0xA0, "CLOSE"},
      {0xA3, "TAB("},
      {0xAA, "+"},
      {0xC7, "CHR$"},
      {0xCA, "MID$"},
      {0xCB, "GO"},
      // Past GO the search stops on the table's zero end byte, or runs
      // through it into the table again.
      {0xCC, std::string("\0", 1)},
      {0xCD, "FOR"},
      {0xFE, "="},
      // Not keywords.
      {0xFF, "\xFF"},
      {0x41, "A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.token});
    EXPECT_EQ(keyword_text(c.token), bytes_of(c.text));
  }
}

// Every byte printed after a quote: the codes quote_mode_reverses names put
// their reverse glyph in the cell after the quote; no other control code
// does (the returns and DEL act, a printable code is no control code).
TEST(QuoteModeReverses, NamesTheCodesQuoteModeShowsAsReverseGlyphs) {
  int reversed = 0;
  for (int value = 0; value < 256; ++value) {
    const auto code = static_cast<std::uint8_t>(value);
    SCOPED_TRACE(value);
    ScreenEditor editor = printed("AB\"");
    print_petscii(editor, code);
    const ScreenCell& cell = editor.screen.rows.at(0).at(3);
    const bool control = code < 0x20 || (code >= 0x80 && code < 0xA0);
    const bool shown = control && editor.row == 0 && editor.column == 4 && cell.reverse &&
                       CellGlyph{cell.screen_code, true} == petscii_glyph(code);
    EXPECT_EQ(quote_mode_reverses(code), shown);
    reversed += quote_mode_reverses(code) ? 1 : 0;
  }
  EXPECT_EQ(reversed, 64 - 3);
}

TEST(ListLine, PrintsNumberBlankAndTextOneLinePerRow) {
  const Screen screen = listed({{0, bytes_of("HELLO")}, {65535, bytes_of("X")}, {7, {}}});
  EXPECT_EQ(all_rows(screen), (std::vector<std::string>{"0 HELLO", "65535 X", "7"}));
  EXPECT_EQ(screen.character_set, CharacterSet::UpperGraphics);
}

TEST(ListLine, ExpandsKeywordsOnlyOutsideQuotes) {
  // $99 is PRINT outside quotes; inside, the editor shows the control code
  // (light green) as its reverse glyph. $FF is pi either way.
  const Screen screen = listed_text("\x99\"\x99\xC1\"\xC1\xFF");
  EXPECT_EQ(row_text(screen, 0), "10 PRINT\"~~\"ATN~");
  EXPECT_EQ(reverse_marks(screen, 0), ".........R");
  EXPECT_EQ(screen.rows[0][9].screen_code, 0x59);   // reverse of $99 - $40
  EXPECT_EQ(screen.rows[0][10].screen_code, 0x41);  // shifted A
  EXPECT_EQ(screen.rows[0][15].screen_code, 0x5E);  // pi
}

TEST(ScreenEditor, ControlCodesActOutsideQuotesAndShowReversedInside) {
  const Screen screen = listed_text(
      "\"\x1C\x12\x93\"\x1C"
      "A\x12"
      "B\x92"
      "C");
  // LIST expands $92 outside quotes into WAIT before the editor could take
  // it as reverse off.
  EXPECT_EQ(row_text(screen, 0), "10 \"~R~\"ABWAITC");
  EXPECT_EQ(reverse_marks(screen, 0), "....RRR..RRRRRR");
  EXPECT_EQ(screen.rows[0][4].screen_code, 0x1C);
  EXPECT_EQ(screen.rows[0][5].screen_code, 0x12);
  EXPECT_EQ(screen.rows[0][6].screen_code, 0x53);
  EXPECT_EQ(screen.rows[0][8].colour, Colour::Red);
  EXPECT_EQ(screen.rows[0][4].colour, kTextColour);
}

TEST(ScreenEditor, ReturnEndsQuoteAndReverseMode) {
  const Screen screen = listed({{1, bytes_of("\x12\"AB")}, {2, bytes_of("\x1C\x12")}});
  EXPECT_EQ(reverse_marks(screen, 0), "..RRR");
  // A new line: not reversed, and $1C acts as a colour again.
  EXPECT_EQ(row_text(screen, 1), "2");
  EXPECT_EQ(reverse_marks(screen, 1), "");
}

TEST(ScreenEditor, ColourCodesSetTheColourOfWhatFollows) {
  const struct {
    std::uint8_t code;
    Colour colour;
  } cases[] = {
      {0x90, Colour::Black},     {0x05, Colour::White},      {0x1C, Colour::Red},
      {0x9F, Colour::Cyan},      {0x9C, Colour::Purple},     {0x1E, Colour::Green},
      {0x1F, Colour::Blue},      {0x9E, Colour::Yellow},     {0x81, Colour::Orange},
      {0x95, Colour::Brown},     {0x96, Colour::LightRed},   {0x97, Colour::DarkGrey},
      {0x98, Colour::Grey},      {0x99, Colour::LightGreen}, {0x9A, Colour::LightBlue},
      {0x9B, Colour::LightGrey},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.code});
    const ScreenEditor editor = printed(std::string{'A', static_cast<char>(c.code), 'B'});
    EXPECT_EQ(editor.screen.rows[0][0].colour, kTextColour);
    EXPECT_EQ(editor.screen.rows[0][1].colour, c.colour);
    EXPECT_EQ(row_text(editor.screen, 0), "AB");
  }
}

TEST(ScreenEditor, DeleteRemovesTheCharacterBeforeItEvenInsideQuotes) {
  EXPECT_EQ(row_text(listed_text("\"AB\x14"
                                 "C\""),
                     0),
            "10 \"AC\"");
  EXPECT_EQ(row_text(listed_text("AB\x14\x14"
                                 "C"),
                     0),
            "10 C");
  // The rest of the line moves left with it.
  EXPECT_EQ(row_text(printed("ABCD\x9D\x9D\x14").screen, 0), "ACD");
  // Nothing to delete on the first row's first column.
  EXPECT_EQ(row_text(printed("\x14\x14"
                             "A")
                         .screen,
                     0),
            "A");
}

// Bytes printed through the editor, and the rows and line-link bits after.
struct PrintedRowsCase {
  const char* what;
  std::string text;
  std::vector<std::string> rows;
  std::vector<bool> links;
};

TEST(ScreenEditor, DeleteAtColumnZeroBlanksTheLastCellOfTheLineAboveAndPrintsThere) {
  const PrintedRowsCase cases[] = {
      // The character after it extends the line above into a second row.
      {"below a one-row line",
       "AB\r\x14XY",
       {"AB" + std::string(37, ' ') + "X", "Y"},
       {false, true}},
      // A row in use below becomes that second row, and Y is written over it.
      {"above a row in use",
       "AB\rCD\r\x91\x14XY",
       {"AB" + std::string(37, ' ') + "X", "YD"},
       {false, true}},
      // The last column of a two-row line is on its second row; past it the
      // next row begins a line of its own.
      {"below a two-row line",
       std::string(41, 'A') + "\r\x14ZQ",
       {std::string(40, 'A'), "A" + std::string(38, ' ') + "Z", "Q"},
       {false, true, false}},
      // It blanks the cell even when it holds a character.
      {"after a full two-row line",
       std::string(80, 'A') + "\x14",
       {std::string(40, 'A'), std::string(39, 'A')},
       {false, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ScreenEditor editor = printed(c.text);
    EXPECT_EQ(all_rows(editor.screen), c.rows);
    EXPECT_EQ(editor.line_links, c.links);
  }
}

TEST(ScreenEditor, PendingInsertsComeBeforeDeleteAndQuoteModeBeforeInsert) {
  const struct {
    const char* what;
    std::string text;
    std::string row;
    std::string marks;
  } cases[] = {
      // $E745 before $E74C: with an insert pending, DEL shows as a reverse T.
      {"delete while an insert is pending", "AB\x9D\x94\x14", "ATB", ".R"},
      // $E7EA before $E7EE: in quotes, $94 shows as a reverse T.
      {"insert in quotes", "\"A\x94", "\"A~", "..R"},
      // $E7EE before $E829: outside quotes a second $94 opens a second blank.
      {"insert while an insert is pending", "AB\x9D\x94\x94X", "AX B", ""},
      // Other shifted control codes show as glyphs while inserts are pending.
      {"cursor up while an insert is pending", "AB\x9D\x94\x91", "A~B", ".R"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Screen screen = printed(c.text).screen;
    EXPECT_EQ(row_text(screen, 0), c.row);
    EXPECT_EQ(reverse_marks(screen, 0), c.marks);
  }
}

TEST(ScreenEditor, InsertOnTheLastCellOfALineExtendsItFirst) {
  // The last cell is blank but the cursor is on it: the line grows by a row.
  ScreenEditor editor = printed(std::string(39, 'A') + "\x94");
  EXPECT_EQ(editor.line_links, (std::vector<bool>{false, true}));
  EXPECT_EQ(editor.insert_count, 1);
  // A full two-row line takes no insert.
  editor = printed(std::string(79, 'A') + "B\x9D\x94");
  EXPECT_EQ(editor.insert_count, 0);
  EXPECT_EQ(row_text(editor.screen, 1), std::string(39, 'A') + "B");
}

TEST(ScreenEditor, CursorCodesMoveWhereTheNextCharacterGoes) {
  const struct {
    const char* what;
    std::string text;
    std::vector<std::string> rows;
  } cases[] = {
      {"up overwrites the row above", "ABC\rDEF\x91X", {"ABCX", "DEF"}},
      {"up stops at the top",
       "\x91\x91"
       "A",
       {"A"}},
      {"down keeps the column",
       "AB\x11"
       "C",
       {"AB", "  C"}},
      {"right skips a cell",
       "A\x1D"
       "B",
       {"A B"}},
      {"left steps back",
       "AB\x9D"
       "C",
       {"AC"}},
      {"home", "ABC\rDEF\x13X", {"XBC", "DEF"}},
      {"clear empties the screen", "ABC\rDEF\x93X", {"X"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(all_rows(printed(c.text).screen), c.rows);
  }
}

TEST(ScreenEditor, CursorLeftAtTheLeftEdgeWrapsToColumn39) {
  ScreenEditor editor = printed("A\rB");
  print_petscii(editor, 0x9D);
  print_petscii(editor, 0x9D);
  EXPECT_EQ(editor.row, 0);
  EXPECT_EQ(editor.column, 39);
}

TEST(ScreenEditor, CharacterSetSwitchesOutsideQuotesOnly) {
  EXPECT_EQ(printed("A\x0E").screen.character_set, CharacterSet::LowerUpper);
  EXPECT_EQ(printed("\x0E\x8E").screen.character_set, CharacterSet::UpperGraphics);
  EXPECT_EQ(printed("\"\x0E").screen.character_set, CharacterSet::UpperGraphics);
  EXPECT_EQ(listed({{1, bytes_of("\x0E")}}).character_set, CharacterSet::LowerUpper);
  // In a listing $8E outside quotes is the keyword RETURN, not a switch.
  const Screen screen = listed({{1, bytes_of("\x8E")}}, CharacterSet::LowerUpper);
  EXPECT_EQ(screen.character_set, CharacterSet::LowerUpper);
  EXPECT_EQ(row_text(screen, 0), "1 RETURN");
}

TEST(ScreenEditor, LongLinesWrapAtColumn40IntoTwoRowLogicalLines) {
  const struct {
    const char* what;
    std::vector<BasicLine> lines;
    std::vector<std::string> rows;
  } cases[] = {
      {"wraps onto the next row",
       {{1, bytes_of(std::string(40, 'B'))}, {2, bytes_of("C")}},
       {"1 " + std::string(38, 'B'), "BB", "2 C"}},
      // Exactly 40 characters already begin the second row, so the return
      // leaves it blank, as on the machine.
      {"forty characters and a return leave a blank row",
       {{1, bytes_of(std::string(38, 'B'))}, {2, bytes_of("C")}},
       {"1 " + std::string(38, 'B'), "", "2 C"}},
      // Past the second row a new logical line begins; the return ends only that one.
      {"third row begins a logical line of its own",
       {{1, bytes_of(std::string(80, 'B'))}, {2, bytes_of("C")}},
       {"1 " + std::string(38, 'B'), std::string(40, 'B'), "BB", "2 C"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(all_rows(listed(c.lines)), c.rows);
  }
}

TEST(ScreenEditor, DeleteAtTheStartOfASecondRowJoinsTheRows) {
  ScreenEditor editor = printed(std::string(41, 'A') +
                                "\x9D\x14"
                                "B");
  EXPECT_EQ(row_text(editor.screen, 0), std::string(39, 'A') + "B");
  EXPECT_EQ(row_text(editor.screen, 1), "");
}

TEST(ScreenEditor, InsertOpensABlankAndShowsControlCodesUntilFilled) {
  EXPECT_EQ(row_text(printed("AC\x9D\x94"
                             "B")
                         .screen,
                     0),
            "ABC");
  // The opened place takes a control code as a reverse glyph: red is a
  // reverse pound sign.
  const ScreenEditor editor = printed("AC\x9D\x94\x1C");
  EXPECT_EQ(row_text(editor.screen, 0), "A~C");
  EXPECT_EQ(editor.screen.rows[0][1].screen_code, 0x1C);
  EXPECT_EQ(reverse_marks(editor.screen, 0), ".R");
  EXPECT_EQ(editor.colour, kTextColour);
}

TEST(ListLine, HeaderIsReversedAfterItsLineNumber) {
  // $12, quote, "DISK", 12 shifted blanks, quote, blank, ID: the 24 cells after
  // the $12 are reversed; the shifted blanks show as screen code $60.
  Bytes header = bytes_of("\x12\"DISK");
  header.insert(header.end(), 12, 0xA0);
  const Bytes id = bytes_of("\" NQ 2A");
  header.insert(header.end(), id.begin(), id.end());
  const Screen screen = listed({{0, header}});
  EXPECT_EQ(reverse_marks(screen, 0), ".." + std::string(24, 'R'));
  EXPECT_EQ(row_text(screen, 0), "0 \"DISK~~~~~~~~~~~~\" NQ 2A");
  EXPECT_EQ(screen.rows[0][7].screen_code, 0x60);
}

TEST(ScreenEditor, QuoteInANameLetsLaterControlCodesAct) {
  // A name holding a quote closes quote mode early: the home code after it
  // moves the cursor, and the rest of the name lands on the header row.
  const Screen screen = listed({{0, bytes_of("HEADER")}, {1, bytes_of("\"A\"\x13Z")}});
  EXPECT_EQ(row_text(screen, 0), "Z HEADER");
  EXPECT_EQ(row_text(screen, 1), "1 \"A\"");
}

TEST(ListProgram, TokenCcEndsTheListingWithASyntaxError) {
  ScreenEditor editor = whole_listing_editor(CharacterSet::UpperGraphics);
  const std::vector<BasicLine> lines = {{10, bytes_of("A\xCC"
                                                      "B")},
                                        {20, bytes_of("C")}};
  EXPECT_EQ(list_program(editor, lines, FirstReturn::LeftOut), ListEnd::SyntaxError);
  // The end marker $00 prints nothing; nothing after the token is listed.
  EXPECT_EQ(all_rows(editor.screen), (std::vector<std::string>{"10 A", "?SYNTAX  ERROR"}));
  // Inside LIST's quotes $CC is a character.
  EXPECT_EQ(all_rows(listed({{10, bytes_of("\"\xCC")}, {20, {}}})),
            (std::vector<std::string>{"10 \"~", "20"}));
}

TEST(ListProgram, TheEndMarkerBeforeTheErrorShowsInTheEditorsQuoteMode) {
  // LIST's quote flag is off at the $CC but the editor's is on: $8D inside
  // LIST's quotes ended the editor's quote mode, so the next quote turned it
  // on again. The $00 then shows as a reverse @.
  const Screen screen = listed({{10, bytes_of("\"\x8D\"\xCC")}});
  EXPECT_EQ(all_rows(screen), (std::vector<std::string>{"10 \"", "\"@", "?SYNTAX  ERROR"}));
  EXPECT_EQ(reverse_marks(screen, 1), ".R");
}

TEST(ListProgram, PrintsAReturnBeforeEveryLineUnlessTheFirstIsLeftOut) {
  ScreenEditor editor = whole_listing_editor(CharacterSet::UpperGraphics);
  const std::vector<BasicLine> lines = {{1, bytes_of("A")}, {2, bytes_of("B")}};
  EXPECT_EQ(list_program(editor, lines, FirstReturn::Printed), ListEnd::AfterLastLine);
  EXPECT_EQ(all_rows(editor.screen), (std::vector<std::string>{"", "1 A", "2 B"}));
  EXPECT_EQ(all_rows(listed(lines)), (std::vector<std::string>{"1 A", "2 B"}));
}

TEST(ScreenEditor, PendingInsertsEndQuoteModeAfterEveryCode) {
  // Two opened blanks: the quote fills the first and leaves one pending, so
  // quote mode ends again and red acts on the B.
  ScreenEditor editor = printed(
      "\x94\x94\"A\x1C"
      "B");
  EXPECT_EQ(row_text(editor.screen, 0), "\"AB");
  EXPECT_FALSE(editor.quote_mode);
  EXPECT_EQ(editor.screen.rows[0][2].colour, Colour::Red);
  // One opened blank: the quote fills it, quote mode holds and red shows as
  // a reverse pound sign.
  editor = printed("\x94\"\x1C");
  EXPECT_TRUE(editor.quote_mode);
  EXPECT_EQ(editor.screen.rows[0][1].screen_code, 0x1C);
  EXPECT_EQ(editor.colour, kTextColour);
}

// The machine's screen, cleared ($93), and `text` printed from its top row.
ScreenEditor on_machine(const std::string& text) {
  ScreenEditor editor = machine_screen_editor(CharacterSet::UpperGraphics);
  print_petscii(editor, 0x93);
  for (const char c : text) print_petscii(editor, static_cast<std::uint8_t>(c));
  return editor;
}

std::string returns(int count) {
  return std::string(static_cast<std::size_t>(count), '\r');
}

std::vector<int> linked_rows(const ScreenEditor& editor) {
  std::vector<int> rows;
  for (std::size_t r = 0; r < editor.line_links.size(); ++r) {
    if (editor.line_links[r]) rows.push_back(static_cast<int>(r));
  }
  return rows;
}

// Back up into a row and run past its end: the row below becomes the line's
// second row as it stands ($E6CD..$E6F4), on the tall screen and on the
// machine's alike. Nothing moves down; the cells written take the current
// colour and the rest keep theirs. When the row below starts a two-row line,
// the row after it is a logical line of its own from then on, so 40
// characters printed on it make it wrap in turn.
TEST(ScreenEditor, ALineWrappingOntoARowInUseWritesOverIt) {
  const PrintedRowsCase cases[] = {
      {"onto a one-row line",
       "A\rBBBB\rD\x91\x91" + std::string(41, 'C'),
       {"A" + std::string(39, 'C'), "CCBB", "D"},
       {false, true, false}},
      {"onto the first row of a two-row line",
       "A\r" + std::string(41, 'B') + "\rD\x91\x91\x91" + std::string(41, 'C') + "\r" +
           std::string(41, 'E'),
       {"A" + std::string(39, 'C'), "CC" + std::string(38, 'B'), std::string(40, 'E'), "E"},
       {false, true, false, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScreenEditor editor = printed(c.text);
    EXPECT_EQ(all_rows(editor.screen), c.rows);
    EXPECT_EQ(editor.line_links, c.links);
    // The same on the machine's screen, printed from its top row.
    editor = on_machine(c.text);
    std::vector<std::string> rows = c.rows;
    std::vector<bool> links = c.links;
    rows.resize(25);
    links.resize(25);
    EXPECT_EQ(all_rows(editor.screen), rows);
    EXPECT_EQ(editor.line_links, links);
  }
  // Green over a light blue row: the two cells written are green.
  const ScreenEditor editor = printed("A\rBBBB\x91\x1E" + std::string(38, 'C'));
  EXPECT_EQ(row_text(editor.screen, 1), "CCBB");
  EXPECT_EQ(editor.screen.rows[1][1].colour, Colour::Green);
  EXPECT_EQ(editor.screen.rows[1][2].colour, kTextColour);
  EXPECT_EQ(editor.screen.rows[1][39].colour, kTextColour);
}

TEST(MachineScreen, StartsWithTheCursorBelowTheListRow) {
  const ScreenEditor editor = machine_screen_editor(CharacterSet::LowerUpper);
  EXPECT_EQ(editor.screen.rows.size(), 25u);
  EXPECT_EQ(editor.line_links.size(), 25u);
  EXPECT_EQ(linked_rows(editor), std::vector<int>{});
  EXPECT_EQ(editor.row, 12);
  EXPECT_EQ(editor.column, 0);
  EXPECT_FALSE(editor.quote_mode);
  EXPECT_EQ(editor.screen.character_set, CharacterSet::LowerUpper);
  EXPECT_EQ(row_text(editor.screen, 11), "LIST");
}

TEST(MachineScreen, ClearKeepsTwentyFiveBlankRows) {
  const ScreenEditor editor = on_machine("");
  EXPECT_EQ(all_rows(editor.screen), std::vector<std::string>(25, ""));
  EXPECT_EQ(linked_rows(editor), std::vector<int>{});
  EXPECT_EQ(editor.row, 0);
}

TEST(MachineScreen, AReturnOnTheLastRowScrollsRowsAndLinkBitsUpTogether) {
  // A two-row line on rows 5 and 6, BOTTOM on the last row, then a return.
  const ScreenEditor editor =
      on_machine("TOP" + returns(5) + std::string(41, 'B') + returns(18) + "BOTTOM\r");
  EXPECT_EQ(editor.screen.rows.size(), 25u);
  EXPECT_EQ(row_text(editor.screen, 0), "");
  EXPECT_EQ(row_text(editor.screen, 4), std::string(40, 'B'));
  EXPECT_EQ(row_text(editor.screen, 5), "B");
  EXPECT_EQ(linked_rows(editor), std::vector<int>{5});
  EXPECT_EQ(row_text(editor.screen, 23), "BOTTOM");
  EXPECT_EQ(row_text(editor.screen, 24), "");
  EXPECT_EQ(editor.row, 24);
}

TEST(MachineScreen, WhenTheTopRowWouldBeASecondHalfTheScreenScrollsAgain) {
  // A two-row line on rows 0 and 1: the return on the last row scrolls its
  // first row off, and then its second; the cursor ends a row higher.
  const ScreenEditor editor = on_machine(std::string(41, 'T') + returns(23) + "Z\r");
  EXPECT_EQ(row_text(editor.screen, 0), "");
  EXPECT_EQ(row_text(editor.screen, 22), "Z");
  EXPECT_EQ(row_text(editor.screen, 23), "");
  EXPECT_EQ(linked_rows(editor), std::vector<int>{});
  EXPECT_EQ(editor.row, 23);
  EXPECT_EQ(editor.column, 0);
}

TEST(MachineScreen, ALineWrappingOnTheLastRowScrollsFirstThenJoinsTheNewRow) {
  ScreenEditor editor = on_machine("TOP" + returns(24) + std::string(41, 'W'));
  EXPECT_EQ(row_text(editor.screen, 0), "");
  EXPECT_EQ(row_text(editor.screen, 23), std::string(40, 'W'));
  EXPECT_EQ(row_text(editor.screen, 24), "W");
  EXPECT_EQ(linked_rows(editor), std::vector<int>{24});
  EXPECT_EQ(editor.row, 24);
  EXPECT_EQ(editor.column, 1);
  // The return after it leaves the joined line and scrolls again.
  print_petscii(editor, '\r');
  EXPECT_EQ(row_text(editor.screen, 22), std::string(40, 'W'));
  EXPECT_EQ(linked_rows(editor), std::vector<int>{23});
  EXPECT_EQ(editor.row, 24);

  // Under a two-row line on the top rows the wrap scrolls twice, and the
  // line goes on in the row below it.
  editor = on_machine(std::string(41, 'T') + returns(23) + std::string(41, 'W'));
  EXPECT_EQ(row_text(editor.screen, 22), std::string(40, 'W'));
  EXPECT_EQ(row_text(editor.screen, 23), "W");
  EXPECT_EQ(row_text(editor.screen, 24), "");
  EXPECT_EQ(linked_rows(editor), std::vector<int>{23});
  EXPECT_EQ(editor.row, 23);
}

TEST(MachineScreen, AnInsertNeedingANewRowOnTheLastRowScrolls) {
  // The cursor on the last cell of the last row: the insert scrolls, joins
  // the new last row to the line and opens its blank there.
  ScreenEditor editor = on_machine("TOP" + returns(24) + std::string(39, 'I') + "\x94");
  EXPECT_EQ(row_text(editor.screen, 0), "");
  EXPECT_EQ(row_text(editor.screen, 23), std::string(39, 'I'));
  EXPECT_EQ(linked_rows(editor), std::vector<int>{24});
  EXPECT_EQ(editor.row, 23);
  EXPECT_EQ(editor.column, 39);
  EXPECT_EQ(editor.insert_count, 1);
  print_petscii(editor, 'X');
  EXPECT_EQ(row_text(editor.screen, 23), std::string(39, 'I') + "X");

  // After the extra scroll the joined rows are the two blank rows below the
  // line: the KERNAL joins the last row to the one above it, and the
  // following characters go there.
  editor = on_machine(std::string(41, 'T') + returns(23) + std::string(39, 'I') + "\x94X");
  EXPECT_EQ(row_text(editor.screen, 22), std::string(39, 'I'));
  EXPECT_EQ(row_text(editor.screen, 23), std::string(39, ' ') + "X");
  EXPECT_EQ(linked_rows(editor), std::vector<int>{24});
}

TEST(MachineScreen, CursorUpHomeAndDeleteStopAtTheTopRow) {
  ScreenEditor editor = on_machine("AB\rCD\x91\x91\x91X");
  EXPECT_EQ(row_text(editor.screen, 0), "ABX");
  EXPECT_EQ(row_text(editor.screen, 1), "CD");
  editor = on_machine("AB\rCD\x13\x14\x14Z");
  EXPECT_EQ(row_text(editor.screen, 0), "ZB");
  EXPECT_EQ(row_text(editor.screen, 1), "CD");
}

}  // namespace
}  // namespace namequilt::list
