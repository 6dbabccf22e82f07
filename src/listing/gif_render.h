// Writes a listing as it plays (see listing_play.h) as an animated GIF, each
// frame drawn as the PNG picture is drawn.
#pragma once

#include <cstdint>
#include <vector>

#include "listing/listing_play.h"

namespace namequilt::list {

// False when the program was built without giflib (the Windows build always
// is); the GIF functions below then throw a `Failure` that says so.
bool gif_output_available();

// The play as the bytes of a GIF89a file: the 16 colours of kPalette, the
// size of the PNG picture of the play's last screen, the first frame whole
// and each later one the rows it changes, looping. Its last frame is that
// PNG picture, pixel for pixel.
std::vector<std::uint8_t> encode_listing_gif(const ListingPlay& play);

}  // namespace namequilt::list
