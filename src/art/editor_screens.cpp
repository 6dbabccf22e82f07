/*
 * Cuts a rectangle out of one frame of an editor file, lays it out as rows of 16 screen codes and
 * turns those rows into name bytes. Both steps share one row conversion: select_editor_art runs it
 * only to learn which cells have no byte, and editor_art_to_petscii runs it again on the stored
 * codes to get the bytes. The art therefore carries its reverse mode and character set along.
 * Cells that cannot be shown are gathered and thrown as one failure, while a bad frame, area or
 * character set stops at the first fault.
 */
#include "art/editor_screens.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <set>
#include <utility>

#include "art/code_rules.h"
#include "base/messages.h"
#include "c64/petscii.h"
#include "c64/quote_glyphs.h"
#include "c64/screen_codes.h"

namespace namequilt {
namespace {

// Screen codes whose glyph is empty in both of the C64's sets: their colour
// shows nothing, so it is not a colour the name drops.
constexpr std::uint8_t kShiftedBlankScreencode = 0x60;
constexpr int kNameWidth = static_cast<int>(kRowLength);

bool is_blank_glyph(std::uint8_t code) {
  return code == kBlankScreencode || code == kShiftedBlankScreencode;
}

// Four ints of at most 11 characters and three commas take 47 characters, so the buffer is never
// too short.
std::string area_text(const EditorArea& area) {
  char text[64];
  std::snprintf(text, sizeof text, "%d,%d,%d,%d", area.x, area.y, area.width, area.height);
  return text;
}

const EditorScreen& chosen_screen(const EditorFile& file, int frame) {
  const std::size_t count = file.screens.size();
  // The test for frame < 1 comes first, because a negative frame cast to size_t would be a huge
  // number. A file without screens refuses every frame.
  if (frame < 1 || static_cast<std::size_t>(frame) > count) {
    fail_editor_file(file.file_name, "there is no frame %d: the file holds %zu frame%s", frame,
                     count, count == 1 ? "" : "s");
  }
  return file.screens[static_cast<std::size_t>(frame) - 1];
}

// The area returned lies wholly inside the screen and is at most 16 wide; select_editor_art
// indexes the cells and fills its rows relying on that. Only a selection without an area can give
// a height of 0.
EditorArea chosen_area(const EditorFile& file, const EditorScreen& screen,
                       const EditorSelection& selection) {
  if (!selection.area) {
    // A screen of no rows (an empty directory's export) is no art, at any width.
    if (screen.height == 0) return EditorArea{0, 0, std::min(screen.width, kNameWidth), 0};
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

// The right and bottom edges are exclusive: an area at x 4 that is 8 wide takes x 4 to 11.
bool in_area(const EditorArea& area, int x, int y) {
  return x >= area.x && y >= area.y && std::int64_t{x} < std::int64_t{area.x} + area.width &&
         std::int64_t{y} < std::int64_t{area.y} + area.height;
}

// The cells out of range that the area takes; the editor's empty cells
// among them are counted, not refused.
std::vector<UnshownCell> cells_out_of_range(const EditorScreen& screen, const EditorArea& area,
                                            std::size_t& empty_cells) {
  // `empty_cells` is added to, not set, so the caller has to start it at 0.
  std::vector<UnshownCell> cells;
  for (const OutOfRangeCell& cell : screen.out_of_range) {
    if (!in_area(area, cell.x, cell.y)) continue;
    if (cell.empty) {
      ++empty_cells;
      continue;
    }
    // For a colour the reader's text is already the whole reason; for a code it is only the
    // number, so the sentence is built around it here.
    std::string what = cell.text;
    if (cell.is_code) {
      what = "code " + cell.text + " of the font \"" + screen.charset_name +
             "\" is not a C64 screen code: only codes 0-255 are";
    }
    cells.push_back({cell.x, cell.y, cell.place, what});
  }
  return cells;
}

// A custom font has no C64 set of its own, so it is converted as upper case and graphics.
CharacterSet glyph_set(EditorCharset charset) {
  return charset == EditorCharset::Lower ? CharacterSet::LowerUpper : CharacterSet::UpperGraphics;
}

std::string hex_code(std::uint8_t code) {
  char text[8];
  std::snprintf(text, sizeof text, "$%02x", unsigned{code});
  return text;
}

// Why no name shows reverse screen code `code` inside its quotes.
std::string why_no_byte_shows(std::uint8_t code) {
  const auto plain = static_cast<std::uint8_t>(code & ~kReverseBit);
  if (code == 0x80) return "it would be $00, which ends the BASIC line";
  // Two reverse codes lead to a return: $8d would need the byte $0d, and $cd, whose plain code is
  // $4d, would need $8d.
  if (plain == 0x0D || plain == 0x4D) {
    return std::string("it would be a return (") + (plain == 0x0D ? "$0d" : "$8d") +
           "), which ends the line";
  }
  if (code == 0x94) return "it would be DEL ($14), which acts inside quotes too";
  return "no byte shows this glyph in a name (only the reverse glyphs $81-$9f and $c0-$df, "
         "but $8d, $94 and $cd)";
}

// Whether the name byte of each cell of one row of 16 screen codes is known:
// the byte, or why there is none.
struct RowBytes {
  // A refused cell keeps the 0 set here, so a byte counts only where its `why` is empty.
  std::array<std::uint8_t, kRowLength> bytes{};
  std::array<std::string, kRowLength> why;  // empty where the byte is known
};

// Works in two passes, since a reverse cell can be judged only once the place of the closing quote
// is known. With a quote in column 5, a reverse cell in column 3 may become a control code, while
// one in column 7 is refused. In a row without a closing quote, `quote` stays at the row's length
// and no cell lies behind it.
RowBytes name_bytes_of_row(std::span<const std::uint8_t> row, ReverseCells reverse,
                           CharacterSet set) {
  RowBytes out;
  // The drive closes the quote at the first '"' or padding byte.
  std::size_t quote = row.size();
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (row[i] == kQuote || row[i] == kShiftedBlankScreencode) {
      quote = i;
      break;
    }
  }
  for (std::size_t i = 0; i < row.size(); ++i) {
    const std::uint8_t code = row[i];
    if (code == kShiftedBlankScreencode) {
      out.bytes[i] = kNamePadding;
      continue;
    }
    if ((code & kReverseBit) == 0) {
      out.bytes[i] = screencode_to_petscii(code).value_or(kNamePadding);
      continue;
    }
    const std::string cell = "reverse cell (screen code " + hex_code(code) + ")";
    // Refused before a byte is looked for, so the message names the option even for a glyph that
    // some byte would show.
    if (reverse == ReverseCells::Refuse) {
      out.why[i] = cell +
                   " cannot stand in a name with --reverse=refuse; --reverse=plain takes it as "
                   "its plain character";
      continue;
    }
    const auto byte = byte_showing_in_quotes(code, set);
    // The missing byte is tested before the position: a glyph that no byte shows gets that reason
    // on either side of the quote.
    if (!byte) {
      out.why[i] = cell + " cannot stand in a name: " + why_no_byte_shows(code) +
                   "; --reverse=plain takes it as its plain character";
    } else if (i > quote) {
      out.why[i] = cell +
                   " stands after the name's closing quote, where a control code acts instead of "
                   "showing; "
                   "--reverse=plain takes it as its plain character";
    } else {
      out.bytes[i] = *byte;
    }
  }
  return out;
}

}  // namespace

// The message is formatted first and then passed on as an argument, so a percent sign in it or in
// the file name is not read as a format. The name goes with its length because a string_view need
// not end in a zero byte.
void fail_editor_file(std::string_view file_name, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  const std::string what = format_text(format, args);
  va_end(args);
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
  // Checked before the area, so a frame of another machine is refused for its character set
  // whatever area was asked for.
  if (screen.charset == EditorCharset::OtherMachine) {
    fail_editor_file(file.file_name,
                     "frame %d is drawn in the %s character set \"%s\", which a C64 directory "
                     "cannot show",
                     selection.frame, screen.machine.c_str(), screen.charset_name.c_str());
  }
  const EditorArea area = chosen_area(file, screen, selection);

  EditorArt art;
  art.frame = selection.frame;
  art.area = area;
  art.charset = screen.charset;
  art.reverse = selection.reverse;
  // Rows are always 16 codes, however narrow the area: one of 10x3 cells gives 48 codes, the last
  // six of each row left as these blanks.
  art.screen_codes.assign(static_cast<std::size_t>(area.height) * kRowLength, kBlankScreencode);
  // The editor's empty cells show nothing: their colour is none a name drops.
  std::set<std::pair<int, int>> empty_cells_at;
  for (const OutOfRangeCell& cell : screen.out_of_range) {
    if (cell.empty) empty_cells_at.insert({cell.x, cell.y});
  }
  std::set<std::uint8_t> colours;
  for (int y = 0; y < area.height; ++y) {
    for (int x = 0; x < area.width; ++x) {
      // The source is indexed by the screen's width, the art by 16. With an area at x 4, y 2 of a
      // screen 40 wide, the cell at x 1, y 0 of the area is 2 * 40 + 5 = 85.
      const std::size_t cell_index =
          static_cast<std::size_t>(area.y + y) * static_cast<std::size_t>(screen.width) +
          static_cast<std::size_t>(area.x + x);
      const EditorCell& cell = screen.cells[cell_index];
      std::uint8_t code = cell.code;
      // Bit 7 is cleared before the code is stored, so both runs of the row conversion see a plain
      // character: $81 becomes $01.
      if (selection.reverse == ReverseCells::Plain) {
        code = static_cast<std::uint8_t>(code & ~kReverseBit);
      }
      const bool empty = empty_cells_at.count({area.x + x, area.y + y}) > 0;
      // The test takes the editor's own code, not the one with bit 7 cleared: a reverse blank
      // ($a0) is a solid block whose colour shows. In a custom font the codes $20 and $60 may have
      // a visible glyph, so there their colours count too.
      if (!empty && (screen.charset == EditorCharset::Custom || !is_blank_glyph(cell.code))) {
        colours.insert(cell.colour);
      }
      art.screen_codes[static_cast<std::size_t>(y) * kRowLength + static_cast<std::size_t>(x)] =
          code;
    }
  }
  // Every cell no name shows, in one refusal: those out of range, and those
  // the conversion has no byte for.
  std::size_t empty_cells = 0;
  // The reader keeps a blank in the place of a cell out of range, so the conversion below does not
  // report the same cell a second time.
  std::vector<UnshownCell> unshown = cells_out_of_range(screen, area, empty_cells);
  for (std::size_t r = 0; r < static_cast<std::size_t>(area.height); ++r) {
    const RowBytes row = name_bytes_of_row(
        std::span<const std::uint8_t>(art.screen_codes).subspan(r * kRowLength, kRowLength),
        selection.reverse, glyph_set(screen.charset));
    for (std::size_t i = 0; i < kRowLength; ++i) {
      if (!row.why[i].empty()) {
        // Padding right of the area is $20, which has no bit 7 and is never refused, so the
        // position always lies inside the area.
        unshown.push_back(
            {area.x + static_cast<int>(i), area.y + static_cast<int>(r), "", row.why[i]});
      }
    }
  }
  // This call does not return, so the notices below are gathered only for a selection that is
  // accepted.
  if (!unshown.empty())
    refuse_unshown_cells(file.file_name, selection.frame, area, std::move(unshown));
  art.colours_dropped = colours.size() > 1;

  art.notices = file.notices;
  if (empty_cells > 0) {
    art.notices.push_back(file.file_name + ": " + std::to_string(empty_cells) +
                          (empty_cells == 1 ? " cell is" : " cells are") +
                          " the editor's empty cell (code 256), taken as a blank ($20) as its "
                          "exporters write it\n");
  }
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

// With an area at x 4 that is 10 wide, index 18 is row 1, column 2 and so x 6. Index 26 is column
// 10 of that row, which is padding and gives nothing.
std::optional<CellPosition> editor_cell_position(const EditorArt& art, std::size_t index) {
  const int row = static_cast<int>(index / kRowLength);
  const int column = static_cast<int>(index % kRowLength);
  if (index >= art.screen_codes.size() || column >= art.area.width) return std::nullopt;
  return CellPosition{art.area.x + column, art.area.y + row};
}

// Art straight from select_editor_art has passed this same conversion with the same mode and set,
// so a refusal here can only concern codes that were changed since or put together elsewhere.
ArtBuffer editor_art_to_petscii(const EditorArt& art, std::string_view file_name) {
  ArtBuffer petscii(art.screen_codes.size());
  std::vector<UnshownCell> unshown;
  for (std::size_t start = 0; start + kRowLength <= art.screen_codes.size(); start += kRowLength) {
    const RowBytes row = name_bytes_of_row(
        std::span<const std::uint8_t>(art.screen_codes).subspan(start, kRowLength), art.reverse,
        glyph_set(art.charset));
    std::copy(row.bytes.begin(), row.bytes.end(),
              petscii.begin() + static_cast<std::ptrdiff_t>(start));
    for (std::size_t i = 0; i < kRowLength; ++i) {
      // Only a selected cell can be refused: the padding is a blank.
      const auto cell = editor_cell_position(art, start + i);
      if (!row.why[i].empty() && cell) unshown.push_back({cell->x, cell->y, "", row.why[i]});
    }
  }
  if (!unshown.empty()) refuse_unshown_cells(file_name, art.frame, art.area, std::move(unshown));
  return petscii;
}

void refuse_unshown_cells(std::string_view file_name, int frame, const EditorArea& area,
                          std::vector<UnshownCell> cells) {
  // select_editor_art lists the cells out of range first and the unconvertible ones after them;
  // sorting by row, then column, merges both into reading order. The stable sort keeps several
  // reasons for one cell in the order they were found.
  std::stable_sort(cells.begin(), cells.end(), [](const UnshownCell& a, const UnshownCell& b) {
    return std::pair(a.y, a.x) < std::pair(b.y, b.x);
  });
  std::string text;
  std::vector<FailurePlace> places;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const UnshownCell& cell = cells[i];
    FailurePlace place;
    place.file = std::string(file_name);
    // Places count from 1 within the selection, while the text names the editor's coordinates from
    // 0. With an area at x 4, y 2, the cell at x 6, y 5 is row 4, cell 3.
    place.row = static_cast<std::size_t>(cell.y - area.y) + 1;
    place.cell = static_cast<std::size_t>(cell.x - area.x) + 1;
    places.push_back(place);
    // The place is already stored at this point, so only the text is cut short: 23 cells give 20
    // lines, then a line saying 3 more, and 23 places.
    if (i >= kMostCellsListed) continue;
    text += std::string(file_name) + (cell.place.empty() ? "" : ":" + cell.place) + ": " +
            editor_cell_text(frame, cell.x, cell.y) + ": " + cell.what + "\n";
  }
  if (cells.size() > kMostCellsListed) {
    const std::size_t rest = cells.size() - kMostCellsListed;
    text += std::string(file_name) + ": " + std::to_string(rest) + " more cell" +
            (rest == 1 ? "" : "s") + " cannot stand in a name (" + std::to_string(cells.size()) +
            " in all); nothing is written\n";
  }
  Failure failure{Stream::Out, text};
  // Needs at least one cell, and has to be copied before the list is moved away on the next line.
  failure.place = places.front();
  failure.places = std::move(places);
  throw failure;
}

// Checks only the form of the text; whether the area fits the frame is left to chosen_area.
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
      // Tested after every digit, so the value stays small enough that the next multiplication by
      // 10 cannot overflow 64 bits, however long the number is.
      if (value > 0x7FFFFFFF) return std::nullopt;
      ++pos;
    }
    // A number needs at least one digit, which also turns away signs, blanks and an empty field as
    // in "1,,2,3".
    if (pos == start) return std::nullopt;
    values[n] = static_cast<int>(value);
  }
  // Text left over after the fourth number is refused, as in "0,0,16,8x".
  if (pos != text.size() || values[2] < 1 || values[3] < 1) return std::nullopt;
  return EditorArea{values[0], values[1], values[2], values[3]};
}

}  // namespace namequilt
