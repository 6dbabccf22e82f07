// The characters that show each byte in a set, as text: the character table
// read backwards. The typed form reads them, and names are written with them
// wherever a tool shows a name.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "c64/screen.h"

namespace namequilt {

inline constexpr std::int16_t kNoScreenCode = -1;

// The screen code that shows code point `c` in `set`; the lower one where two do.
std::optional<std::uint8_t> screen_code_of(char32_t c, CharacterSet set);

// The PETSCII code of each ASCII character that stands for itself,
// kNoScreenCode for the others (escapes, unknown and refused characters). In
// the upper-case/graphics set a lower-case letter reads as its capital.
using AsciiCodes = std::array<std::int16_t, 0x80>;
const AsciiCodes& ascii_codes_of(CharacterSet set);

// The byte a single character reads as, when it reads as one by itself.
std::optional<std::uint8_t> code_read_back(char32_t c, CharacterSet set);

// A name in the typed form, as one line (UTF-8, no line end): the $A0 padding
// at its end left off, each other byte as the character that this form reads
// back as the same byte, and every byte that has none as {$xx}. Reading the
// line back with `read_typed_line` gives the name without its padding.
std::string typed_name(std::span<const std::uint8_t> name, CharacterSet set);

// The typed text of one byte: its character, or {$xx}.
const std::string& typed_byte(std::uint8_t byte, CharacterSet set);

// A name as a line of typed art: as typed_name, but a final character that
// an editor could take for trailing white space is written as {$xx}, so that
// stripping it on save cannot change the name.
std::string typed_row_text(std::span<const std::uint8_t> name, CharacterSet set);

}  // namespace namequilt
