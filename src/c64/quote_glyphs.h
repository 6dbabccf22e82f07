// What a control code shows inside a name's quotes: the screen editor stores
// it as a reverse glyph instead of acting on it. One rule for the listing,
// which prints names so, and for the art readers, which take a reverse cell
// inside the quotes as the byte that shows it.
#pragma once

#include <cstdint>
#include <optional>

#include "c64/screen.h"

namespace namequilt {

// Screen code (0..127) and reverse flag of a byte the editor stores as a
// character. Control codes give the glyph they show in quote mode or while
// inserts are pending: the code with bit 7 set, so $00-$1F is the reverse of
// screen code $00-$1F and $80-$9F the reverse of $40-$5F.
struct CellGlyph {
  std::uint8_t screen_code;
  bool reverse;
  bool operator==(const CellGlyph&) const = default;
};
CellGlyph petscii_glyph(std::uint8_t code);

// Whether quote mode shows a control code as its reverse glyph
// (petscii_glyph) instead of acting on it: every code of $00-$1F and $80-$9F
// but the two returns and DEL, which act inside quotes too.
bool quote_mode_reverses(std::uint8_t code);

// The byte a name holds so that the listing shows reverse screen code
// `screen_code` (bit 7 set) inside the name's quotes in `set`: the control
// code whose reverse glyph it is, else the lowest one whose glyph has the
// same pixels in that set. Never $00, which ends the BASIC line when the
// listing is relinked, nor a return or DEL, which act. Nothing when no byte
// shows it (and for a screen code without bit 7).
std::optional<std::uint8_t> byte_showing_in_quotes(std::uint8_t screen_code, CharacterSet set);

}  // namespace namequilt
