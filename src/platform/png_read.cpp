/*
 * Decodes a PNG held in memory into an RgbPicture with libpng's simplified interface, looked up at
 * run time instead of linked. png_library finds the functions once and keeps the answer;
 * decode_png then reads the header, checks the size, decodes to RGBA and hands the bytes to
 * picture_from_rgba. Failures leave through fail_editor_file, which the code relies on not to
 * return. Built without NAMEQUILT_HAVE_PNG_READ, the same two entry points remain but only report
 * that there is no reader.
 */
#include "platform/png_read.h"

#include "art/editor_screens.h"

#if NAMEQUILT_HAVE_PNG_READ
#include <dlfcn.h>
#include <png.h>

#include <cstring>
#include <vector>
#endif

namespace namequilt {

#if NAMEQUILT_HAVE_PNG_READ

namespace {

// libpng's simplified reading interface: four functions, errors returned in
// the image structure, no longjmp.
struct PngLibrary {
  // decltype takes the signatures from png.h without using the functions, so the program needs no
  // libpng at link time.
  decltype(&png_image_begin_read_from_memory) begin = nullptr;
  decltype(&png_image_finish_read) finish = nullptr;
  decltype(&png_image_free) release = nullptr;
};

// The library as the dynamic loader finds it under its versioned names;
// once, on the first picture.
const PngLibrary* png_library() {
  // The static keeps a failed search too: later calls don't try the names again.
  static const PngLibrary library = [] {
    PngLibrary found;
    for (const char* name : {"libpng16.so.16", "libpng16.16.dylib", "libpng16.so", "libpng.so"}) {
      void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
      if (handle == nullptr) continue;
      found.begin = reinterpret_cast<decltype(found.begin)>(
          dlsym(handle, "png_image_begin_read_from_memory"));
      found.finish =
          reinterpret_cast<decltype(found.finish)>(dlsym(handle, "png_image_finish_read"));
      found.release = reinterpret_cast<decltype(found.release)>(dlsym(handle, "png_image_free"));
      if (found.begin && found.finish && found.release) return found;
      // A library lacking one of the functions is passed over; clearing the table keeps its
      // pointers from mixing with the next one's.
      found = PngLibrary{};
    }
    return found;
  }();
  // The table is either complete or empty, so one pointer answers for all.
  return library.begin != nullptr ? &library : nullptr;
}

}  // namespace

bool png_input_available() {
  return png_library() != nullptr;
}

RgbPicture decode_png(std::span<const std::uint8_t> bytes, std::string_view file_name) {
  const PngLibrary* library = png_library();
  if (library == nullptr) {
    fail_editor_file(file_name, "pictures cannot be read: libpng (libpng16) is not installed");
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (library->begin(&image, bytes.data(), bytes.size()) == 0) {
    const std::string message = image.message;
    library->release(&image);
    fail_editor_file(file_name, "not a PNG picture that can be read (%s)", message.c_str());
  }
  // Multiplied in 64 bits: 65536 x 65536 would wrap to 0 in 32 and pass the limit.
  const std::int64_t pixels = std::int64_t{image.width} * image.height;
  if (image.width > static_cast<png_uint_32>(kPictureMostSide) ||
      image.height > static_cast<png_uint_32>(kPictureMostSide) || pixels > kPictureMostPixels) {
    library->release(&image);
    fail_editor_file(file_name,
                     "the picture is %ux%u pixels, more than is read (%d on a side, %lld in all)",
                     unsigned{image.width}, unsigned{image.height}, kPictureMostSide,
                     static_cast<long long>(kPictureMostPixels));
  }
  // Read with its alpha, as the browser decodes it for the page; the core
  // composes what is not opaque, for both.
  image.format = PNG_FORMAT_RGBA;
  // Four bytes a pixel, rows without gaps, which is what the row stride of 0 below means to
  // libpng: 320 x 200 takes 256000 bytes.
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(pixels) * 4);
  if (library->finish(&image, nullptr, rgba.data(), 0, nullptr) == 0) {
    const std::string message = image.message;
    library->release(&image);
    fail_editor_file(file_name, "the PNG picture is damaged (%s)", message.c_str());
  }
  library->release(&image);
  return picture_from_rgba(rgba, static_cast<int>(image.width), static_cast<int>(image.height));
}

#else

bool png_input_available() {
  return false;
}

RgbPicture decode_png(std::span<const std::uint8_t>, std::string_view file_name) {
#if defined(_WIN32)
  fail_editor_file(file_name, "pictures cannot be read: the Windows build has no libpng");
#else
  fail_editor_file(file_name,
                   "pictures cannot be read: built without libpng's header (libpng-dev)");
#endif
}

#endif

}  // namespace namequilt
