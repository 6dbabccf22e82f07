#include "list/screen_editor.h"

#include <array>
#include <cstdio>
#include <optional>

#include "list/petscii.h"

namespace namequilt::list {
namespace {

constexpr std::uint8_t kFirstToken = 0x80;
constexpr std::uint8_t kLastCharBit = 0x80;

// A logical line is at most two rows long.
constexpr int kLogicalLineRows = 2;

// BASIC V2's keywords in token order, $80 to $CB.
constexpr std::array<const char*, 76> kKeywords{
    "END",  "FOR",    "NEXT",    "DATA",   "INPUT#", "INPUT", "DIM",  "READ", "LET",  "GOTO",
    "RUN",  "IF",     "RESTORE", "GOSUB",  "RETURN", "REM",   "STOP", "ON",   "WAIT", "LOAD",
    "SAVE", "VERIFY", "DEF",     "POKE",   "PRINT#", "PRINT", "CONT", "LIST", "CLR",  "CMD",
    "SYS",  "OPEN",   "CLOSE",   "GET",    "NEW",    "TAB(",  "TO",   "FN",   "SPC(", "THEN",
    "NOT",  "STEP",   "+",       "-",      "*",      "/",     "^",    "AND",  "OR",   ">",
    "=",    "<",      "SGN",     "INT",    "ABS",    "USR",   "FRE",  "POS",  "SQR",  "RND",
    "LOG",  "EXP",    "COS",     "SIN",    "TAN",    "ATN",   "PEEK", "LEN",  "STR$", "VAL",
    "ASC",  "CHR$",   "LEFT$",   "RIGHT$", "MID$",   "GO",
};

// The 256 bytes that LIST's 8-bit index reaches from the start of the keyword
// table: the keywords, each with bit 7 set on its last character, and the
// table's zero end byte. They fill the window exactly.
using KeywordWindow = std::array<std::uint8_t, 256>;
KeywordWindow make_keyword_window() {
  KeywordWindow window{};
  std::size_t at = 0;
  for (const char* keyword : kKeywords) {
    for (const char* c = keyword; *c != '\0'; ++c) window.at(at++) = static_cast<std::uint8_t>(*c);
    window.at(at - 1) |= kLastCharBit;
  }
  window.at(at++) = 0;
  return window;
}
const KeywordWindow kKeywordWindow = make_keyword_window();

std::optional<Colour> colour_of_code(std::uint8_t code) {
  switch (code) {
    case 0x90:
      return Colour::Black;
    case 0x05:
      return Colour::White;
    case 0x1C:
      return Colour::Red;
    case 0x9F:
      return Colour::Cyan;
    case 0x9C:
      return Colour::Purple;
    case 0x1E:
      return Colour::Green;
    case 0x1F:
      return Colour::Blue;
    case 0x9E:
      return Colour::Yellow;
    case 0x81:
      return Colour::Orange;
    case 0x95:
      return Colour::Brown;
    case 0x96:
      return Colour::LightRed;
    case 0x97:
      return Colour::DarkGrey;
    case 0x98:
      return Colour::Grey;
    case 0x99:
      return Colour::LightGreen;
    case 0x9A:
      return Colour::LightBlue;
    case 0x9B:
      return Colour::LightGrey;
    default:
      return std::nullopt;
  }
}

bool continues(const ScreenEditor& editor, int row) {
  return row >= 0 && static_cast<std::size_t>(row) < editor.row_continues.size() &&
         editor.row_continues[static_cast<std::size_t>(row)];
}

void ensure_row(ScreenEditor& editor, int row) {
  const auto needed = static_cast<std::size_t>(row) + 1;
  if (editor.screen.rows.size() < needed) {
    editor.screen.rows.resize(needed);
    editor.row_continues.resize(needed, false);
  }
}

ScreenCell blank_cell(const ScreenEditor& editor) {
  return ScreenCell{kBlankScreenCode, false, editor.colour};
}

// Makes the row below `row` the second row of `row`'s logical line. A row
// already in use there is pushed down by a fresh one, as the editor inserts a
// screen line to extend a logical line.
void extend_logical_line(ScreenEditor& editor, int row) {
  const int next = row + 1;
  if (static_cast<std::size_t>(next) < editor.screen.rows.size()) {
    if (continues(editor, next)) return;
    ScreenRow fresh;
    fresh.fill(blank_cell(editor));
    editor.screen.rows.insert(editor.screen.rows.begin() + next, fresh);
    editor.row_continues.insert(editor.row_continues.begin() + next, true);
    return;
  }
  ensure_row(editor, next);
  editor.row_continues[static_cast<std::size_t>(next)] = true;
}

// The rows of the logical line the cursor is on: its first row and count.
struct LogicalLine {
  int first_row;
  int rows;
};
LogicalLine logical_line_at(const ScreenEditor& editor, int row) {
  const int first = continues(editor, row) ? row - 1 : row;
  return {first, continues(editor, first + 1) ? kLogicalLineRows : 1};
}

ScreenCell& cell_in_line(ScreenEditor& editor, const LogicalLine& line, int position) {
  return editor.screen.rows[static_cast<std::size_t>(line.first_row + position / kScreenColumns)]
                           [static_cast<std::size_t>(position % kScreenColumns)];
}

void advance_cursor(ScreenEditor& editor) {
  if (++editor.column < kScreenColumns) return;
  editor.column = 0;
  // Only the first row of a logical line grows by a row; past the second
  // row the next row begins a logical line of its own.
  if (!continues(editor, editor.row)) extend_logical_line(editor, editor.row);
  ++editor.row;
}

// Reverse mode sets the reverse bit; a glyph that is reverse already (a
// control code in quote mode) stays reverse under it.
void put_glyph(ScreenEditor& editor, CellGlyph glyph) {
  ensure_row(editor, editor.row);
  editor.screen
      .rows[static_cast<std::size_t>(editor.row)][static_cast<std::size_t>(editor.column)] =
      ScreenCell{glyph.screen_code, glyph.reverse || editor.reverse_mode, editor.colour};
  if (editor.insert_count > 0) --editor.insert_count;
  advance_cursor(editor);
}

void carriage_return(ScreenEditor& editor) {
  const LogicalLine line = logical_line_at(editor, editor.row);
  editor.row = line.first_row + line.rows;
  editor.column = 0;
  editor.quote_mode = false;
  editor.reverse_mode = false;
  editor.insert_count = 0;
}

// Deletes the character before the cursor; the rest of the logical line moves
// left. Nothing happens at the start of a logical line.
void delete_character(ScreenEditor& editor) {
  const LogicalLine line = logical_line_at(editor, editor.row);
  const int position = (editor.row - line.first_row) * kScreenColumns + editor.column;
  if (position == 0) return;
  ensure_row(editor, line.first_row + line.rows - 1);
  const int length = line.rows * kScreenColumns;
  for (int i = position; i < length; ++i) {
    cell_in_line(editor, line, i - 1) = cell_in_line(editor, line, i);
  }
  cell_in_line(editor, line, length - 1) = blank_cell(editor);
  editor.row = line.first_row + (position - 1) / kScreenColumns;
  editor.column = (position - 1) % kScreenColumns;
}

// Opens a blank at the cursor; the rest of the logical line moves right. A
// full one-row line grows by a row first; a full two-row line takes no insert.
// Until the opened places are filled, control codes show as in quote mode.
void insert_blank(ScreenEditor& editor) {
  ensure_row(editor, editor.row);
  LogicalLine line = logical_line_at(editor, editor.row);
  const auto last_is_blank = [&] {
    const ScreenCell& last = cell_in_line(editor, line, line.rows * kScreenColumns - 1);
    return last.screen_code == kBlankScreenCode && !last.reverse;
  };
  if (!last_is_blank()) {
    if (line.rows == kLogicalLineRows) return;
    extend_logical_line(editor, line.first_row);
    line = logical_line_at(editor, editor.row);
  }
  const int position = (editor.row - line.first_row) * kScreenColumns + editor.column;
  for (int i = line.rows * kScreenColumns - 1; i > position; --i) {
    cell_in_line(editor, line, i) = cell_in_line(editor, line, i - 1);
  }
  cell_in_line(editor, line, position) = blank_cell(editor);
  ++editor.insert_count;
}

void move_cursor_right(ScreenEditor& editor) {
  if (++editor.column < kScreenColumns) return;
  editor.column = 0;
  ++editor.row;
}

void move_cursor_left(ScreenEditor& editor) {
  if (editor.column > 0) {
    --editor.column;
  } else if (editor.row > 0) {
    --editor.row;
    editor.column = kScreenColumns - 1;
  }
}

// A control code outside quote and insert mode; codes without an effect on
// the screen (such as $08/$09, which lock the character set) do nothing.
void act_on_control_code(ScreenEditor& editor, std::uint8_t code) {
  if (const auto colour = colour_of_code(code)) {
    editor.colour = *colour;
    return;
  }
  switch (code) {
    case kReverseOn:
      editor.reverse_mode = true;
      break;
    case kReverseOff:
      editor.reverse_mode = false;
      break;
    case kCursorDown:
      ++editor.row;
      break;
    case kCursorUp:
      if (editor.row > 0) --editor.row;
      break;
    case kCursorRight:
      move_cursor_right(editor);
      break;
    case kCursorLeft:
      move_cursor_left(editor);
      break;
    case kHome:
      editor.row = 0;
      editor.column = 0;
      break;
    case kClear:
      editor.screen.rows.clear();
      editor.row_continues.clear();
      editor.row = 0;
      editor.column = 0;
      break;
    case kLowerUpperSet:
      editor.screen.character_set = CharacterSet::LowerUpper;
      break;
    case kUpperGraphicsSet:
      editor.screen.character_set = CharacterSet::UpperGraphics;
      break;
    case kInsert:
      insert_blank(editor);
      break;
    default:
      break;
  }
}

void print_text(ScreenEditor& editor, const char* text) {
  for (; *text != '\0'; ++text) print_petscii(editor, static_cast<std::uint8_t>(*text));
}

}  // namespace

bool is_control_code(std::uint8_t code) {
  return (code & 0x7F) < 0x20;
}

CellGlyph petscii_glyph(std::uint8_t code) {
  const auto screen = [](int value) { return static_cast<std::uint8_t>(value); };
  if (code < 0x20) return {screen(code + 0x40), true};
  if (code < 0x40) return {code, false};
  if (code < 0x60) return {screen(code - 0x40), false};
  if (code < 0x80) return {screen(code - 0x20), false};
  if (code < 0xA0) return {screen(code - 0x40), true};
  if (code < 0xC0) return {screen(code - 0x40), false};
  if (code < kPi) return {screen(code - 0x80), false};
  return {0x5E, false};  // pi
}

// The token's position counts keyword strings from the start of the table.
// Codes past the last keyword ($CC-$FE) run on through the table's zero end
// byte and, as the 8-bit index wraps, into the table again: $CC lists as the
// zero byte (which prints nothing) and END, $CD as FOR, and so on.
std::vector<std::uint8_t> keyword_text(std::uint8_t token) {
  if (token < kFirstToken || token == kPi) return {token};
  std::uint8_t strings_to_skip = static_cast<std::uint8_t>(token - kFirstToken);
  std::uint8_t index = 0xFF;
  for (; strings_to_skip > 0; --strings_to_skip) {
    do {
      ++index;
    } while ((kKeywordWindow[index] & kLastCharBit) == 0);
  }
  std::vector<std::uint8_t> text;
  while (true) {
    const std::uint8_t c = kKeywordWindow[++index];
    text.push_back(static_cast<std::uint8_t>(c & ~kLastCharBit));
    if ((c & kLastCharBit) != 0) return text;
  }
}

void print_petscii(ScreenEditor& editor, std::uint8_t code) {
  // Both returns end the line even inside quotes.
  if (code == kReturn || code == kShiftedReturn) {
    carriage_return(editor);
    return;
  }
  if (is_control_code(code)) {
    if (code == kDelete && editor.insert_count == 0) {
      delete_character(editor);
    } else if (editor.quote_mode || editor.insert_count > 0) {
      put_glyph(editor, petscii_glyph(code));
    } else {
      act_on_control_code(editor, code);
    }
    return;
  }
  put_glyph(editor, petscii_glyph(code));
  if (code == kQuote) editor.quote_mode = !editor.quote_mode;
}

void list_line(ScreenEditor& editor, const BasicLine& line) {
  char number[8];
  std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(line.number));
  print_text(editor, number);
  print_petscii(editor, ' ');
  // LIST keeps its own quote flag, apart from the screen editor's.
  bool in_quotes = false;
  for (const std::uint8_t byte : line.text) {
    if (byte == kQuote) in_quotes = !in_quotes;
    if (byte < kFirstToken || byte == kPi || in_quotes) {
      print_petscii(editor, byte);
    } else {
      for (const std::uint8_t c : keyword_text(byte)) print_petscii(editor, c);
    }
  }
  print_petscii(editor, kReturn);
}

// The screen begins with the first listed line: the row with the LIST
// command, the blank row LIST prints before its first line and the READY.
// after its last are left out.
Screen list_program(std::span<const BasicLine> lines, CharacterSet set) {
  ScreenEditor editor;
  editor.screen.character_set = set;
  for (const BasicLine& line : lines) list_line(editor, line);
  return editor.screen;
}

}  // namespace namequilt::list
