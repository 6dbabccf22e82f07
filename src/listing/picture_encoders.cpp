// The encoders behind picture_encoders.h. They use nothing of the C++
// library (no allocation, no exception), so that the module they make needs
// only libpng, giflib and the C library.
#include "listing/picture_encoders.h"

#include <cstdio>
#include <cstdlib>

#if NAMEQUILT_HAVE_PNG
#include <png.h>
#endif
#if NAMEQUILT_HAVE_GIF
#include <gif_lib.h>
#endif

namespace {

// Text longer than the buffer is cut to error_size - 1 characters and still terminated. Passing it
// through "%s" keeps a percent sign in a library's message from being read as a format.
[[maybe_unused]] void set_error(char* error, std::size_t error_size, const char* text) {
  std::snprintf(error, error_size, "%s", text);
}

}  // namespace

#if NAMEQUILT_HAVE_PNG

namespace {

// Shared with libpng's callbacks. libpng reports errors by longjmp, which
// must not skip a destructor, so this holds only plain data.
struct PngWriteState {
  NqByteSink sink;
  char* error;
  std::size_t error_size;
};

// libpng requires that its error handler never return. The message is copied into the caller's
// buffer before the jump, because the landing point in namequilt_encode_png destroys the png
// struct and only returns 0.
[[noreturn]] void on_png_error(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngWriteState*>(png_get_error_ptr(png));
  set_error(state->error, state->error_size, message);
  png_longjmp(png, 1);
}

// Warnings are dropped and the encoding goes on; without a handler libpng would print them to
// stderr.
void on_png_warning(png_structp, png_const_charp) {}

void on_png_write(png_structp png, png_bytep data, png_size_t length) {
  auto* state = static_cast<PngWriteState*>(png_get_io_ptr(png));
  // png_error does not return: it reaches on_png_error, which jumps out through libpng's frames.
  if (state->sink.write(state->sink.context, data, length) == 0) png_error(png, "out of memory");
}

// The sink takes the bytes at once, so there is nothing to flush. The empty function is still
// needed, since libpng's default flush would treat the io pointer as a FILE.
void on_png_flush(png_structp) {}

}  // namespace

// 8-bit indexed colour. No object with a destructor lives in this frame, so
// libpng's longjmp back to it is safe.
extern "C" int namequilt_encode_png(NqIndexedPicture picture, NqPalette palette, NqByteSink sink,
                                    char* error, std::size_t error_size) {
  // libpng keeps the address of this local for its callbacks, so each path below destroys the png
  // struct before returning.
  PngWriteState state{sink, error, error_size};
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, on_png_error, on_png_warning);
  if (png == nullptr) {
    set_error(error, error_size, "out of memory");
    return 0;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    set_error(error, error_size, "out of memory");
    return 0;
  }
  // setjmp returns 0 at first and 1 after an error, with the reason already in `error`. Both
  // pointers are set before it and not changed after it until they are destroyed, so their values
  // still hold after the jump. Calls that can raise a libpng error belong below this point.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return 0;
  }
  png_set_write_fn(png, &state, on_png_write, on_png_flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
               static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color colours[PNG_MAX_PALETTE_LENGTH];
  // The count is limited to the array's size, so 300 colours would be cut to 256 and 16 stay 16.
  const int count =
      palette.colours < PNG_MAX_PALETTE_LENGTH ? palette.colours : PNG_MAX_PALETTE_LENGTH;
  for (int index = 0; index < count; ++index) {
    colours[index] =
        png_color{palette.rgb[3 * index], palette.rgb[3 * index + 1], palette.rgb[3 * index + 2]};
  }
  // The palette has to be set before png_write_info, which writes the chunks that come before the
  // pixels.
  png_set_PLTE(png, info, colours, count);
  png_write_info(png, info);
  for (int y = 0; y < picture.height; ++y) {
    // Rows lie `width` bytes apart without padding. Widening y first keeps the offset of a large
    // picture from overflowing int.
    png_write_row(png, picture.indices + static_cast<std::ptrdiff_t>(y) * picture.width);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return 1;
}

#endif  // NAMEQUILT_HAVE_PNG

#if NAMEQUILT_HAVE_GIF

namespace {

// UserData is the sink pointer given to EGifOpen. A negative length is refused before the cast,
// which would turn it into a huge size.
int on_gif_write(GifFileType* gif, const GifByteType* data, int length) {
  const auto* sink = static_cast<const NqByteSink*>(gif->UserData);
  if (length < 0 || sink->write(sink->context, data, static_cast<std::size_t>(length)) == 0) {
    return 0;  // giflib reports the short write
  }
  return length;
}

// GifErrorString returns null for a code it does not know, and null must not reach "%s".
void set_gif_error(char* error, std::size_t error_size, int code) {
  const char* reason = GifErrorString(code);
  set_error(error, error_size, reason != nullptr ? reason : "unknown error");
}

// The writer: giflib's file and the sink it writes to, which must outlive it.
struct GifWriter {
  GifFileType* gif;
  NqByteSink sink;
};

// Checks the result of a giflib call already made. In an && chain the first failure stops the
// later calls, so its reason stays in `error`.
bool put(GifWriter* writer, int result, char* error, std::size_t error_size) {
  if (result != GIF_ERROR) return true;
  set_gif_error(error, error_size, writer->gif->Error);
  return false;
}

// NETSCAPE2.0 application extension: play again and again.
bool put_loop_forever(GifWriter* writer, char* error, std::size_t error_size) {
  // A list of characters has no terminating zero, so sizeof is 11, the exact length of the block.
  static const GifByteType kApplication[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  static const GifByteType kLoopCountZero[] = {1, 0, 0};
  GifFileType* gif = writer->gif;
  return put(writer, EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE), error, error_size) &&
         put(writer, EGifPutExtensionBlock(gif, sizeof kApplication, kApplication), error,
             error_size) &&
         put(writer, EGifPutExtensionBlock(gif, sizeof kLoopCountZero, kLoopCountZero), error,
             error_size) &&
         put(writer, EGifPutExtensionTrailer(gif), error, error_size);
}

}  // namespace

extern "C" void* namequilt_gif_open(int width, int height, int background, NqPalette palette,
                                    NqByteSink sink, char* error, std::size_t error_size) {
  auto* writer = static_cast<GifWriter*>(std::calloc(1, sizeof(GifWriter)));
  if (writer == nullptr) {
    set_gif_error(error, error_size, E_GIF_ERR_NOT_ENOUGH_MEM);
    return nullptr;
  }
  // giflib keeps the sink's address beyond this call, so it gets the copy in the heap block and
  // not the parameter, which ends on return.
  writer->sink = sink;
  int code = 0;
  writer->gif = EGifOpen(&writer->sink, on_gif_write, &code);
  if (writer->gif == nullptr) {
    std::free(writer);
    // Without a GifFileType there is no Error field to read, so the reason comes through `code`
    // and not through put.
    set_gif_error(error, error_size, code);
    return nullptr;
  }
  // This must come before EGifPutScreenDesc, which writes the version into the file's header.
  EGifSetGifVersion(writer->gif, true);  // GIF89a, for the delays and the loop
  GifColorType colours[256];
  const int count = palette.colours < 256 ? palette.colours : 256;
  for (int index = 0; index < count; ++index) {
    colours[index] = {palette.rgb[3 * index], palette.rgb[3 * index + 1],
                      palette.rgb[3 * index + 2]};
  }
  // giflib makes a map only for a power of two of colours, such as 16, and returns null for other
  // counts.
  ColorMapObject* colour_map = GifMakeMapObject(count, colours);
  bool written = colour_map != nullptr;
  if (!written) set_gif_error(error, error_size, E_GIF_ERR_NOT_ENOUGH_MEM);
  written = written &&
            put(writer, EGifPutScreenDesc(writer->gif, width, height, 8, background, colour_map),
                error, error_size) &&
            put_loop_forever(writer, error, error_size);
  GifFreeMapObject(colour_map);  // the screen keeps a copy
  if (!written) {
    char ignored[1];
    // Closing releases giflib's file and the writer. Its own error goes to a one-byte buffer,
    // which holds just the terminator, so the first reason in `error` survives.
    namequilt_gif_close(writer, ignored, sizeof ignored);
    return nullptr;
  }
  return writer;
}

extern "C" int namequilt_gif_put_frame(void* opened, NqIndexedPicture picture, int left, int top,
                                       int centiseconds, char* error, std::size_t error_size) {
  auto* writer = static_cast<GifWriter*>(opened);
  GifFileType* gif = writer->gif;
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;  // each frame draws over the ones before
  control.UserInputFlag = false;
  // The file stores the delay in 16 bits, so 70000 becomes 65535 and does not wrap to 4464.
  control.DelayTime = centiseconds < 0xFFFF ? centiseconds : 0xFFFF;
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  const std::size_t length = EGifGCBToExtension(&control, extension);
  // The control extension applies to the image that follows it, so it is written first. The null
  // colour map makes the frame use the palette that namequilt_gif_open wrote.
  if (!put(writer,
           EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension),
           error, error_size) ||
      !put(writer, EGifPutImageDesc(gif, left, top, picture.width, picture.height, false, nullptr),
           error, error_size)) {
    return 0;
  }
  for (int y = 0; y < picture.height; ++y) {
    GifPixelType* line = picture.indices + static_cast<std::ptrdiff_t>(y) * picture.width;
    // A failure in the middle of a frame leaves the writer allocated; the caller still has to pass
    // it to namequilt_gif_close.
    if (!put(writer, EGifPutLine(gif, line, picture.width), error, error_size)) return 0;
  }
  return 1;
}

extern "C" int namequilt_gif_close(void* opened, char* error, std::size_t error_size) {
  auto* writer = static_cast<GifWriter*>(opened);
  int code = 0;
  // Closing writes the trailer through the sink inside the writer, so the writer is freed only
  // afterwards. The reason comes back in `code`, as giflib's file is gone after the call.
  const bool closed = EGifCloseFile(writer->gif, &code) != GIF_ERROR;
  std::free(writer);
  if (!closed) set_gif_error(error, error_size, code);
  return closed ? 1 : 0;
}

#endif  // NAMEQUILT_HAVE_GIF
