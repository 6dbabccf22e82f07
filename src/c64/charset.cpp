#include "c64/charset.h"

#include <array>
#include <cstddef>

namespace namequilt {

namespace {

using CodePointTable = std::array<char32_t, kScreenCodesPerSet>;

// Screen code -> Unicode for both character sets. The graphics follow the
// mapping published with the "Symbols for Legacy Computing" proposal to
// Unicode (L2/19-025, Unicode 13): box drawing (U+2500), block elements
// (U+2580), geometric shapes (U+25A0), card suits, and the block
// U+1FB00..U+1FBFF for the lines and fills that have no older code point.
// The eighth-block names count from the top (horizontal) or from the left
// (vertical), e.g. U+1FB76 is the horizontal line in the second pixel row.
// Screen code $60 (a shifted blank) is U+00A0 so that it stays a distinct,
// non-breaking blank. tools/make_glyphs.py reads these tables to draw the
// 8x8 glyphs, so keep one code point per entry, in hexadecimal.
constexpr CodePointTable kUpperGraphics{
    // $00-$1F: @, A-Z, [, pound sign, ], up arrow, left arrow
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  //
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  //
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  //
    0x0058, 0x0059, 0x005A, 0x005B, 0x00A3, 0x005D, 0x2191, 0x2190,  //
    // $20-$3F: blank, punctuation and digits, as in ASCII
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  //
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  //
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  //
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  //
    // $40-$47: horizontal line, spade, vertical line, lines one eighth apart
    0x2500, 0x2660, 0x1FB72, 0x1FB78, 0x1FB77, 0x1FB76, 0x1FB7A, 0x1FB71,  //
    // $48-$4F: line, rounded corners, corner lines, diagonals
    0x1FB74, 0x256E, 0x2570, 0x256F, 0x1FB7C, 0x2572, 0x2571, 0x1FB7D,  //
    // $50-$57: corner line, ball, line, heart, line, rounded corner, cross, circle
    0x1FB7E, 0x25CF, 0x1FB7B, 0x2665, 0x1FB70, 0x256D, 0x2573, 0x25CB,  //
    // $58-$5F: club, line, diamond, cross, half shade, vertical line, pi, triangle
    0x2663, 0x1FB75, 0x2666, 0x253C, 0x1FB8C, 0x2502, 0x03C0, 0x25E5,  //
    // $60-$67: shifted blank, half blocks, edge lines, checker, edge line
    0x00A0, 0x258C, 0x2584, 0x2594, 0x2581, 0x258F, 0x2592, 0x2595,  //
    // $68-$6F: half shade, triangle, quarter block, box pieces, quarter block
    0x1FB8F, 0x25E4, 0x1FB87, 0x251C, 0x2597, 0x2514, 0x2510, 0x2582,  //
    // $70-$77: box pieces, left blocks, right and upper blocks
    0x250C, 0x2534, 0x252C, 0x2524, 0x258E, 0x258D, 0x1FB88, 0x1FB82,  //
    // $78-$7F: blocks, corner line, quadrants, box corner, quadrants
    0x1FB83, 0x2583, 0x1FB7F, 0x2596, 0x259D, 0x2518, 0x2598, 0x259A,  //
};

// The lower/upper-case set swaps the letters and replaces four graphics:
// $5E and $5F become fills, $69 a diagonal fill and $7A a check mark.
constexpr CodePointTable kLowerUpper{
    // $00-$1F: @, a-z, [, pound sign, ], up arrow, left arrow
    0x0040, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  //
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  //
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  //
    0x0078, 0x0079, 0x007A, 0x005B, 0x00A3, 0x005D, 0x2191, 0x2190,  //
    // $20-$3F: blank, punctuation and digits, as in ASCII
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  //
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  //
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  //
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  //
    // $40-$5F: horizontal line, A-Z, cross, half shade, vertical line, fills
    0x2500, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,     //
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,     //
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,     //
    0x0058, 0x0059, 0x005A, 0x253C, 0x1FB8C, 0x2502, 0x1FB96, 0x1FB98,  //
    // $60-$67: shifted blank, half blocks, edge lines, checker, edge line
    0x00A0, 0x258C, 0x2584, 0x2594, 0x2581, 0x258F, 0x2592, 0x2595,  //
    // $68-$6F: half shade, diagonal fill, quarter block, box pieces, quarter block
    0x1FB8F, 0x1FB99, 0x1FB87, 0x251C, 0x2597, 0x2514, 0x2510, 0x2582,  //
    // $70-$77: box pieces, left blocks, right and upper blocks
    0x250C, 0x2534, 0x252C, 0x2524, 0x258E, 0x258D, 0x1FB88, 0x1FB82,  //
    // $78-$7F: blocks, check mark, quadrants, box corner, quadrants
    0x1FB83, 0x2583, 0x2713, 0x2596, 0x259D, 0x2518, 0x2598, 0x259A,  //
};

constexpr std::uint8_t kScreenCodeMask = kScreenCodesPerSet - 1;

}  // namespace

char32_t screen_code_to_unicode(std::uint8_t screen_code, CharacterSet set) {
  // Reverse codes (128..255) look like their plain code; the caller shows the
  // reverse as a terminal attribute.
  const std::size_t index = screen_code & kScreenCodeMask;
  return set == CharacterSet::UpperGraphics ? kUpperGraphics[index] : kLowerUpper[index];
}

void append_utf8(std::string& out, char32_t code_point) {
  const auto byte = [&](char32_t value) { out.push_back(static_cast<char>(value)); };
  if (code_point < 0x80) {
    byte(code_point);
  } else if (code_point < 0x800) {
    byte(0xC0 | (code_point >> 6));
    byte(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    byte(0xE0 | (code_point >> 12));
    byte(0x80 | ((code_point >> 6) & 0x3F));
    byte(0x80 | (code_point & 0x3F));
  } else {
    byte(0xF0 | (code_point >> 18));
    byte(0x80 | ((code_point >> 12) & 0x3F));
    byte(0x80 | ((code_point >> 6) & 0x3F));
    byte(0x80 | (code_point & 0x3F));
  }
}

}  // namespace namequilt
