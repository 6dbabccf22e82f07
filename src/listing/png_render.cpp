#include "listing/png_render.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <new>

#include "base/messages.h"
#include "c64/charset.h"

#if NAMEQUILT_HAVE_PNG
#include <png.h>
#endif

namespace namequilt::list {

namespace {

void fill_rectangle(ScreenPicture& picture, int left, int top, int width, int height,
                    Colour colour) {
  for (int y = top; y < top + height; ++y) {
    const auto row = picture.pixels.begin() + static_cast<std::ptrdiff_t>(y) * picture.width;
    std::fill(row + left, row + left + width, colour);
  }
}

void draw_cell(ScreenPicture& picture, int left, int top, const ScreenCell& cell,
               CharacterSet set) {
  const Glyph& glyph = screen_code_glyph(cell.screen_code, set);
  for (int glyph_row = 0; glyph_row < kGlyphSize; ++glyph_row) {
    for (int glyph_column = 0; glyph_column < kGlyphSize; ++glyph_column) {
      const bool ink = (glyph[static_cast<std::size_t>(glyph_row)] & (0x80 >> glyph_column)) != 0;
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
  const int rows = std::max(static_cast<int>(screen.rows.size()), kPictureMinimumRows);
  ScreenPicture picture;
  picture.width = (kScreenColumns + 2 * kBorderColumns) * kCellPixels;
  picture.height = (rows + 2 * kBorderRows) * kCellPixels;
  picture.pixels.assign(
      static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height),
      kBorderColour);
  fill_rectangle(picture, kTextLeftPixels, kTextTopPixels, kScreenColumns * kCellPixels,
                 rows * kCellPixels, kBackgroundColour);
  draw_rows(picture, kTextLeftPixels, kTextTopPixels, screen.rows, screen.character_set);
  return picture;
}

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

namespace {

// Shared with libpng's callbacks. libpng reports errors by longjmp, which
// must not skip a destructor, so this holds only plain data and a pointer.
struct PngWriteState {
  std::vector<std::uint8_t>* bytes;
  char error[256];
};

[[noreturn]] void on_png_error(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngWriteState*>(png_get_error_ptr(png));
  std::snprintf(state->error, sizeof state->error, "%s", message);
  png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

void on_png_write(png_structp png, png_bytep data, png_size_t length) {
  auto* state = static_cast<PngWriteState*>(png_get_io_ptr(png));
  bool out_of_memory = false;
  try {
    state->bytes->insert(state->bytes->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    out_of_memory = true;
  }
  // Outside the handler, so that the longjmp leaves no exception behind.
  if (out_of_memory) png_error(png, "out of memory");
}

void on_png_flush(png_structp) {}

// Encodes `height` rows of `width` palette indices. No object with a
// destructor lives in this frame, so libpng's longjmp back to it is safe.
bool encode_indexed_png(const std::uint8_t* indices, int width, int height, PngWriteState* state) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, state, on_png_error, on_png_warning);
  if (png == nullptr) {
    std::snprintf(state->error, sizeof state->error, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(state->error, sizeof state->error, "out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, state, on_png_write, on_png_flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color palette[kPalette.size()];
  for (std::size_t index = 0; index < kPalette.size(); ++index) {
    palette[index] = png_color{kPalette[index].red, kPalette[index].green, kPalette[index].blue};
  }
  png_set_PLTE(png, info, palette, static_cast<int>(kPalette.size()));
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    png_write_row(png, indices + static_cast<std::ptrdiff_t>(y) * width);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool png_output_available() {
  return true;
}

std::vector<std::uint8_t> encode_screen_png(const Screen& screen) {
  const ScreenPicture picture = draw_screen(screen);
  std::vector<std::uint8_t> indices(picture.pixels.size());
  std::transform(picture.pixels.begin(), picture.pixels.end(), indices.begin(),
                 [](Colour colour) { return static_cast<std::uint8_t>(colour); });
  std::vector<std::uint8_t> bytes;
  PngWriteState state{&bytes, {}};
  if (!encode_indexed_png(indices.data(), picture.width, picture.height, &state)) {
    quit_with_format("Couldn't encode PNG picture: %s\n", state.error);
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

std::vector<std::uint8_t> encode_screen_png(const Screen&) {
  refuse_png();
}

#endif

}  // namespace namequilt::list
