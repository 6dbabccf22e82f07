// The picture encoders: libpng and giflib behind a plain C interface, so that
// they can live in a module of their own that namequilt-list loads only when
// it writes a picture (a listing then never loads libpng, zlib or giflib), or
// be linked in where there are no modules. Nothing of C++ crosses the
// interface: the encoders know bytes and the caller's sink, never a Failure.
#pragma once

#include <cstddef>

extern "C" {

// Where the encoded bytes go: `write` returns 1, or 0 when it cannot take
// them (out of memory), which fails the encoding.
struct NqByteSink {
  void* context;
  int (*write)(void* context, const unsigned char* bytes, std::size_t length);
};

// A picture as palette indices, row by row from the top. giflib masks each
// row's indices to the palette's bits in place, which leaves indices below
// `colours` as they are.
struct NqIndexedPicture {
  unsigned char* indices;
  int width;
  int height;
};

// The palette: `colours` entries of red, green and blue.
struct NqPalette {
  const unsigned char* rgb;
  int colours;
};

// Each returns 1, or 0 with the reason in `error` (a terminated text of at
// most `error_size` bytes).
using NqEncodePng = int (*)(NqIndexedPicture picture, NqPalette palette, NqByteSink sink,
                            char* error, std::size_t error_size);

// A GIF89a that loops, written frame by frame: gif_open writes the header,
// the screen of `width` by `height` with `background` and the palette, and
// the loop; each gif_put_frame one frame at (left, top) with its delay, drawn
// over the ones before; gif_close the trailer, and frees the writer whatever
// came before (also after a failure). gif_open returns null on a failure.
using NqGifOpen = void* (*)(int width, int height, int background, NqPalette palette,
                            NqByteSink sink, char* error, std::size_t error_size);
using NqGifPutFrame = int (*)(void* writer, NqIndexedPicture picture, int left, int top,
                              int centiseconds, char* error, std::size_t error_size);
using NqGifClose = int (*)(void* writer, char* error, std::size_t error_size);

// The encoders under the names the module exports (picture_encoders.cpp),
// each where its library was found.
int namequilt_encode_png(NqIndexedPicture picture, NqPalette palette, NqByteSink sink, char* error,
                         std::size_t error_size);
void* namequilt_gif_open(int width, int height, int background, NqPalette palette, NqByteSink sink,
                         char* error, std::size_t error_size);
int namequilt_gif_put_frame(void* writer, NqIndexedPicture picture, int left, int top,
                            int centiseconds, char* error, std::size_t error_size);
int namequilt_gif_close(void* writer, char* error, std::size_t error_size);

}  // extern "C"

namespace namequilt::list {

// The encoders this program reaches; a field is null where the program was
// built without that library.
struct PictureEncoders {
  NqEncodePng encode_png = nullptr;
  NqGifOpen gif_open = nullptr;
  NqGifPutFrame gif_put_frame = nullptr;
  NqGifClose gif_close = nullptr;
};

// The encoders, linked in or loaded on the first call (a build links one of
// the two ways; see CMakeLists.txt). Null when they cannot be loaded, with
// the reason in `why`.
const PictureEncoders* picture_encoders(const char** why);

}  // namespace namequilt::list
