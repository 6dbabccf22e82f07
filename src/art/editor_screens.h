// Screens read from an artist's editor file, and the part of one that becomes
// directory names. Every editor form (Petmate workspace, C array, screen dump)
// is read into the same plain `EditorFile`; `select_editor_art` then picks a
// frame and an area and gives rows of 16 screen codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "art/art_buffer.h"
#include "base/messages.h"
#include "c64/screen.h"

namespace namequilt {

// One character cell: a screen code (128-255 are the reverse forms of 0-127)
// and its colour, 0-15 as the VIC-II's colour memory holds it.
struct EditorCell {
  std::uint8_t code = 0;
  std::uint8_t colour = 0;
};

enum class EditorCharset {
  Upper,         // the C64's upper case and graphics set
  Lower,         // the C64's lower and upper case set
  Custom,        // a font of the file's own (or one unknown here): codes kept, not glyphs
  OtherMachine,  // another machine's set: refused when the screen is selected
};

// A cell whose code or colour no C64 screen holds (a code above 255, as
// some editors' own fonts have). The reader keeps a blank in its place and
// the value here, so that only a selection that takes the cell is refused.
struct OutOfRangeCell {
  int x = 0;
  int y = 0;
  bool is_code = true;
  // A code: the number as the file writes it. A colour: the whole refusal
  // after the cell, in the reader's words (its range is the form's).
  std::string text;
  std::string place;  // where the file holds it ("line:column"), if the form has lines
  // The editor's own empty cell (Petmate's code 256), which its exporters
  // write as a blank: the cell holds a blank and is not refused.
  bool empty = false;
};

struct EditorScreen {
  int width = 0;
  int height = 0;
  std::vector<EditorCell> cells;             // row by row, width * height
  std::vector<OutOfRangeCell> out_of_range;  // in reading order, row by row
  EditorCharset charset = EditorCharset::Upper;
  std::string charset_name;  // as the file names it, e.g. "upper", "custom_1", "petGfx"
  std::string machine;       // for OtherMachine: "PET", "VIC-20", "C128 80 columns", ...
};

struct EditorFile {
  std::string file_name;  // as messages show it
  std::vector<EditorScreen> screens;
  // What the reader had to assume and the user should hear once, e.g. the
  // width of a screen dump; full lines with their line feed.
  std::vector<std::string> notices;
};

// A rectangle of cells in the editor's own coordinates, counted from 0.
struct EditorArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// What becomes of a reverse cell (screen code 128-255). A name shows a
// reverse glyph only inside its quotes, where the screen editor shows a
// control code as one: `Control` takes such a cell as that byte.
enum class ReverseCells {
  Control,  // inside the quotes, the control code that shows it; refused elsewhere
  Refuse,   // refused wherever it stands
  Plain,    // its plain character (bit 7 cleared)
};

struct EditorSelection {
  int frame = 1;                   // counted from 1
  std::optional<EditorArea> area;  // none: the whole screen, at most 16 wide
  ReverseCells reverse = ReverseCells::Control;
};

struct EditorArt {
  // Screen codes, 16 a row, one row per selected screen row; cells right of
  // the selection are blanks ($20).
  ArtBuffer screen_codes;
  int frame = 1;                                 // counted from 1
  EditorArea area;                               // the cells taken, in the editor's coordinates
  EditorCharset charset = EditorCharset::Upper;  // Upper, Lower or Custom
  bool colours_dropped = false;                  // the selected cells use more than one colour
  ReverseCells reverse = ReverseCells::Control;  // as selected; Plain has cleared bit 7 already
  // The notices to print once on standard error: the reader's, then the
  // custom font's and the dropped colours'. Full lines with their line feed.
  std::vector<std::string> notices;
};

inline constexpr std::uint8_t kBlankScreencode = kBlankScreenCode;

// A selected cell that no name can show, as a refusal lists it.
struct UnshownCell {
  int x = 0;  // in the editor's coordinates
  int y = 0;
  std::string place;  // where the file holds it ("line:column"), if the form has lines
  std::string what;   // the code and why, after the cell
};

// The most cells a refusal lists one a line; a count says how many more.
inline constexpr std::size_t kMostCellsListed = 20;

// Picks the frame and area and checks them against the screen: a screen
// without an area is taken whole when it is at most 16 wide; another
// machine's character set is refused. Every selected cell that no name can
// show is refused in one run, each with its cell (editor_art_to_petscii's
// rules, and a code or colour out of range with the font's name), up to
// kMostCellsListed lines and a count of the rest; the failure's `places`
// hold every one of them. Cells outside the selection are never checked.
// Failures name `file.file_name`.
EditorArt select_editor_art(const EditorFile& file, const EditorSelection& selection);

// Where byte `index` of `art.screen_codes` came from, in the editor's
// coordinates; nothing for the blank padding right of the selection.
struct CellPosition {
  int x = 0;
  int y = 0;
};
std::optional<CellPosition> editor_cell_position(const EditorArt& art, std::size_t index);

// "frame 1, x 5, y 0": a cell as messages name it.
std::string editor_cell_text(int frame, int x, int y);

// The selected art as PETSCII name bytes, through the code rules' one
// screen-code conversion. Screen code $60 (the shifted blank) is the name's
// padding byte $A0. A reverse cell before the row's closing quote (its first
// `"` or $60 cell) is, with ReverseCells::Control, the control code that the
// listing shows as that glyph there (byte_showing_in_quotes); after it a
// control code acts, so the cell is refused. Cells that no byte shows are
// refused all at once as select_editor_art does; blank padding stays a blank.
ArtBuffer editor_art_to_petscii(const EditorArt& art, std::string_view file_name);

// Refuses `cells` (at least one) of frame `frame`, taken through `area`, as
// select_editor_art does.
[[noreturn]] void refuse_unshown_cells(std::string_view file_name, int frame,
                                       const EditorArea& area, std::vector<UnshownCell> cells);

// "X,Y,W,H" as `--area` takes it: four numbers from 0, width and height at
// least 1. Nothing when the text is not of that form.
std::optional<EditorArea> parse_editor_area(std::string_view text);

// Used by the readers: a failure "<file_name>: <what>\n".
[[noreturn]] NAMEQUILT_PRINTF_FORMAT(2, 3) void fail_editor_file(std::string_view file_name,
                                                                 const char* format, ...);

}  // namespace namequilt
