// A freshly formatted disk, as a 1541 formats one, and the disk's header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "disk/disk_image.h"

namespace namequilt {

// The ID, the byte between ID and DOS type, and the DOS type: five bytes.
inline constexpr std::size_t kDiskIdFieldLength = 5;

// A freshly formatted D64 image: BAM with track 18 sectors 0 and 1 in use, disk
// name and ID padded with $A0, DOS type "2A", first directory sector linked
// $00 $FF. `tracks` is 35 or 40 (the BAM covers tracks 1 to 35 either way, as
// the 1541's own format leaves it); with `error_bytes`, one "no error" byte
// per sector follows the data. Name and ID are taken as PETSCII bytes.
DiskImage format_blank_disk(int tracks, bool error_bytes, std::string_view disk_name,
                            std::string_view disk_id);

// Sets the disk name: `name` (at most 16 bytes), padded with $A0.
void set_disk_name(DiskImage& image, std::span<const std::uint8_t> name);

// Replaces the ID field's first bytes (at most 5: ID, the byte between, DOS
// type) with `id`; the rest stay.
void set_disk_id(DiskImage& image, std::span<const std::uint8_t> id);

// True when the DOS type is the format's own ("2A" on a D64), the only one
// its drive writes to.
bool has_standard_dos_type(const DiskImage& image);

}  // namespace namequilt
