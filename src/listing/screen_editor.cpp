#include "listing/screen_editor.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <optional>
#include <utility>

#include "c64/petscii.h"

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

}  // namespace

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

namespace {

bool continues(const ScreenEditor& editor, int row) {
  return row >= 0 && static_cast<std::size_t>(row) < editor.line_links.size() &&
         editor.line_links[static_cast<std::size_t>(row)];
}

ScreenCell blank_cell(const ScreenEditor& editor) {
  return ScreenCell{kBlankScreenCode, false, editor.colour, editor.source};
}

// What the editor did with the byte being printed, and where the cursor is
// now. LIST's own characters have no source and are not recorded.
void record(ScreenEditor& editor, Happening what, std::uint8_t code) {
  if (editor.events == nullptr || editor.source == kNoSource) return;
  editor.events->push_back(ListingEvent{what, editor.source, code, 0, editor.row, editor.column});
}

// A row as CLRLN ($E9FF) leaves it: blanks in `colour` ($E4DA writes the
// cursor's colour into colour RAM).
ScreenRow cleared_row(Colour colour) {
  ScreenRow row;
  row.fill(ScreenCell{kBlankScreenCode, false, colour, kNoSource});
  return row;
}

// Rows [first, end) may have changed since the last frame.
void mark_changed(ScreenEditor& editor, std::size_t first, std::size_t end) {
  editor.changed.first = std::min(editor.changed.first, first);
  editor.changed.end = std::max(editor.changed.end, end);
}

// Every row the editor touches goes through here: the tall screen adds rows
// below its last as they are needed, as the start or the last clear left
// them.
void ensure_row(ScreenEditor& editor, int row) {
  const auto needed = static_cast<std::size_t>(row) + 1;
  if (editor.screen.rows.size() < needed) {
    mark_changed(editor, editor.screen.rows.size(), needed);
    editor.screen.rows.resize(needed, cleared_row(editor.cleared_colour));
    editor.line_links.resize(needed, false);
  }
}

ScreenCell& cell_at(ScreenEditor& editor, int row, int column) {
  ensure_row(editor, row);
  mark_changed(editor, static_cast<std::size_t>(row), static_cast<std::size_t>(row) + 1);
  return editor.screen.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

constexpr int kMachineLastRow = kMachineRows - 1;

void show_frame(ScreenEditor& editor) {
  if (editor.on_frame) editor.on_frame(editor.screen, editor.changed);
  editor.changed = ChangedRows{std::numeric_limits<std::size_t>::max(), 0};
}

bool on_last_machine_row(const ScreenEditor& editor, int row) {
  return editor.bottom == ScreenBottom::Scrolls && row == kMachineLastRow;
}

// SCROL ($E8EA..$E964): every row and its line-link bit move up one, and a
// row cleared in the current colour comes in at the bottom. While the first
// row is then the second half of a two-row logical line it scrolls once more
// ($E92F), so that no logical line stays half on the screen. The cursor moves
// up with the rows.
void scroll_up(ScreenEditor& editor) {
  mark_changed(editor, 0, editor.screen.rows.size());
  do {
    editor.screen.rows.erase(editor.screen.rows.begin());
    editor.line_links.erase(editor.line_links.begin());
    editor.screen.rows.push_back(cleared_row(editor.colour));
    editor.line_links.push_back(false);
    --editor.row;
  } while (editor.line_links.front());
  show_frame(editor);
}

// Every step of the cursor to the row below comes through here, so that the
// screen's bottom has one rule: the tall screen has a row below every row,
// added once something is written to it; the machine's screen scrolls when
// the cursor leaves its last row (NXLN, $E87C).
void move_down(ScreenEditor& editor) {
  switch (editor.bottom) {
    case ScreenBottom::Grows:
      break;
    case ScreenBottom::Scrolls:
      if (editor.row == kMachineLastRow) scroll_up(editor);
      break;
  }
  ++editor.row;
}

// A line that runs past the last column of its first row takes the row below
// as its second row ($E6CD..$E6F4): that row's link bit is set and the row
// after it starts a logical line of its own. Nothing moves and nothing is
// cleared, so the line goes on over the row as it stands. While LIST prints
// this is the only path: $0292, tested at $E6C5, is 0 from the RETURN that
// started LIST ($E614). On the machine's last row the screen scrolls first
// and the line then joins the new row ($E6CF..$E6DA).
void wrap_onto_next_row(ScreenEditor& editor, int row) {
  if (on_last_machine_row(editor, row)) {
    const int before = editor.row;
    scroll_up(editor);
    row -= before - editor.row;
  }
  const int next = row + 1;
  // Already the line's second row: the line is two rows long and ends there.
  if (continues(editor, next)) return;
  ensure_row(editor, next);
  editor.line_links[static_cast<std::size_t>(next)] = true;
  if (static_cast<std::size_t>(next) + 1 < editor.line_links.size()) {
    editor.line_links[static_cast<std::size_t>(next) + 1] = false;
  }
}

// Opens a screen line below `row` for an insert that needs one ($E965): a row
// in use there is pushed down by a fresh one cleared in the current colour;
// on the machine's screen the last row is pushed off.
void open_row_below(ScreenEditor& editor, int row) {
  const int next = row + 1;
  if (static_cast<std::size_t>(next) < editor.screen.rows.size()) {
    mark_changed(editor, static_cast<std::size_t>(next), editor.screen.rows.size() + 1);
    editor.screen.rows.insert(editor.screen.rows.begin() + next, cleared_row(editor.colour));
    editor.line_links.insert(editor.line_links.begin() + next, true);
    if (editor.bottom == ScreenBottom::Scrolls) {
      editor.screen.rows.pop_back();
      editor.line_links.pop_back();
    }
    return;
  }
  ensure_row(editor, next);
  mark_changed(editor, static_cast<std::size_t>(next), static_cast<std::size_t>(next) + 1);
  editor.screen.rows[static_cast<std::size_t>(next)] = cleared_row(editor.colour);
  editor.line_links[static_cast<std::size_t>(next)] = true;
}

// The rows of the logical line on `row`: its first row and how many.
struct LogicalLine {
  int first_row;
  int rows;
  int length() const { return rows * kScreenColumns; }
};
LogicalLine logical_line_at(const ScreenEditor& editor, int row) {
  const int first = continues(editor, row) ? row - 1 : row;
  return {first, continues(editor, first + 1) ? kLogicalLineRows : 1};
}

// PNTR: the cursor's column counted from the start of its logical line.
int logical_column(const ScreenEditor& editor, const LogicalLine& line) {
  return (editor.row - line.first_row) * kScreenColumns + editor.column;
}

ScreenCell& cell_in_line(ScreenEditor& editor, const LogicalLine& line, int position) {
  return cell_at(editor, line.first_row + position / kScreenColumns, position % kScreenColumns);
}

void advance_cursor(ScreenEditor& editor) {
  if (++editor.column < kScreenColumns) return;
  editor.column = 0;
  // Only the first row of a logical line grows by a row; past the second
  // row the next row begins a logical line of its own.
  if (!continues(editor, editor.row)) wrap_onto_next_row(editor, editor.row);
  move_down(editor);
}

// Stores a glyph at the cursor ($E691/$E697): reverse mode sets bit 7 (a
// control glyph has it already), a pending insert is used up.
void put_glyph(ScreenEditor& editor, CellGlyph glyph) {
  ScreenCell& cell = cell_at(editor, editor.row, editor.column);
  if (cell.source != kNoSource && editor.events != nullptr && editor.source != kNoSource) {
    editor.events->push_back(ListingEvent{Happening::Overwrite, editor.source, glyph.screen_code, 0,
                                          editor.row, editor.column, cell.source});
  }
  cell = ScreenCell{glyph.screen_code, glyph.reverse || editor.reverse_mode, editor.colour,
                    editor.source};
  if (editor.insert_count > 0) --editor.insert_count;
  ++editor.glyphs_stored;
  advance_cursor(editor);
}

// $0D and $8D ($E891): the next row after the logical line, with quote mode,
// reverse and pending inserts ended.
void carriage_return(ScreenEditor& editor) {
  const LogicalLine line = logical_line_at(editor, editor.row);
  editor.row = line.first_row + line.rows - 1;
  move_down(editor);
  editor.column = 0;
  editor.quote_mode = false;
  editor.reverse_mode = false;
  editor.insert_count = 0;
  show_frame(editor);
}

// DEL ($E74C): deletes the character before the cursor and pulls the rest of
// the logical line one cell left. At the start of a logical line it steps
// back to the last column of the line above (BKLN, $E701) and blanks that
// cell; printing continues there. On the screen's first row nothing happens.
void delete_character(ScreenEditor& editor) {
  const LogicalLine line = logical_line_at(editor, editor.row);
  const int position = logical_column(editor, line);
  if (position == 0) {
    if (editor.row == 0) return record(editor, Happening::NoEffect, kDelete);
    --editor.row;
    editor.column = kScreenColumns - 1;
    cell_at(editor, editor.row, editor.column) = blank_cell(editor);
    return record(editor, Happening::DeleteBack, kDelete);
  }
  for (int i = position; i < line.length(); ++i) {
    cell_in_line(editor, line, i - 1) = cell_in_line(editor, line, i);
  }
  cell_in_line(editor, line, line.length() - 1) = blank_cell(editor);
  editor.row = line.first_row + (position - 1) / kScreenColumns;
  editor.column = (position - 1) % kScreenColumns;
  record(editor, Happening::Delete, kDelete);
}

// INST ($E7EE): opens a blank at the cursor and pushes the rest of the
// logical line right. When the line's last cell is not a blank, or the cursor
// is on it, a one-row line first grows by a row; a two-row line then takes
// no insert. Each opened blank is counted in INSRT.
void insert_blank(ScreenEditor& editor) {
  LogicalLine line = logical_line_at(editor, editor.row);
  const int position = logical_column(editor, line);
  const ScreenCell& last = cell_in_line(editor, line, line.length() - 1);
  const bool last_is_blank = last.screen_code == kBlankScreenCode && !last.reverse;
  if (!last_is_blank || position == line.length() - 1) {
    if (line.rows == kLogicalLineRows) return record(editor, Happening::NoEffect, kInsert);
    if (on_last_machine_row(editor, line.first_row)) {
      // On the last row the screen scrolls, and then the last row is joined
      // to the row above it ($E96F..$E97E), counted before the scroll: after
      // an extra scroll that pair is two blank rows below the line, and the
      // insert and the following characters go there.
      scroll_up(editor);
      editor.row = kMachineLastRow - 1;
      editor.line_links[kMachineLastRow] = true;
    } else {
      open_row_below(editor, line.first_row);
    }
    line = logical_line_at(editor, editor.row);
  }
  for (int i = line.length() - 1; i > position; --i) {
    cell_in_line(editor, line, i) = cell_in_line(editor, line, i - 1);
  }
  cell_in_line(editor, line, position) = blank_cell(editor);
  ++editor.insert_count;
  record(editor, Happening::Insert, kInsert);
}

void move_cursor_right(ScreenEditor& editor) {
  if (++editor.column < kScreenColumns) return;
  editor.column = 0;
  move_down(editor);
}

void move_cursor_left(ScreenEditor& editor) {
  if (editor.column > 0) {
    --editor.column;
  } else if (editor.row > 0) {
    --editor.row;
    editor.column = kScreenColumns - 1;
  }
}

// CLSR ($E544): the tall screen starts again with no rows; the machine's
// keeps its rows, all cleared in the current colour and each a logical line
// of its own.
void clear_screen(ScreenEditor& editor) {
  mark_changed(editor, 0, std::max<std::size_t>(editor.screen.rows.size(), kMachineRows));
  editor.screen.rows.clear();
  editor.line_links.clear();
  editor.cleared_colour = editor.colour;
  if (editor.bottom == ScreenBottom::Scrolls) {
    editor.screen.rows.resize(kMachineRows, cleared_row(editor.colour));
    editor.line_links.resize(kMachineRows, false);
  }
  editor.row = 0;
  editor.column = 0;
}

// A control code that neither quote mode nor a pending insert turns into a
// glyph; codes without an effect on the screen (such as $08/$09, which lock
// the character set) do nothing.
void act_on_control_code(ScreenEditor& editor, std::uint8_t code) {
  if (const auto colour = colour_of_code(code)) {
    editor.colour = *colour;
    return record(editor, Happening::Colour, code);
  }
  Happening what = Happening::NoEffect;
  switch (code) {
    case kReverseOn:
      editor.reverse_mode = true;
      what = Happening::ReverseOn;
      break;
    case kReverseOff:
      editor.reverse_mode = false;
      what = Happening::ReverseOff;
      break;
    case kCursorDown:
      move_down(editor);
      what = Happening::CursorDown;
      break;
    case kCursorUp:
      if (editor.row > 0) --editor.row;
      what = Happening::CursorUp;
      break;
    case kCursorRight:
      move_cursor_right(editor);
      what = Happening::CursorRight;
      break;
    case kCursorLeft:
      move_cursor_left(editor);
      what = Happening::CursorLeft;
      break;
    case kHome:
      editor.row = 0;
      editor.column = 0;
      what = Happening::Home;
      break;
    case kClear:
      clear_screen(editor);
      what = Happening::Clear;
      break;
    case kLowerUpperSet:
      editor.screen.character_set = CharacterSet::LowerUpper;
      what = Happening::CaseSwitch;
      break;
    case kUpperGraphicsSet:
      editor.screen.character_set = CharacterSet::UpperGraphics;
      what = Happening::CaseSwitch;
      break;
    default:
      break;
  }
  record(editor, what, code);
}

// $00-$1F ($E716..): a pending insert shows the code ($E745) before DEL acts
// ($E74C, inside quotes too), then quote mode shows it ($E77E).
void print_unshifted_control(ScreenEditor& editor, std::uint8_t code) {
  if (editor.insert_count > 0) {
    put_glyph(editor, petscii_glyph(code));
  } else if (editor.quote_mode && quote_mode_reverses(code)) {
    put_glyph(editor, petscii_glyph(code));
  } else if (code == kDelete) {
    delete_character(editor);
  } else {
    act_on_control_code(editor, code);
  }
}

// $80-$9F ($E7D4..): quote mode shows the code ($E7EA) before $94 inserts
// ($E7EE, again while inserts are pending), then a pending insert shows it
// ($E829).
void print_shifted_control(ScreenEditor& editor, std::uint8_t code) {
  if (editor.quote_mode && quote_mode_reverses(code)) {
    put_glyph(editor, petscii_glyph(code));
  } else if (code == kInsert) {
    insert_blank(editor);
  } else if (editor.insert_count > 0) {
    put_glyph(editor, petscii_glyph(code));
  } else {
    act_on_control_code(editor, code);
  }
}

// BASIC's prompt ($A376), carriage returns before and after.
constexpr const char* kReadyText = "\rREADY.\r";

void print_text(ScreenEditor& editor, const char* text) {
  for (; *text != '\0'; ++text) print_petscii(editor, static_cast<std::uint8_t>(*text));
}

}  // namespace

ScreenEditor whole_listing_editor(CharacterSet set) {
  ScreenEditor editor;
  editor.screen.character_set = set;
  return editor;
}

namespace {

// The machine's screen up to SEARCHING FOR $: after power-on the banner and
// READY., then LOAD"$",8 typed and RETURN.
ScreenEditor machine_screen_searching(CharacterSet set) {
  ScreenEditor editor;
  editor.screen.character_set = set;
  editor.bottom = ScreenBottom::Scrolls;
  clear_screen(editor);
  // The start-up message ($E473) after the power-on clear; the free count is
  // $A000-$0801 as $BDCD prints it.
  print_text(editor, "\r    **** COMMODORE 64 BASIC V2 ****\r\r");
  print_text(editor, " 64K RAM SYSTEM  38911 BASIC BYTES FREE\r");
  print_text(editor, kReadyText);
  // Typed at the prompt, each line ended by BASIC's carriage return; the
  // KERNAL's messages ($F5AF, $F5D2) start with one of their own.
  print_text(editor, "LOAD\"$\",8\r");
  print_text(editor, "\rSEARCHING FOR $");
  return editor;
}

// What follows SEARCHING FOR $ when the load fails. BASIC's error message
// starts on a line of its own, and LIST of no program prints nothing before
// READY.
void print_failed_load(ScreenEditor& editor, FailedLoad failed) {
  if (failed == FailedLoad::NeverEnds) {
    print_text(editor, "\rLOADING");
    return;
  }
  print_text(editor, "\r?FILE NOT FOUND  ERROR");
  print_text(editor, kReadyText);
  print_text(editor, "LIST\r");
  print_text(editor, kReadyText);
}

// The failed load printed onto `editor`, which shows SEARCHING FOR $, each
// frame, the screen as it stands first, handed to `on_frame`.
ScreenEditor played_failed_load(ScreenEditor editor, FailedLoad failed, FrameHook on_frame) {
  editor.on_frame = std::move(on_frame);
  show_frame(editor);
  print_failed_load(editor, failed);
  editor.on_frame = nullptr;
  return editor;
}

}  // namespace

ScreenEditor machine_screen_editor(CharacterSet set) {
  ScreenEditor editor = machine_screen_searching(set);
  print_text(editor, "\rLOADING");
  print_text(editor, kReadyText);
  print_text(editor, "LIST\r");
  return editor;
}

ScreenEditor machine_screen_after(FailedLoad failed, CharacterSet set, FrameHook on_frame) {
  return played_failed_load(machine_screen_searching(set), failed, std::move(on_frame));
}

ScreenEditor whole_listing_after(FailedLoad failed, CharacterSet set, FrameHook on_frame) {
  ScreenEditor editor = whole_listing_editor(set);
  print_text(editor, "SEARCHING FOR $");
  return played_failed_load(std::move(editor), failed, std::move(on_frame));
}

// QPLOP ($A717): the token's position counts keyword strings from the start
// of the table ($A09E).
// Codes past the last keyword run on to the table's end marker: $CC stops on
// it; $CD-$FE run past it and, as the 8-bit index wraps, into the table
// again, so that $CD lists as FOR, and so on.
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
    if ((c & kLastCharBit) != 0 || c == 0) return text;
  }
}

void print_petscii(ScreenEditor& editor, std::uint8_t code) {
  // Both returns end the line even inside quotes.
  if (code == kReturn || code == kShiftedReturn) {
    carriage_return(editor);
    record(editor, Happening::Return, code);
  } else if (code < 0x20) {
    print_unshifted_control(editor, code);
  } else if (code >= 0x80 && code < 0xA0) {
    print_shifted_control(editor, code);
  } else {
    if (code == kQuote) editor.quote_mode = !editor.quote_mode;
    put_glyph(editor, petscii_glyph(code));
  }
  // LOOP2 ($E6A8): while inserts are pending, every code ends quote mode, so
  // a quote that does not fill the last opened blank does not start it.
  if (editor.insert_count > 0) editor.quote_mode = false;
}

ListEnd list_program(ScreenEditor& editor, std::span<const BasicLine> lines, FirstReturn first,
                     std::span<const std::size_t> text_offsets) {
  const bool traced = !text_offsets.empty();
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const BasicLine& line = lines[n];
    editor.source = kNoSource;
    // $A6D4: a carriage return before every line.
    if (n > 0 || first == FirstReturn::Printed) print_petscii(editor, kReturn);
    char number[8];
    std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(line.number));
    // The number's digits come from its two bytes; they are traced to the
    // low one, which is a name's byte where a $00 in a name ended a line.
    constexpr std::size_t kNumberBytes = 2;
    if (traced) editor.source = static_cast<std::uint32_t>(text_offsets[n] - kNumberBytes);
    print_text(editor, number);
    print_petscii(editor, kBlank);
    // LIST's own quote flag, apart from the editor's QTSW: returns in the
    // text do not reset it.
    bool in_quotes = false;
    for (std::size_t i = 0; i < line.text.size(); ++i) {
      const std::uint8_t byte = line.text[i];
      if (traced) editor.source = static_cast<std::uint32_t>(text_offsets[n] + i);
      if (byte == kQuote) in_quotes = !in_quotes;
      if (byte < kFirstToken || byte == kPi || in_quotes) {
        print_petscii(editor, byte);
        continue;
      }
      if (traced && editor.events != nullptr) {
        editor.events->push_back(
            ListingEvent{byte == kSyntaxErrorToken ? Happening::SyntaxError : Happening::Keyword,
                         editor.source, byte});
      }
      for (const std::uint8_t c : keyword_text(byte)) print_petscii(editor, c);
      // After the end marker LIST falls into FOR ($A742), and BASIC reports
      // the error on a line of its own.
      if (byte == kSyntaxErrorToken) {
        editor.source = kNoSource;
        print_petscii(editor, kReturn);
        print_text(editor, "?SYNTAX  ERROR");
        return ListEnd::SyntaxError;
      }
    }
  }
  editor.source = kNoSource;
  return ListEnd::AfterLastLine;
}

Screen machine_screen(std::span<const BasicLine> lines, CharacterSet set) {
  return list_machine_screen(lines, set).screen;
}

ScreenCursor cursor_of(const ScreenEditor& editor) {
  return {editor.row, editor.column, editor.colour};
}

ScreenEditor list_whole_listing(std::span<const BasicLine> lines, CharacterSet set,
                                FrameHook on_frame) {
  ScreenEditor editor = whole_listing_editor(set);
  editor.on_frame = std::move(on_frame);
  show_frame(editor);
  list_program(editor, lines, FirstReturn::LeftOut);
  editor.on_frame = nullptr;
  return editor;
}

ScreenEditor list_machine_screen(std::span<const BasicLine> lines, CharacterSet set,
                                 FrameHook on_frame) {
  ScreenEditor editor = machine_screen_editor(set);
  editor.on_frame = std::move(on_frame);
  show_frame(editor);
  list_program(editor, lines, FirstReturn::Printed);
  print_text(editor, kReadyText);
  editor.on_frame = nullptr;
  return editor;
}

}  // namespace namequilt::list
