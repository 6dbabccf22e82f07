#include "listing/listing_play.h"

#include <algorithm>
#include <utility>

namespace namequilt::list {
namespace {

const ScreenRow kBlankRow{};

const ScreenRow& row_or_blank(const Screen& screen, std::size_t row) {
  return row < screen.rows.size() ? screen.rows[row] : kBlankRow;
}

// Two cells look the same when they show the same glyph the same way; blanks
// show nothing of their colour.
bool looks_the_same(const ScreenCell& a, const ScreenCell& b) {
  if (a.screen_code != b.screen_code || a.reverse != b.reverse) return false;
  // A reversed blank is a solid block, so its colour still counts.
  return a.colour == b.colour || (a.screen_code == kBlankScreenCode && !a.reverse);
}

bool rows_look_the_same(const ScreenRow& a, const ScreenRow& b) {
  return std::equal(a.begin(), a.end(), b.begin(), looks_the_same);
}

// Makes `shown` the screen, copying only the rows [first, end) that may
// differ (and resizing it to the screen's height).
void show_rows(Screen& shown, const Screen& screen, std::size_t first, std::size_t end) {
  shown.rows.resize(screen.rows.size());
  shown.character_set = screen.character_set;
  end = std::min(end, screen.rows.size());
  for (std::size_t row = first; row < end; ++row) shown.rows[row] = screen.rows[row];
}

}  // namespace

void record_frame(ListingPlay& play, const Screen& screen, int centiseconds, ChangedRows changed) {
  if (play.too_long) return;
  const std::size_t old_height = play.shown.rows.size();
  const std::size_t new_height = screen.rows.size();
  const std::size_t height = std::max(old_height, new_height);
  // The rows that may differ: the changed ones, and those a change of
  // height adds or drops; all of them for the first frame or a new set.
  std::size_t first = std::min(changed.first, height);
  std::size_t end = std::min(changed.end, height);
  if (old_height != new_height) {
    first = std::min(first, std::min(old_height, new_height));
    end = height;
  }
  if (play.frames.empty() || screen.character_set != play.shown.character_set) {
    first = 0;
    end = height;
  }
  if (first >= end) first = end = 0;
  const std::size_t copy_first = first;
  const std::size_t copy_end = end;
  if (!play.frames.empty() && screen.character_set == play.shown.character_set) {
    while (first < end &&
           rows_look_the_same(row_or_blank(play.shown, first), row_or_blank(screen, first))) {
      ++first;
    }
    while (end > first &&
           rows_look_the_same(row_or_blank(play.shown, end - 1), row_or_blank(screen, end - 1))) {
      --end;
    }
    if (first == end) {
      play.frames.back().centiseconds += centiseconds;
      show_rows(play.shown, screen, copy_first, copy_end);  // its height may differ by blank rows
      return;
    }
  }
  play.changed_cells += (end - first) * kScreenColumns;
  if (play.changed_cells > kMaxChangedCells) {
    play.too_long = true;
    return;
  }
  FrameChange frame{static_cast<int>(first), {}, screen.character_set, centiseconds};
  for (std::size_t row = first; row < end; ++row) frame.rows.push_back(row_or_blank(screen, row));
  play.frames.push_back(std::move(frame));
  show_rows(play.shown, screen, copy_first, copy_end);
}

void finish_play(ListingPlay& play, const Screen& final_screen, const ScreenCursor& cursor) {
  record_frame(play, final_screen);
  if (cursor.row < 0 || cursor.column < 0 || cursor.column >= kScreenColumns) return;
  Screen with_cursor = final_screen;
  const auto row = static_cast<std::size_t>(cursor.row);
  if (with_cursor.rows.size() <= row) with_cursor.rows.resize(row + 1);
  ScreenCell& cell = with_cursor.rows[row][static_cast<std::size_t>(cursor.column)];
  // Flipping guarantees a difference from final_screen, so blink frames never merge.
  cell.reverse = !cell.reverse;
  cell.colour = cursor.colour;
  for (int blink = 0; blink < kCursorBlinks; ++blink) {
    record_frame(play, with_cursor, kBlinkCentiseconds);
    record_frame(play, final_screen, kBlinkCentiseconds);
  }
}

}  // namespace namequilt::list
