// namequilt's art source: the bytes of its source file, read as numbers or
// taken as they are, made into rows of legal PETSCII.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "art/art_buffer.h"

namespace namequilt {

// Turns a text source into legal PETSCII art: reads its numbers, applies the
// 16-byte row rule and the code rules.
ArtBuffer art_from_text(std::span<const std::uint8_t> text, CodeMode code_mode);

// Turns the content of a source file into legal PETSCII art: reads numbers
// from a text source, applies the 16-byte row rule and the code rules.
ArtBuffer art_from_source(std::vector<std::uint8_t> source, SourceMode source_mode,
                          CodeMode code_mode);

}  // namespace namequilt
