// The forms art can be given in, and the one table that names them and picks
// their reader. Every reader ends in the same rows of 16 legal PETSCII bytes;
// a new form is a new reader, its ArtFormat and one line in the table.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "art/art_buffer.h"
#include "art/editor_screens.h"
#include "art/row_marks.h"
#include "c64/screen.h"

namespace namequilt {

enum class ArtFormat { Auto, Typed, Numbers, Binary, Petmate, CArray, Screen };

struct ArtReading {
  ArtFormat format = ArtFormat::Auto;
  CodeMode code_mode = CodeMode::Screencodes;                  // for numbers and binary
  list::CharacterSet set = list::CharacterSet::UpperGraphics;  // for typed text
  EditorSelection selection;                                   // for editor files
  std::optional<int> width;                                    // for screen dumps
};

struct ArtRows {
  ArtBuffer rows;
  ArtFormat format;  // the form read, never Auto
  // Editor files only: what was dropped or assumed, full lines for standard
  // error, and whether the file draws in the C64's lower/upper case set.
  std::vector<std::string> notices;
  bool lower_set = false;
  // Editor files only: the colour (0-15) each byte of `rows` was drawn in.
  std::vector<std::uint8_t> colours;
  // Typed art only: the lines that hold marks (settings, files, links).
  std::vector<MarkedLine> marks;
};

// The format a name on the command line stands for, and all the names.
std::optional<ArtFormat> art_format_named(std::string_view name);
const char* art_format_name(ArtFormat format);
std::vector<std::string> art_format_names();
// The names as a message lists them: "typed, numbers, ... or screen", with
// "auto" first when asked.
std::string art_format_list(bool with_auto);

// Whether the form is an artist's editor file (frames, areas, reverse cells).
bool is_editor_format(ArtFormat format);

// Reads the content of the art file `file_name` as `reading` says. Auto knows
// editor files by their content or name, then reads numbers when every token
// is a number and typed text otherwise; content that is none of these (not
// text) asks for --format. Failures name the file, and the line and column
// where the form has them.
ArtRows read_art(std::span<const std::uint8_t> content, std::string_view file_name,
                 const ArtReading& reading);

}  // namespace namequilt
