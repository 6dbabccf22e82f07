// Writes art rows into the directory names of a disk image.
#pragma once

#include <cstdint>
#include <span>

#include "d64/disk_image.h"

namespace namequilt {

// Row r of the art becomes the name of directory entry r along the chain that
// starts at track 18 sector 1. Files keep their entries and only take the new
// name; from the first free entry on, rows become empty closed DEL entries.
// Where the chain ends, it grows by free track-18 sectors at interleave 3.
// Stops the run on a broken chain or a full track; changes only `image`.
void write_directory_art(DiskImage& image, std::span<const std::uint8_t> art);

}  // namespace namequilt
