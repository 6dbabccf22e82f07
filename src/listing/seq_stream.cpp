/*
 * Replays a PETSCII stream through the screen editor, then crops the screen it leaves to the area
 * glyphs reached. The printing loop records each row's extent; the rest sizes the result from
 * those extents and copies the cells row by row.
 */
#include "listing/seq_stream.h"

#include <algorithm>
#include <vector>

#include "c64/petscii.h"
#include "c64/screen_codes.h"
#include "listing/screen_editor.h"

namespace namequilt::list {

EditorFile read_seq(std::span<const std::uint8_t> bytes, std::string_view file_name,
                    CharacterSet set) {
  ScreenEditor editor = whole_listing_editor(set);
  // Per row, the columns up to the last printed glyph; a clear starts over.
  std::vector<int> printed;
  for (const std::uint8_t code : bytes) {
    // Taken before printing, which moves the cursor: a glyph stored at column 4 makes its row 5
    // wide.
    const int row = editor.row, column = editor.column;
    const std::uint64_t stored = editor.glyphs_stored;
    print_petscii(editor, code);
    if (editor.glyphs_stored != stored) {
      const auto at = static_cast<std::size_t>(row);
      // Rows the cursor skipped get width 0 but still count towards the height.
      if (printed.size() <= at) printed.resize(at + 1, 0);
      printed[at] = std::max(printed[at], column + 1);
    } else if (code == kClear) {
      printed.clear();
    }
  }

  EditorScreen screen;
  screen.height = static_cast<int>(printed.size());
  // With no glyphs the size is 0 by 0, and max_element's end iterator is never dereferenced.
  screen.width = printed.empty() ? 0 : *std::max_element(printed.begin(), printed.end());
  const bool lower = editor.screen.character_set == CharacterSet::LowerUpper;
  screen.charset = lower ? EditorCharset::Lower : EditorCharset::Upper;
  screen.charset_name = lower ? "lower" : "upper";
  screen.cells.reserve(static_cast<std::size_t>(screen.width) * printed.size());
  for (std::size_t y = 0; y < printed.size(); ++y) {
    for (int x = 0; x < screen.width; ++x) {
      const ScreenCell cell = y < editor.screen.rows.size()
                                  ? editor.screen.rows[y][static_cast<std::size_t>(x)]
                                  : ScreenCell{};
      // A reversed $01 is kept as $81.
      screen.cells.push_back(
          EditorCell{static_cast<std::uint8_t>(cell.screen_code | (cell.reverse ? kReverseBit : 0)),
                     static_cast<std::uint8_t>(cell.colour)});
    }
  }
  EditorFile file;
  file.file_name = file_name;
  file.screens.push_back(std::move(screen));
  return file;
}

}  // namespace namequilt::list
