// The listing as it plays on the machine, for namequilt-list --gif: the
// screen editor's frames while LIST prints, then the cursor blinking on the
// final screen. Kept as the rows that change from one frame to the next, so
// that a long listing holds little more than its final screen.
#pragma once

#include <cstddef>
#include <vector>

#include "c64/screen.h"
#include "listing/screen_editor.h"

namespace namequilt::list {

// The pace, in the hundredths of a second that GIF delays count. A PAL
// machine takes about 10 ms to print a directory line (the number converted
// by BASIC's number printer, some 27 characters through CHROUT) and about
// 28 ms to scroll (24 rows of characters and colours moved, 27 cycles a cell
// at 0.985 MHz); each frame therefore shows for 2/100 s, the shortest delay
// that viewers keep (they slow 0 and 1 down to 10), so that a line that
// scrolls, two frames, takes 4/100 s.
inline constexpr int kFrameCentiseconds = 2;
// The KERNAL's interrupt runs at 60 Hz on PAL too (CIA timer $4025), and the
// cursor changes every 20 of its jiffies ($EA3C): on and off for a third of a
// second each.
inline constexpr int kBlinkCentiseconds = 33;
inline constexpr int kCursorBlinks = 4;

// A play that changes more cells than this, some thousand whole screens
// (a full disk that scrolls on the machine's screen changes about 150), is
// not kept: it could only come from a hostile image.
inline constexpr std::size_t kMaxChangedCells = 1'000'000;

// One frame: the rows that differ from the frame before it, from
// `first_row` on (rows beyond a screen's last are blank), and how long it
// shows. The first frame holds its whole screen.
struct FrameChange {
  int first_row = 0;
  std::vector<ScreenRow> rows;
  CharacterSet character_set = CharacterSet::UpperGraphics;
  int centiseconds = kFrameCentiseconds;
};

struct ListingPlay {
  std::vector<FrameChange> frames;
  Screen shown;  // the screen as the frames so far leave it
  std::size_t changed_cells = 0;
  bool too_long = false;  // more than kMaxChangedCells: no further frame is kept
};

// Adds the screen as the next frame. A screen that looks as the last frame
// does only makes that frame show longer. Only the `changed` rows (and those
// a change of height adds or drops) are looked at and kept: the others are
// as the last frame left them, so recording costs what changed, however tall
// the screen is. Once the play is too long, nothing is looked at.
void record_frame(ListingPlay& play, const Screen& screen, int centiseconds = kFrameCentiseconds,
                  ChangedRows changed = {});

// Ends the play on `final_screen` (the whole listing's last line has no
// return after it), then the cursor blinks on it, kCursorBlinks times; the
// last frame is the final screen without the cursor.
void finish_play(ListingPlay& play, const Screen& final_screen, const ScreenCursor& cursor);

}  // namespace namequilt::list
