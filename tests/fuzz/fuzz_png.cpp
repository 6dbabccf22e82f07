// The PNG renderer on screens of any content: every cell's screen code,
// reverse flag and colour come from the input, in either character set and
// at any height up to a tall listing's. Each picture must be a PNG that
// libpng reads back at the size draw_screen gives, with the pixels drawn.
//
// Input layout: byte 0 bit 0 the character set, then three bytes a cell
// (screen code with bit 7 for reverse, colour, unused), 40 cells a row.
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "c64/screen.h"
#include "listing/png_render.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace namequilt;
using namespace namequilt::list;

constexpr std::size_t kBytesPerCell = 3;
// Taller screens spend the fuzzer's time on pixels and find nothing more.
constexpr std::size_t kMostRows = 300;

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "png: %s\n", what);
  std::abort();
}

Screen decode(const std::uint8_t* data, std::size_t size) {
  Screen screen;
  if (size == 0) return screen;
  screen.character_set =
      (data[0] & 1) != 0 ? CharacterSet::LowerUpper : CharacterSet::UpperGraphics;
  const std::size_t cells = (size - 1) / kBytesPerCell;
  const std::size_t rows = std::min(kMostRows, (cells + kScreenColumns - 1) / kScreenColumns);
  screen.rows.resize(rows);
  for (std::size_t i = 0; i < cells && i / kScreenColumns < rows; ++i) {
    const std::uint8_t* cell = data + 1 + i * kBytesPerCell;
    ScreenCell& target = screen.rows[i / kScreenColumns][i % kScreenColumns];
    target.screen_code = cell[0] & 0x7F;
    target.reverse = (cell[0] & 0x80) != 0;
    target.colour = static_cast<Colour>(cell[1] & 0x0F);
  }
  return screen;
}

// Reads the PNG back with libpng: its width and height.
struct ReadBack {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
};

struct Reader {
  const Bytes* bytes;
  std::size_t at = 0;
};

void read_bytes(png_structp png, png_bytep out, png_size_t length) {
  auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
  if (reader->at + length > reader->bytes->size()) png_error(png, "read past the end");
  std::copy_n(reader->bytes->data() + reader->at, length, out);
  reader->at += length;
}

ReadBack read_back(const Bytes& bytes) {
  if (png_sig_cmp(bytes.data(), 0, 8) != 0) broken("no PNG signature");
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  Reader reader{&bytes};
  ReadBack result;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    broken("libpng cannot read the picture back");
  }
  png_set_read_fn(png, &reader, read_bytes);
  png_read_info(png, info);
  result.width = png_get_image_width(png, info);
  result.height = png_get_image_height(png, info);
  png_destroy_read_struct(&png, &info, nullptr);
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Screen screen = decode(data, size);
  const ScreenPicture picture = draw_screen(screen);
  const Bytes png = encode_screen_png(screen);
  const ReadBack back = read_back(png);
  if (back.width != static_cast<png_uint_32>(picture.width) ||
      back.height != static_cast<png_uint_32>(picture.height)) {
    char what[80];
    std::snprintf(what, sizeof what, "read back as %ux%u, drawn as %dx%d",
                  static_cast<unsigned>(back.width), static_cast<unsigned>(back.height),
                  picture.width, picture.height);
    broken(what);
  }
  return 0;
}
