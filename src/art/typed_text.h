// Art typed as text: each character is the C64 character that namequilt-list
// prints for it, and {...} escapes give control codes by name and any byte
// by number. One line is one name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "art/art_buffer.h"
#include "art/row_marks.h"
#include "c64/screen.h"
#include "c64/typed_characters.h"

namespace namequilt {

// The PETSCII codes of one typed line (UTF-8, no line end), at most
// `max_codes` of them. A failure names `where` and the column, e.g. where =
// "art.txt:3:" gives "art.txt:3:5: ...".
std::vector<std::uint8_t> read_typed_line(std::string_view line, CharacterSet set,
                                          std::size_t max_codes, std::string_view where);

// One character or escape of a typed line: where it stands (in bytes) and
// the code it reads as.
struct TypedPiece {
  std::size_t begin = 0;
  std::size_t length = 0;
  std::uint8_t code = 0;
};

// A typed line read piece by piece, for an editor that shows each as what it
// is: the pieces up to the first that read_typed_line refuses, and that
// refusal's text ("COLUMN: why"); the rest of the line is then left unread.
// No count is refused.
struct TypedPieces {
  std::vector<TypedPiece> pieces;
  std::string refused;
};
TypedPieces typed_line_pieces(std::string_view line, CharacterSet set);

// The names of the control codes the typed form writes as {name}, in the
// order of its table.
std::vector<std::string_view> typed_control_names();

// The code a control code's name (without braces, any case) stands for.
std::optional<std::uint8_t> typed_control_code(std::string_view name);

// A control code typed by its name ({red}, {rvs on}, ...) in a row: what
// --check speaks of where it stands inside the name's quotes. A code
// written as {$xx} is taken as meant, and is none of these.
struct TypedControl {
  std::size_t row = 0;    // the row, from 0
  std::size_t index = 0;  // its byte in the row, from 0
  std::string name;       // as the typed form names it, in braces: "{red}"
  bool operator==(const TypedControl&) const = default;
};

// Typed art: its rows, the lines that hold marks, and the control codes
// typed by their names.
struct TypedArt {
  ArtBuffer rows;
  std::vector<MarkedLine> marks;
  std::vector<TypedControl> controls;
};

// The whole text, one row per line, each row padded with $A0 as the drive pads
// names. CRLF line ends are accepted, a byte order mark is skipped and the
// final line end is optional. A line may begin with marks (settings, {link
// NAME}) or be a {file NAME} mark, which takes no row. Failures name
// `file_name`, line and column.
TypedArt read_typed_art(std::span<const std::uint8_t> text, std::string_view file_name,
                        CharacterSet set);

}  // namespace namequilt
