/*
 * Turns a screen model into coloured pixels and, where libpng was built in, into the bytes of a
 * PNG. draw_screen and draw_text_rows first fill a picture with plain colour and then share
 * draw_rows, which paints only the glyphs' pixels over it. encode_screen_png converts the result
 * to palette indices and passes them, with the palette and a sink over its byte vector, to the
 * encoder that picture_encoders supplies. The drawing functions keep no state between calls.
 */
#include "listing/png_render.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <new>

#include "base/messages.h"
#include "c64/charset.h"
#include "listing/picture_encoders.h"

namespace namequilt::list {

namespace {

// The rectangle must lie inside the picture, as nothing is clipped here. Its right and bottom
// edges are exclusive.
void fill_rectangle(ScreenPicture& picture, int left, int top, int width, int height,
                    Colour colour) {
  for (int y = top; y < top + height; ++y) {
    const auto row = picture.pixels.begin() + static_cast<std::ptrdiff_t>(y) * picture.width;
    std::fill(row + left, row + left + width, colour);
  }
}

// Paints only the pixels that take the cell's colour, so the area must already hold the
// background.
void draw_cell(ScreenPicture& picture, int left, int top, const ScreenCell& cell,
               CharacterSet set) {
  const Glyph& glyph = screen_code_glyph(cell.screen_code, set);
  for (int glyph_row = 0; glyph_row < kGlyphSize; ++glyph_row) {
    for (int glyph_column = 0; glyph_column < kGlyphSize; ++glyph_column) {
      // Bit 7 is the leftmost pixel: column 0 tests 0x80 and column 3 tests 0x10.
      const bool ink = (glyph[static_cast<std::size_t>(glyph_row)] & (0x80 >> glyph_column)) != 0;
      // In a reversed cell the test flips: pixels without ink get the colour and the glyph's shape
      // stays background.
      if (ink != cell.reverse) {
        fill_rectangle(picture, left + glyph_column * kPictureScale,
                       top + glyph_row * kPictureScale, kPictureScale, kPictureScale, cell.colour);
      }
    }
  }
}

// The cells of `rows` with their top left at (left, top), onto the background.
void draw_rows(ScreenPicture& picture, int left, int top, std::span<const ScreenRow> rows,
               CharacterSet set) {
  for (std::size_t row = 0; row < rows.size(); ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      draw_cell(picture, left + column * kCellPixels, top + static_cast<int>(row) * kCellPixels,
                rows[row][static_cast<std::size_t>(column)], set);
    }
  }
}

}  // namespace

ScreenPicture draw_screen(const Screen& screen) {
  // A screen of 3 rows is drawn as 25, or 33 cells high with the border; one of 30 rows comes to
  // 38. The added rows have no cells to draw and stay plain background.
  const int rows = std::max(static_cast<int>(screen.rows.size()), kPictureMinimumRows);
  ScreenPicture picture;
  picture.width = (kScreenColumns + 2 * kBorderColumns) * kCellPixels;
  picture.height = (rows + 2 * kBorderRows) * kCellPixels;
  // The whole picture starts as border; the text area is then filled over it, and the glyphs over
  // that. The order matters, since each step overwrites the one before.
  picture.pixels.assign(
      static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height),
      kBorderColour);
  fill_rectangle(picture, kTextLeftPixels, kTextTopPixels, kScreenColumns * kCellPixels,
                 rows * kCellPixels, kBackgroundColour);
  draw_rows(picture, kTextLeftPixels, kTextTopPixels, screen.rows, screen.character_set);
  return picture;
}

// The index is the enumerator's own value, so the values of Colour must match the order of
// kPalette.
std::vector<std::uint8_t> palette_indices(const ScreenPicture& picture) {
  std::vector<std::uint8_t> indices(picture.pixels.size());
  std::transform(picture.pixels.begin(), picture.pixels.end(), indices.begin(),
                 [](Colour colour) { return static_cast<std::uint8_t>(colour); });
  return indices;
}

// The result points into kPalette and owns nothing.
NqPalette palette_of_c64() {
  static_assert(sizeof(Rgb) == 3, "kPalette is read as bytes of red, green and blue");
  return {reinterpret_cast<const unsigned char*>(kPalette.data()),
          static_cast<int>(kPalette.size())};
}

// The sink holds the address of `bytes`, so the vector must stay alive and in place until the
// encoder has finished.
NqByteSink byte_sink(std::vector<std::uint8_t>& bytes) {
  return {&bytes, [](void* context, const unsigned char* data, std::size_t length) {
            auto* into = static_cast<std::vector<std::uint8_t>*>(context);
            // The callback is called from C code, which an exception must not unwind through, so
            // bad_alloc becomes a return of 0.
            try {
              into->insert(into->end(), data, data + length);
            } catch (const std::bad_alloc&) {
              return 0;  // the encoder fails with "out of memory"
            }
            return 1;
          }};
}

// No rows are added to reach a minimum here: an empty span gives a picture of height 0 without
// pixels.
ScreenPicture draw_text_rows(std::span<const ScreenRow> rows, CharacterSet set) {
  ScreenPicture picture;
  picture.width = kScreenColumns * kCellPixels;
  picture.height = static_cast<int>(rows.size()) * kCellPixels;
  picture.pixels.assign(
      static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height),
      kBackgroundColour);
  draw_rows(picture, 0, 0, rows, set);
  return picture;
}

#if NAMEQUILT_HAVE_PNG

bool png_output_available() {
  return true;
}

std::vector<std::uint8_t> encode_screen_png(const Screen& screen) {
  const char* why = nullptr;
  const PictureEncoders* encoders = picture_encoders(&why);
  // The encoders can be found and still lack PNG, in which case `why` may be null and the message
  // falls back to "no encoder".
  if (encoders == nullptr || encoders->encode_png == nullptr) {
    quit_with_format("PNG output is not available: %s\n", why != nullptr ? why : "no encoder");
  }
  const ScreenPicture picture = draw_screen(screen);
  // Not const, because NqIndexedPicture takes a writable pointer.
  std::vector<std::uint8_t> indices = palette_indices(picture);
  std::vector<std::uint8_t> bytes;
  char error[256] = {};
  if (encoders->encode_png({indices.data(), picture.width, picture.height}, palette_of_c64(),
                           byte_sink(bytes), error, sizeof error) == 0) {
    // `bytes` may hold part of a file by now, which is given up here and not returned.
    quit_with_format("Couldn't encode PNG picture: %s\n", error);
  }
  return bytes;
}

#else  // built without libpng

namespace {

// What to do about it is part of the message: the package to build with.
[[noreturn]] void refuse_png() {
#if defined(_WIN32)
  quit_with_message("PNG output is not available in the Windows build of namequilt-list");
#else
  quit_with_message(
      "PNG output is not available: namequilt-list was built without libpng "
      "(install libpng-dev and build it again)");
#endif
}

}  // namespace

bool png_output_available() {
  return false;
}

// refuse_png does not return, so no value is needed here.
std::vector<std::uint8_t> encode_screen_png(const Screen&) {
  refuse_png();
}

#endif

}  // namespace namequilt::list
