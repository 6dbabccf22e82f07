/*
 * Tests how a listing becomes a play, the frames that show it being printed. The list functions
 * and the screen editor call a FrameHook with the screen as lines finish and the screen scrolls.
 * record_frame compares that screen with the one shown last and either appends a FrameChange with
 * the changed rows or lengthens the last frame; finish_play adds the final screen and the cursor's
 * blinks. Frames are differences, so the order of calls on one ListingPlay decides what is stored.
 */
#include "listing/listing_play.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "c64/petscii.h"
#include "golden_rows.h"
#include "listing/screen_editor.h"

namespace namequilt::list {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

std::vector<std::string> texts_of(const std::vector<ScreenRow>& rows) {
  std::vector<std::string> texts;
  for (const ScreenRow& row : rows) texts.push_back(screen_row_text(row));
  return texts;
}

// Blanks the whole row first, so the cells past the text carry the given colour too. The text must
// fit in one row.
ScreenRow row_of(const std::string& text, Colour colour = kTextColour) {
  ScreenRow row;
  row.fill(ScreenCell{kBlankScreenCode, false, colour});
  for (std::size_t i = 0; i < text.size(); ++i) row[i].screen_code = plain_screen_code(text[i]);
  return row;
}

Screen screen_of(const std::vector<std::string>& texts) {
  Screen screen;
  for (const std::string& text : texts) screen.rows.push_back(row_of(text));
  return screen;
}

// Every screen the hook sees, as the rows' text.
struct SeenFrames {
  std::vector<std::vector<std::string>> frames;
  // The hook keeps a pointer to this object, which must stay alive and in place while an editor
  // can call it. Only text is stored, so frames differing just in colour compare equal.
  FrameHook hook() {
    return [this](const Screen& screen, ChangedRows) { frames.push_back(texts_of(screen.rows)); };
  }
};

TEST(FrameHook, SeesTheStartAndEveryFinishedLineOfTheWholeListing) {
  SeenFrames seen;
  const std::vector<BasicLine> lines = {{1, bytes_of("A")}, {2, bytes_of("B\rC")}, {3, {}}};
  const ScreenEditor editor = list_whole_listing(lines, CharacterSet::UpperGraphics, seen.hook());
  // The first return is left out; the last line has none after it.
  const std::vector<std::vector<std::string>> expected = {
      {}, {"1 A"}, {"1 A", "2 B"}, {"1 A", "2 B", "C"}};
  EXPECT_EQ(seen.frames, expected);
  EXPECT_EQ(texts_of(editor.screen.rows), (std::vector<std::string>{"1 A", "2 B", "C", "3"}));
  EXPECT_FALSE(editor.on_frame);  // the editor it returns no longer calls the hook
}

TEST(FrameHook, SeesEachScrollOfTheMachinesScreen) {
  ScreenEditor editor = machine_screen_editor(CharacterSet::UpperGraphics);
  print_petscii(editor, kClear);
  // From row 0, 24 cursor-downs reach the last of the 25 rows. The hook is set afterwards, so this
  // adds no frames.
  for (int row = 0; row < 24; ++row) print_petscii(editor, kCursorDown);
  SeenFrames seen;
  editor.on_frame = seen.hook();
  const auto print = [&editor](const std::string& text) {
    for (const char c : text) print_petscii(editor, static_cast<std::uint8_t>(c));
  };
  print("A");
  EXPECT_EQ(seen.frames.size(), 0u);
  // On the last row a return scrolls (one frame) and then ends the line (one
  // more); a cursor-down scrolls only; a line that wraps scrolls first.
  print("\r");
  ASSERT_EQ(seen.frames.size(), 2u);
  // The scroll took A from row 24 to row 23. Ending the line then changes no text, so both frames
  // read the same.
  EXPECT_EQ(seen.frames[0][23], "A");
  EXPECT_EQ(seen.frames[1], seen.frames[0]);
  print("B\x11");
  ASSERT_EQ(seen.frames.size(), 3u);
  EXPECT_EQ(seen.frames[2][22], "A");
  EXPECT_EQ(seen.frames[2][23], "B");
  print(std::string(39, 'W'));  // from column 1, where the cursor-down left it
  ASSERT_EQ(seen.frames.size(), 4u);
  // The 39 characters fill columns 1 to 39, so the last of them makes the line wrap and scroll.
  // Column 0 stays blank.
  EXPECT_EQ(seen.frames[3][23], " " + std::string(39, 'W'));
  EXPECT_EQ(seen.frames[3][24], "");
}

TEST(FrameHook, SeesTheMachinesScreenAsListStartsAndReadyAtTheEnd) {
  SeenFrames seen;
  const std::vector<BasicLine> lines = {{7, bytes_of("X")}};
  list_machine_screen(lines, CharacterSet::UpperGraphics, seen.hook());
  // As LIST starts, its return before the line, and the two of READY.
  ASSERT_EQ(seen.frames.size(), 4u);
  // LIST stands on row 11 and the cursor starts on row 12, so the return before the line puts 7 X
  // on row 13. The return after it gives frame 2, and the one after READY. on row 14 gives frame
  // 3.
  EXPECT_EQ(seen.frames[0][11], "LIST");
  EXPECT_EQ(seen.frames[0][13], "");
  EXPECT_EQ(seen.frames[2][13], "7 X");
  EXPECT_EQ(seen.frames[3][14], "READY.");
}

TEST(RecordFrame, KeepsTheFirstScreenWholeAndThenOnlyTheRowsThatChange) {
  ListingPlay play;
  record_frame(play, screen_of({"ONE", "", "THREE"}));
  record_frame(play, screen_of({"ONE", "TWO", "THREE", "FOUR", "FIVE"}));
  record_frame(play, screen_of({"ONE", "TWO", "3", "FOUR", "5"}));
  ASSERT_EQ(play.frames.size(), 3u);
  EXPECT_EQ(play.frames[0].first_row, 0);
  EXPECT_EQ(texts_of(play.frames[0].rows), (std::vector<std::string>{"ONE", "", "THREE"}));
  EXPECT_EQ(play.frames[1].first_row, 1);
  // From the first changed row to the last, the unchanged between included.
  EXPECT_EQ(texts_of(play.frames[1].rows),
            (std::vector<std::string>{"TWO", "THREE", "FOUR", "FIVE"}));
  EXPECT_EQ(play.frames[2].first_row, 2);
  EXPECT_EQ(texts_of(play.frames[2].rows), (std::vector<std::string>{"3", "FOUR", "5"}));
  // Counts the cells of whole rows, unchanged ones in between included: 3 rows, then rows 1 to 4,
  // then rows 2 to 4, 10 rows in all.
  EXPECT_EQ(play.changed_cells, (3u + 4u + 3u) * kScreenColumns);
  for (const FrameChange& frame : play.frames) EXPECT_EQ(frame.centiseconds, kFrameCentiseconds);
}

TEST(RecordFrame, AScreenThatLooksTheSameOnlyShowsTheFrameLonger) {
  ListingPlay play;
  record_frame(play, screen_of({"A"}));
  record_frame(play, screen_of({"A"}));
  // Blank rows, whatever their colour, look like no row at all.
  Screen taller = screen_of({"A"});
  taller.rows.push_back(row_of("", Colour::Red));
  record_frame(play, taller, 5);
  ASSERT_EQ(play.frames.size(), 1u);
  EXPECT_EQ(play.frames[0].centiseconds, 2 * kFrameCentiseconds + 5);
  // The shown screen follows the latest one even when no frame is added, so it now has the blank
  // second row.
  EXPECT_EQ(play.shown.rows.size(), 2u);
  // A colour on a glyph does count.
  Screen red = screen_of({"A"});
  red.rows[0][0].colour = Colour::Red;
  record_frame(play, red);
  ASSERT_EQ(play.frames.size(), 2u);
  EXPECT_EQ(play.frames[1].rows[0][0].colour, Colour::Red);
}

TEST(RecordFrame, ShorterScreensBlankTheirOldRowsAndAnotherSetChangesThemAll) {
  ListingPlay play;
  record_frame(play, screen_of({"A", "B", "C"}));
  record_frame(play, screen_of({"A"}));  // the tall screen cleared, one row printed
  ASSERT_EQ(play.frames.size(), 2u);
  // Rows 1 and 2 are missing from the new screen, but the old B and C are still on show there, so
  // the frame carries blank rows to wipe them.
  EXPECT_EQ(play.frames[1].first_row, 1);
  EXPECT_EQ(texts_of(play.frames[1].rows), (std::vector<std::string>{"", ""}));
  Screen lower = screen_of({"A"});
  lower.character_set = CharacterSet::LowerUpper;
  record_frame(play, lower);
  ASSERT_EQ(play.frames.size(), 3u);
  // No cell differs here, but another set changes how glyphs look, so the frame starts at row 0
  // and holds the whole screen.
  EXPECT_EQ(play.frames[2].first_row, 0);
  EXPECT_EQ(texts_of(play.frames[2].rows), std::vector<std::string>{"A"});
  EXPECT_EQ(play.frames[2].character_set, CharacterSet::LowerUpper);
}

TEST(FinishPlay, EndsOnTheFinalScreenAfterTheCursorBlinks) {
  ListingPlay play;
  record_frame(play, screen_of({"READY."}));
  const Screen final_screen = screen_of({"READY.", "X"});
  // The cursor is given as row, column and colour: here the blank cell just after the X.
  finish_play(play, final_screen, {1, 1, Colour::Yellow});
  ASSERT_EQ(play.frames.size(), 2u + 2u * kCursorBlinks);
  EXPECT_EQ(play.frames[1].first_row, 1);
  EXPECT_EQ(play.frames[1].centiseconds, kFrameCentiseconds);
  for (int blink = 0; blink < 2 * kCursorBlinks; ++blink) {
    SCOPED_TRACE(blink);
    const FrameChange& frame = play.frames[2 + static_cast<std::size_t>(blink)];
    EXPECT_EQ(frame.centiseconds, kBlinkCentiseconds);
    EXPECT_EQ(frame.first_row, 1);
    ASSERT_EQ(frame.rows.size(), 1u);
    // Even steps show the cursor and odd steps take it away, so the last frame leaves the final
    // screen without it.
    const bool on = blink % 2 == 0;
    // The cell under the cursor reversed in the cursor's colour, then as it was.
    EXPECT_EQ(frame.rows[0][1].screen_code, kBlankScreenCode);
    EXPECT_EQ(frame.rows[0][1].reverse, on);
    EXPECT_EQ(frame.rows[0][1].colour, on ? Colour::Yellow : kTextColour);
    EXPECT_EQ(screen_row_text(frame.rows[0]), "X");
  }
  EXPECT_EQ(texts_of(play.shown.rows), (std::vector<std::string>{"READY.", "X"}));
}

TEST(FinishPlay, ACursorBelowTheLastRowBlinksOnABlankRow) {
  ListingPlay play;
  finish_play(play, screen_of({"LAST"}), {1, 0, kTextColour});
  ASSERT_EQ(play.frames.size(), 1u + 2u * kCursorBlinks);
  // Frame 0 is the final screen, so the blinks start at frame 1. The frames with the cursor off
  // still carry row 1, now blank, to wipe it away.
  EXPECT_EQ(play.frames[1].first_row, 1);
  EXPECT_TRUE(play.frames[1].rows[0][0].reverse);
  EXPECT_FALSE(play.frames[2].rows[0][0].reverse);
  EXPECT_EQ(play.shown.rows.size(), 1u);  // the final screen, as tall as it was
}

TEST(RecordFrame, StopsKeepingAPlayThatChangesTooMuch) {
  ListingPlay play;
  const Screen full = screen_of(std::vector<std::string>(25, "FULL"));
  const Screen other = screen_of(std::vector<std::string>(25, "OTHER"));
  // All 25 rows differ between the two screens, so each call costs 25 rows of cells. The division
  // rounds down to the number of full changes that fit: with a limit of 3500 cells and 40 columns
  // it would be 3, and a fourth would go over.
  const std::size_t screens = kMaxChangedCells / (25 * kScreenColumns);
  for (std::size_t n = 0; n < screens; ++n) record_frame(play, n % 2 == 0 ? full : other);
  EXPECT_FALSE(play.too_long);
  // Keeps alternating, so that this screen differs from the last one instead of just lengthening
  // its frame. The frame that passes the limit is not added.
  record_frame(play, screens % 2 == 0 ? full : other);
  EXPECT_TRUE(play.too_long);
  EXPECT_EQ(play.frames.size(), screens);
}

// The rows the editor says it changed are all that differ: a play recorded
// from them alone is the play recorded by comparing every row, for names
// that print, wrap, insert, delete, clear, scroll and change colours and sets.
TEST(RecordFrame, TheChangedRowsAloneGiveThePlayThatEveryRowGives) {
  std::mt19937 random(36);
  // The quote matters because it decides what other codes do: outside LIST's quotes a code such as
  // $93 expands to a keyword, inside them it reaches the editor as it is.
  const std::uint8_t codes[] = {'A',  'B',  ' ',  '"',  0x0D, 0x8D, 0x11, 0x91, 0x1D, 0x9D,
                                0x93, 0x13, 0x94, 0x14, 0x12, 0x92, 0x05, 0x1C, 0x0E, 0x8E};
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    std::vector<BasicLine> lines;
    const int count = 1 + static_cast<int>(random() % 60);
    for (int line = 0; line < count; ++line) {
      Bytes text;
      const int length = static_cast<int>(random() % 40);
      for (int i = 0; i < length; ++i) text.push_back(codes[random() % std::size(codes)]);
      lines.push_back({static_cast<std::uint16_t>(line), text});
    }
    for (const bool machine : {false, true}) {
      ListingPlay hinted;
      ListingPlay compared;
      // Both plays are fed by the same call, so they can differ only through the changed rows. The
      // duration is written out just to reach the parameter after it.
      const FrameHook hook = [&](const Screen& screen, ChangedRows changed) {
        record_frame(hinted, screen, kFrameCentiseconds, changed);
        record_frame(compared, screen);
      };
      if (machine) {
        list_machine_screen(lines, CharacterSet::UpperGraphics, hook);
      } else {
        list_whole_listing(lines, CharacterSet::UpperGraphics, hook);
      }
      // Fatal, because the loops below index both plays by the sizes of the first.
      ASSERT_EQ(hinted.frames.size(), compared.frames.size());
      for (std::size_t f = 0; f < hinted.frames.size(); ++f) {
        const FrameChange& a = hinted.frames[f];
        const FrameChange& b = compared.frames[f];
        EXPECT_EQ(a.first_row, b.first_row) << "frame " << f;
        ASSERT_EQ(a.rows.size(), b.rows.size()) << "frame " << f;
        for (std::size_t r = 0; r < a.rows.size(); ++r) {
          for (std::size_t c = 0; c < a.rows[r].size(); ++c) {
            const ScreenCell& x = a.rows[r][c];
            const ScreenCell& y = b.rows[r][c];
            EXPECT_TRUE(x.screen_code == y.screen_code && x.reverse == y.reverse &&
                        x.colour == y.colour)
                << "frame " << f << ", row " << r << ", column " << c;
          }
        }
        EXPECT_EQ(a.centiseconds, b.centiseconds) << "frame " << f;
        EXPECT_EQ(a.character_set, b.character_set) << "frame " << f;
      }
      EXPECT_EQ(texts_of(hinted.shown.rows), texts_of(compared.shown.rows));
    }
  }
}

}  // namespace
}  // namespace namequilt::list
