// Writes art rows into the directory names of a disk image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "disk/disk_image.h"

namespace namequilt {

// Row r of the art becomes the name of directory entry r along the chain that
// starts at the format's first directory sector (18/1 on a D64). Files keep their entries and only
// take the new name; from the first free entry on, rows become empty closed DEL entries. Where the
// chain ends, it grows by free sectors of the directory track at the format's interleave (3 on a
// D64). Stops the run on a broken chain or a full track; changes only `image`.
void write_directory_art(DiskImage& image, std::span<const std::uint8_t> art);

}  // namespace namequilt
