// LIST and the screen editor: how the lines of a BASIC program end up as
// cells of the 40-column screen.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "list/basic_program.h"
#include "list/screen.h"

namespace namequilt::list {

// The screen editor's state while it prints: the screen, which rows continue
// the row above as one logical line, the cursor and the print modes.
struct ScreenEditor {
  Screen screen;
  std::vector<bool> row_continues;  // same length as screen.rows
  int row = 0;
  int column = 0;
  bool quote_mode = false;
  bool reverse_mode = false;
  int insert_count = 0;
  Colour colour = kTextColour;
};

// Screen code (0..127) and reverse flag of a byte the editor prints as a
// character; control codes give the reverse glyph they show in quote mode.
struct CellGlyph {
  std::uint8_t screen_code;
  bool reverse;
};
CellGlyph petscii_glyph(std::uint8_t code);

// True for the codes that the editor acts on outside quote mode instead of
// printing them ($00-$1F and $80-$9F).
bool is_control_code(std::uint8_t code);

// What LIST prints for a byte of $80 or above outside quotes: the keyword's
// characters. $FF (pi) is not a keyword and never expanded.
std::vector<std::uint8_t> keyword_text(std::uint8_t token);

// One character through the screen editor (CHROUT to the screen).
void print_petscii(ScreenEditor& editor, std::uint8_t code);

// LIST of one line: the number, a blank, the text with keywords expanded
// outside quotes, and a carriage return.
void list_line(ScreenEditor& editor, const BasicLine& line);

// The screen after LIST of `lines` on a screen that starts empty in `set`.
Screen list_program(std::span<const BasicLine> lines, CharacterSet set);

}  // namespace namequilt::list
