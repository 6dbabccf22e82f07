/*
 * Takes a rectangle out of one screen of an `EditorFile` and lays it out as rows of 16 screen
 * codes, which a second step converts to PETSCII. Selection settles the frame, then the area, then
 * the cells, and each stage relies on the bounds the one before it checked. The resulting
 * `EditorArt` remembers its frame and area, so that a failure in the later conversion can still
 * name the cell in the editor's coordinates. Refusals go through `fail_editor_file` and do not
 * return.
 */
#include "art/editor_screens.h"

#include <cstdarg>
#include <cstdio>
#include <set>

#include "art/code_rules.h"
#include "base/messages.h"

namespace namequilt {
namespace {

constexpr std::uint8_t kReverseBit = 0x80;
// Screen codes whose glyph is empty in both of the C64's sets: their colour
// shows nothing, so it is not a colour the name drops.
constexpr std::uint8_t kShiftedBlankScreencode = 0x60;
// A signed copy of the row length, for comparing with the `int` coordinates of screens and areas.
constexpr int kNameWidth = static_cast<int>(kRowLength);

bool is_blank_glyph(std::uint8_t code) {
  return code == kBlankScreencode || code == kShiftedBlankScreencode;
}

std::string area_text(const EditorArea& area) {
  char text[64];
  std::snprintf(text, sizeof text, "%d,%d,%d,%d", area.x, area.y, area.width, area.height);
  return text;
}

// The result refers into `file`, which must outlive its use.
const EditorScreen& chosen_screen(const EditorFile& file, int frame) {
  const std::size_t count = file.screens.size();
  // `frame < 1` has to be tested first: a negative number cast to `std::size_t` would become huge,
  // and 0 would index before the first screen.
  if (frame < 1 || static_cast<std::size_t>(frame) > count) {
    fail_editor_file(file.file_name, "there is no frame %d: the file holds %zu frame%s", frame,
                     count, count == 1 ? "" : "s");
  }
  return file.screens[static_cast<std::size_t>(frame) - 1];
}

EditorArea chosen_area(const EditorFile& file, const EditorScreen& screen,
                       const EditorSelection& selection) {
  // Only the width is limited here; a whole screen of any height is accepted.
  if (!selection.area) {
    if (screen.width > kNameWidth) {
      fail_editor_file(file.file_name,
                       "frame %d is %d cells wide, a name only 16: pick the cells with --area "
                       "X,Y,W,H",
                       selection.frame, screen.width);
    }
    return EditorArea{0, 0, screen.width, screen.height};
  }
  const EditorArea& area = *selection.area;
  if (area.x < 0 || area.y < 0 || area.width < 1 || area.height < 1) {
    fail_editor_file(file.file_name, "area %s is not a rectangle of cells",
                     area_text(area).c_str());
  }
  // `select_editor_art` writes cell x of row y at `y * kRowLength + x`, so a wider area would
  // spill into the next row.
  if (area.width > kNameWidth) {
    fail_editor_file(file.file_name, "area %s is %d cells wide, a name only 16",
                     area_text(area).c_str(), area.width);
  }
  // Sums in 64 bits: an area's numbers may be anything an int holds.
  if (std::int64_t{area.x} + area.width > screen.width ||
      std::int64_t{area.y} + area.height > screen.height) {
    fail_editor_file(file.file_name, "area %s does not fit in frame %d, which is %dx%d",
                     area_text(area).c_str(), selection.frame, screen.width, screen.height);
  }
  return area;
}

// Refuses the first cell out of range that the area takes.
void check_cells_in_range(const EditorFile& file, const EditorScreen& screen, int frame,
                          const EditorArea& area) {
  // The right and bottom edges are exclusive: an area with x 2 and width 3 takes columns 2, 3 and
  // 4. Entries outside the area are skipped, and the first one inside ends the run.
  for (const OutOfRangeCell& cell : screen.out_of_range) {
    if (cell.x < area.x || cell.y < area.y ||
        std::int64_t{cell.x} >= std::int64_t{area.x} + area.width ||
        std::int64_t{cell.y} >= std::int64_t{area.y} + area.height) {
      continue;
    }
    const std::string where = editor_cell_text(frame, cell.x, cell.y);
    // With a place of "line:column" the message starts "file:line:column", otherwise with the file
    // name alone.
    const std::string file_place =
        cell.place.empty() ? file.file_name : file.file_name + ":" + cell.place;
    if (cell.is_code) {
      fail_editor_file(file_place,
                       "%s: code %s of the font \"%s\" is not a C64 screen code: only codes "
                       "0-255 are",
                       where.c_str(), cell.text.c_str(), screen.charset_name.c_str());
    }
    fail_editor_file(file_place, "%s: %s", where.c_str(), cell.text.c_str());
  }
}

}  // namespace

void fail_editor_file(std::string_view file_name, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  const std::string what = format_text(format, args);
  va_end(args);
  // A `string_view` need not end in a zero byte, so its length is passed along with the pointer.
  quit_with_format("%.*s: %s\n", static_cast<int>(file_name.size()), file_name.data(),
                   what.c_str());
}

std::string editor_cell_text(int frame, int x, int y) {
  char text[64];
  std::snprintf(text, sizeof text, "frame %d, x %d, y %d", frame, x, y);
  return text;
}

EditorArt select_editor_art(const EditorFile& file, const EditorSelection& selection) {
  const EditorScreen& screen = chosen_screen(file, selection.frame);
  // Checked before the area, so a screen of another machine is refused for its character set
  // whatever cells were asked for.
  if (screen.charset == EditorCharset::OtherMachine) {
    fail_editor_file(file.file_name,
                     "frame %d is drawn in the %s character set \"%s\", which a C64 directory "
                     "cannot show",
                     selection.frame, screen.machine.c_str(), screen.charset_name.c_str());
  }
  const EditorArea area = chosen_area(file, screen, selection);
  // Must come before the copy below: the reader left blanks in place of out-of-range cells, and
  // those would otherwise pass as real ones.
  check_cells_in_range(file, screen, selection.frame, area);

  EditorArt art;
  art.frame = selection.frame;
  art.area = area;
  art.charset = screen.charset;
  // Starting from blanks gives the padding: the loop writes only the first `area.width` codes of
  // each row of 16.
  art.screen_codes.assign(static_cast<std::size_t>(area.height) * kRowLength, kBlankScreencode);
  std::set<std::uint8_t> colours;
  for (int y = 0; y < area.height; ++y) {
    for (int x = 0; x < area.width; ++x) {
      // The screen is stored at its own width, not at 16 a row. On a screen 40 wide, with the area
      // at 5,2, the cell x 3, y 1 is at (2 + 1) * 40 + (5 + 3) = 128.
      const std::size_t cell_index =
          static_cast<std::size_t>(area.y + y) * static_cast<std::size_t>(screen.width) +
          static_cast<std::size_t>(area.x + x);
      const EditorCell& cell = screen.cells[cell_index];
      std::uint8_t code = cell.code;
      if (code & kReverseBit) {
        if (selection.reverse == ReverseCells::Refuse) {
          fail_editor_file(file.file_name,
                           "%s: reverse cell (screen code $%02x) cannot stand in a name; "
                           "--reverse=plain takes it as its plain character",
                           editor_cell_text(selection.frame, area.x + x, area.y + y).c_str(), code);
        }
        // Clearing the top bit gives the plain form, for example $81 becomes $01.
        code = static_cast<std::uint8_t>(code & ~kReverseBit);
      }
      // Looks at the code as stored, before the reverse bit was cleared: $A0 is a reversed blank,
      // a solid block whose colour shows, though it ends up as $20 in the name. In a custom font
      // even the blank codes may have a drawn glyph, so there each cell's colour counts.
      if (screen.charset == EditorCharset::Custom || !is_blank_glyph(cell.code)) {
        colours.insert(cell.colour);
      }
      art.screen_codes[static_cast<std::size_t>(y) * kRowLength + static_cast<std::size_t>(x)] =
          code;
    }
  }
  art.colours_dropped = colours.size() > 1;

  art.notices = file.notices;
  if (screen.charset == EditorCharset::Custom) {
    art.notices.push_back(file.file_name + ": frame " + std::to_string(selection.frame) +
                          " uses the font \"" + screen.charset_name +
                          "\", not one of the C64's own: its codes are kept, but a C64 shows "
                          "them in its own glyphs\n");
  }
  if (art.colours_dropped) {
    art.notices.push_back(file.file_name +
                          ": the selected cells use more than one colour; a name shows none, "
                          "so the colours are dropped\n");
  }
  return art;
}

// Undoes the layout of 16 a row. With an area at 5,2 that is 3 wide, index 17 is row 1, column 1
// and so cell 6,3, while index 19 is column 3, which is padding and gives nothing.
std::optional<CellPosition> editor_cell_position(const EditorArt& art, std::size_t index) {
  const int row = static_cast<int>(index / kRowLength);
  const int column = static_cast<int>(index % kRowLength);
  if (index >= art.screen_codes.size() || column >= art.area.width) return std::nullopt;
  return CellPosition{art.area.x + column, art.area.y + row};
}

// Converts byte for byte, so the result keeps the rows of 16 and an index means the same cell in
// both buffers.
ArtBuffer editor_art_to_petscii(const EditorArt& art, std::string_view file_name) {
  ArtBuffer petscii(art.screen_codes.size());
  for (std::size_t i = 0; i < art.screen_codes.size(); ++i) {
    const auto code = screencode_to_petscii(art.screen_codes[i]);
    if (!code) {
      // Only a selected cell can get here: the padding is a blank.
      const CellPosition cell = editor_cell_position(art, i).value_or(CellPosition{});
      fail_editor_file(file_name, "%s: screen code $%02x has no PETSCII code a name can hold",
                       editor_cell_text(art.frame, cell.x, cell.y).c_str(), art.screen_codes[i]);
    }
    petscii[i] = *code;
  }
  return petscii;
}

// Signs, spaces and empty numbers are refused because only digits and the three commas are
// accepted. Whether the area fits a screen is left to `chosen_area`.
std::optional<EditorArea> parse_editor_area(std::string_view text) {
  int values[4] = {};
  std::size_t pos = 0;
  for (int n = 0; n < 4; ++n) {
    if (n > 0) {
      if (pos >= text.size() || text[pos] != ',') return std::nullopt;
      ++pos;
    }
    const std::size_t start = pos;
    std::int64_t value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      value = value * 10 + (text[pos] - '0');
      // Checked after each digit, so `value` stays far below the 64-bit limit however long the
      // number is, and the cast to `int` below is exact.
      if (value > 0x7FFFFFFF) return std::nullopt;
      ++pos;
    }
    if (pos == start) return std::nullopt;
    values[n] = static_cast<int>(value);
  }
  // Text left over after the fourth number, as in "0,0,16,2,", refuses the whole.
  if (pos != text.size() || values[2] < 1 || values[3] < 1) return std::nullopt;
  return EditorArea{values[0], values[1], values[2], values[3]};
}

}  // namespace namequilt
