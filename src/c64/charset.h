// The C64's two character sets: what each screen code looks like, as a
// Unicode code point for terminals and as an 8x8 bitmap for pictures.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "c64/screen.h"

namespace namequilt {

inline constexpr int kScreenCodesPerSet = 128;  // codes 128..255 are the reverse of 0..127
inline constexpr int kGlyphSize = 8;

// Code point that shows `screen_code` (0..127) of `set` in a terminal.
char32_t screen_code_to_unicode(std::uint8_t screen_code, CharacterSet set);

// UTF-8 encoding of one code point, appended to `out`: how the listing
// prints a character, and how the typed form writes one.
void append_utf8(std::string& out, char32_t code_point);

// One byte per pixel row, top row first; bit 7 is the leftmost pixel.
using Glyph = std::array<std::uint8_t, kGlyphSize>;

// Bitmap of `screen_code` (0..127) of `set`, not reversed.
const Glyph& screen_code_glyph(std::uint8_t screen_code, CharacterSet set);

}  // namespace namequilt
