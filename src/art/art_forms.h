// The forms art can be given in, and the one switch that picks a reader. Every
// reader ends in the same rows of 16 legal PETSCII bytes; a new form is a new
// reader file and one line in the switch.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "art/art_buffer.h"
#include "list/screen.h"

namespace namequilt {

enum class ArtFormat { Auto, Typed, Numbers, Binary };

struct ArtReading {
  ArtFormat format = ArtFormat::Auto;
  CodeMode code_mode = CodeMode::Screencodes;                  // for numbers and binary
  list::CharacterSet set = list::CharacterSet::UpperGraphics;  // for typed text
};

struct ArtRows {
  ArtBuffer rows;
  ArtFormat format;  // the form read, never Auto
};

// The format a name on the command line stands for.
std::optional<ArtFormat> art_format_named(std::string_view name);
const char* art_format_name(ArtFormat format);

// Reads the content of the art file `file_name` as `reading` says. Auto reads
// numbers when every token is a number, typed text otherwise. Failures name
// the file, and the line and column where the form has them.
ArtRows read_art(std::span<const std::uint8_t> content, std::string_view file_name,
                 const ArtReading& reading);

}  // namespace namequilt
