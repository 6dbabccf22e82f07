// Writes a screen model as a PNG picture, drawn as a C64 shows it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "c64/charset.h"
#include "c64/screen.h"
#include "listing/picture_encoders.h"

namespace namequilt::list {

// The text area is framed by a border of about the C64's proportions, and a
// screen shorter than the C64's 25 rows is filled up with blank rows so that
// a short listing still looks like a whole screen.
inline constexpr int kBorderColumns = 4;  // on the left and on the right, in cells
inline constexpr int kBorderRows = 4;     // above and below, in cells
inline constexpr int kPictureMinimumRows = kScreenRows;
inline constexpr int kPictureScale = 2;  // picture pixels per C64 pixel, in each direction
inline constexpr int kCellPixels = kGlyphSize * kPictureScale;  // a cell's side in the picture
// Where the text area's top left cell starts in the picture.
inline constexpr int kTextLeftPixels = kBorderColumns * kCellPixels;
inline constexpr int kTextTopPixels = kBorderRows * kCellPixels;

// The picture before it is encoded: one colour per pixel, row by row from the
// top, at its final size (kPictureScale included).
struct ScreenPicture {
  int width = 0;
  int height = 0;
  std::vector<Colour> pixels;

  Colour at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

ScreenPicture draw_screen(const Screen& screen);

// Rows of cells alone, without the border: kScreenColumns cells wide, the
// background where no glyph has ink. Drawn as draw_screen draws them, so that
// a part of the screen can be drawn again by itself.
ScreenPicture draw_text_rows(std::span<const ScreenRow> rows, CharacterSet set);

// What the encoders take (picture_encoders.h): the picture's colours as
// palette indices, kPalette, and a sink that appends to `bytes`.
std::vector<std::uint8_t> palette_indices(const ScreenPicture& picture);
NqPalette palette_of_c64();
NqByteSink byte_sink(std::vector<std::uint8_t>& bytes);

// False when the program was built without libpng; the PNG functions below
// then throw a `Failure` that says so.
bool png_output_available();

// The picture as the bytes of a PNG file (8-bit indexed colour, the 16
// colours of kPalette).
std::vector<std::uint8_t> encode_screen_png(const Screen& screen);

}  // namespace namequilt::list
