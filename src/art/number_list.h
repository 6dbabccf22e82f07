// Art given as text: a list of numbers, one per art byte.
#pragma once

#include <cstdint>
#include <span>

#include "art/art_buffer.h"

namespace namequilt {

// Splits the text into tokens at blanks, commas and line ends and keeps every
// token whose value is below 256, in order. A token's value is decimal, or
// hexadecimal after "0x" or "$"; sums wrap modulo 2^32, and a token with
// anything that is not a digit of the base has no value and is dropped. The text ends at its first
// zero byte. A carriage return directly before a line feed belongs to the line end.
ArtBuffer load_text_art(std::span<const std::uint8_t> text);

// The same reading, but each accepted value v is stored as code_of_value[v]:
// a code conversion then costs no second pass over the art.
ArtBuffer load_text_art(std::span<const std::uint8_t> text,
                        std::span<const std::uint8_t, 256> code_of_value);

}  // namespace namequilt
