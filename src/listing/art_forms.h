// The forms art is read from and written to, and the one table that names
// them and holds each one's reader (the forms namequilt-compose takes) and
// writer (the forms namequilt-list --art gives). Every reader ends in the
// same rows of 16 legal PETSCII bytes; every writer starts from the names as
// the directory holds them. A new form is a new reader or writer, its
// ArtFormat and one line in the table. The table stands above the screen
// editor, which PETSCII streams are printed through.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "art/art_buffer.h"
#include "art/editor_picture.h"
#include "art/editor_screens.h"
#include "art/row_marks.h"
#include "art/typed_text.h"
#include "c64/screen.h"

namespace namequilt {

enum class ArtFormat {
  Auto,
  Typed,
  Numbers,
  Binary,
  Petmate,
  CArray,
  Screen,
  ScreenPrg,
  Seq,
  Png,
  Asm,
};

// Decodes a PNG file's pixels; failures name `file_name`. Decoding needs a
// library (libpng), so the host that runs the reading gives it.
using PictureDecoder = RgbPicture (*)(std::span<const std::uint8_t> bytes,
                                      std::string_view file_name);

struct ArtReading {
  ArtFormat format = ArtFormat::Auto;
  CodeMode code_mode = CodeMode::Screencodes;      // for numbers and binary
  CharacterSet set = CharacterSet::UpperGraphics;  // for typed text
  EditorSelection selection;                       // for editor files
  std::optional<int> width;                        // for screen dumps
  PictureMatching matching;                        // for pictures
  PictureDecoder decode_png = nullptr;             // for pictures; none: they are refused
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
  // Typed art only: the control codes typed by their names.
  std::vector<TypedControl> controls = {};
};

// The format a name on the command line stands for, and all the names of
// the forms read ("auto" first).
std::optional<ArtFormat> art_format_named(std::string_view name);
const char* art_format_name(ArtFormat format);
std::vector<std::string> art_format_names();
// The names as a message lists them: "typed, numbers, ... or png", with
// "auto" first when asked.
std::string art_format_list(bool with_auto);
// The forms namequilt-list writes: their names and, the same way, as a list.
std::vector<std::string> written_art_format_names();
std::string written_art_format_list();
bool is_written_format(ArtFormat format);
// Whether the form's bytes are no text (a terminal would show garbage).
bool is_binary_format(ArtFormat format);

// Whether the form is an artist's editor file (frames, areas, reverse cells).
bool is_editor_format(ArtFormat format);

// The editor form auto knows `content` as, by its content first and then by
// the ending of `file_name`, if any.
std::optional<ArtFormat> editor_form_of(std::span<const std::uint8_t> content,
                                        std::string_view file_name);

// namequilt-compose's options that only some forms take ("--frame", ...);
// whether `format` takes `option`; and what a refusal says the option is
// for: "editor files (petmate, c-array, screen, seq, png)".
std::vector<std::string> form_option_names();
bool form_takes_option(ArtFormat format, std::string_view option);
std::string forms_taking_option(std::string_view option);

// Reads the content of the art file `file_name` as `reading` says. Auto knows
// editor files by their content or name, then reads numbers when every token
// is a number and typed text otherwise; content that is none of these (not
// text) asks for --format. Failures name the file, and the line and column
// where the form has them.
ArtRows read_art(std::span<const std::uint8_t> content, std::string_view file_name,
                 const ArtReading& reading);

// The assemblers whose data lines the asm form writes.
enum class AsmSyntax { Kickass, Acme, Ca65, Tass64 };
std::optional<AsmSyntax> asm_syntax_named(std::string_view name);
std::vector<std::string> asm_syntax_names();

struct ArtWriting {
  ArtFormat format = ArtFormat::Typed;
  CharacterSet set = CharacterSet::UpperGraphics;
  AsmSyntax syntax = AsmSyntax::Acme;
  CodeMode code_mode = CodeMode::Screencodes;  // for asm
  // How many of the names are art rows whose own settings (type, blocks,
  // first sector, lock, open) the form leaves out, to be said with the rest.
  std::size_t rows_with_settings = 0;
};

struct WrittenArt {
  std::vector<std::uint8_t> bytes;
  // What the form could not carry as it stands, full lines for standard error.
  std::vector<std::string> notices;
};

// `names` as art of `writing.format`: 16 bytes a name as the directory holds
// them, $A0 padding included. The typed form leaves the padding off; numbers
// write it as blanks, since namequilt's rows have none, and say per byte what
// they cannot carry. The forms that hold cells (petmate, c-array, seq, the
// screen dumps and asm's screen codes) write each byte as the cell the
// listing shows for it: a control code inside the name's quotes as its
// reverse glyph, the padding as the shifted blank $60; what they cannot
// carry is said once, in one line with counts.
WrittenArt write_art(std::span<const std::uint8_t> names, const ArtWriting& writing);

}  // namespace namequilt
