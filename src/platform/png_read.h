// PNG pictures read as pixels, for the picture form of art. libpng is loaded
// only when a picture is read, so that no other run pays for loading it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "art/editor_picture.h"

namespace namequilt {

// False when the program was built without libpng's header (as the Windows
// build is) or the library cannot be loaded; decode_png then stops with a
// message that says which.
bool png_input_available();

// The picture's pixels, any PNG colour type, alpha dropped. Its size is
// checked against kPictureMostSide and kPictureMostPixels before a pixel is
// decoded. Failures name `file_name`.
RgbPicture decode_png(std::span<const std::uint8_t> bytes, std::string_view file_name);

}  // namespace namequilt
