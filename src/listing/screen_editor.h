// LIST and the KERNAL screen editor: how the lines of a BASIC program end up
// as cells of the 40-column screen.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "c64/quote_glyphs.h"
#include "c64/screen.h"
#include "listing/basic_program.h"
#include "listing/listing_events.h"

namespace namequilt::list {

// The machine's screen: 25 rows of 40 columns.
inline constexpr int kMachineRows = kScreenRows;

// What happens below the screen's last row. The whole-listing view is a tall
// screen: a row below its last is added, so it never scrolls. The machine's
// screen has kMachineRows rows and scrolls as the KERNAL scrolls it.
enum class ScreenBottom { Grows, Scrolls };

// The rows [first, end) that may differ from the screen the last frame
// showed: every row the editor wrote, moved or cleared since then (rows
// added or dropped at the bottom among them). The first frame's are all.
struct ChangedRows {
  std::size_t first = 0;
  std::size_t end = std::numeric_limits<std::size_t>::max();
};

// Sees the screen while the editor prints: each time a line is finished (a
// carriage return) and each time the screen scrolls, so that a caller can
// play the listing as the machine shows it, and the rows changed since the
// frame before, so that it need not look at the others.
using FrameHook = std::function<void(const Screen&, ChangedRows)>;

// The screen editor's state while it prints: the screen and its line-link
// table, the cursor and the print modes, each named after the KERNAL's own.
struct ScreenEditor {
  Screen screen;
  // The line-link table ($D9): true where a row continues the row above as
  // the second row of one logical line. As long as screen.rows.
  std::vector<bool> line_links;
  ScreenBottom bottom = ScreenBottom::Grows;
  int row = 0;                  // TBLX, counted from the screen's first row
  int column = 0;               // the physical column, 0..39
  bool quote_mode = false;      // QTSW ($D4)
  bool reverse_mode = false;    // RVS ($C7)
  int insert_count = 0;         // INSRT ($D8): blanks opened by $94 and not yet filled
  Colour colour = kTextColour;  // COLOR ($0286)
  // The colour the tall screen's rows below its last were cleared in: at the
  // start, or by the last clear.
  Colour cleared_colour = kTextColour;
  // Glyphs stored so far, each where the cursor stood: how a reader of what
  // was printed tells a printed blank from a cleared cell.
  std::uint64_t glyphs_stored = 0;
  // The program offset of the byte being printed, kept in every cell it
  // writes; kNoSource while LIST prints what is its own.
  std::uint32_t source = kNoSource;
  // When set, what the editor does with each byte that has a source.
  std::vector<ListingEvent>* events = nullptr;
  // When set, called with the screen at each frame (see FrameHook); unset,
  // printing costs nothing more.
  FrameHook on_frame;
  // The rows changed since the last frame.
  ChangedRows changed;
};

// The whole-listing view's starting state: a tall screen, cleared, the cursor
// on its first row, light blue text.
ScreenEditor whole_listing_editor(CharacterSet set);

// The machine's screen as it stands when LIST starts: after power-on the
// banner and READY., then LOAD"$",8 typed and RETURN, the drive's replies,
// READY., and LIST typed and RETURN. The cursor is on the row below LIST.
ScreenEditor machine_screen_editor(CharacterSet set);

// The colour a colour code sets ($E8DA), or nothing for another code.
std::optional<Colour> colour_of_code(std::uint8_t code);

// The token on which LIST's keyword search stops at the table's end marker.
inline constexpr std::uint8_t kSyntaxErrorToken = 0xCC;

// What LIST prints for a byte of $80 or above outside quotes: the keyword's
// characters. $FF (pi) is not a keyword and prints as itself; $CC prints the
// table's end marker $00 (LIST then stops with a syntax error).
std::vector<std::uint8_t> keyword_text(std::uint8_t token);

// One character through the screen editor (CHROUT to the screen, $E716).
void print_petscii(ScreenEditor& editor, std::uint8_t code);

// Whether LIST's carriage return before its first line is printed. The
// whole-listing view starts on the row that return leads to.
enum class FirstReturn { Printed, LeftOut };

// How LIST ended: after its last line, or with BASIC's "?SYNTAX  ERROR" for
// token $CC. READY., which follows either way, is the caller's to print.
enum class ListEnd { AfterLastLine, SyntaxError };

// LIST ($A69C): before each line a carriage return, then the line number, a
// blank and the text, keywords expanded outside LIST's own quote flag. With
// `text_offsets` (one per line, as relink_program gives them) each text byte
// is printed with its program offset as the editor's source, and the
// keywords are recorded among the editor's events.
ListEnd list_program(ScreenEditor& editor, std::span<const BasicLine> lines, FirstReturn first,
                     std::span<const std::size_t> text_offsets = {});

// The machine's 25 rows when LIST of `lines` is done: the rows before the
// listing, LIST with its carriage return before every line, and READY., all
// scrolled as the KERNAL scrolls them.
Screen machine_screen(std::span<const BasicLine> lines, CharacterSet set);

// Where the cursor stands and the colour it prints in (COLOR, $0286); when
// the editor waits for input, the cell there blinks reversed in that colour
// ($EA4D..$EA5E).
struct ScreenCursor {
  int row = 0;
  int column = 0;
  Colour colour = kTextColour;
};
ScreenCursor cursor_of(const ScreenEditor& editor);

// How LOAD"$",8 ends when the drive fails to read the directory: before it
// has sent a block, the KERNAL reports ?FILE NOT FOUND  ERROR after
// SEARCHING FOR $, and LIST, typed next, lists nothing; once it has sent one,
// LOADING stays and the C64 waits forever, so LIST is never typed.
enum class FailedLoad { FileNotFound, NeverEnds };

// The machine's 25 rows after that LOAD (and LIST, where it runs), and the
// whole-listing view of the same: the rows from SEARCHING FOR $ on, on the
// tall screen. `on_frame` as below.
ScreenEditor machine_screen_after(FailedLoad failed, CharacterSet set, FrameHook on_frame = {});
ScreenEditor whole_listing_after(FailedLoad failed, CharacterSet set, FrameHook on_frame = {});

// The editors those two views leave, their cursor included. `on_frame`, when
// set, sees the screen as LIST starts and then at each frame while it prints.
ScreenEditor list_whole_listing(std::span<const BasicLine> lines, CharacterSet set,
                                FrameHook on_frame = {});
ScreenEditor list_machine_screen(std::span<const BasicLine> lines, CharacterSet set,
                                 FrameHook on_frame = {});

}  // namespace namequilt::list
