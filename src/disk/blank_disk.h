// A freshly formatted disk, as a 1541 formats one, and the disk's header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "disk/disk_image.h"

namespace namequilt {

// The ID of a disk namequilt-compose --blank makes.
inline constexpr std::string_view kBlankDiskId = "00";

// The format a --blank value names (in any case), if any, and every value,
// the default first.
const DiskFormat* blank_format_named(std::string_view name);
std::vector<std::string> blank_format_names();

// A freshly formatted image of any format, as its drive formats it: the
// header and BAM sectors and the first directory sector in use (on a D71 all
// of track 53 too), the header's fields and the format's own bytes (the
// 1571's double-sided flag, the 1581's BAM signatures and ID copies). A
// 40-track D64 gets tracks 36 to 40 free in the `bam40` layout, if any.
DiskImage format_blank_disk(const DiskFormat& format, bool error_bytes, std::string_view disk_name,
                            std::string_view disk_id, Bam40 bam40 = Bam40::None);

// Sets the disk name: `name` (at most 16 bytes), padded with $A0.
void set_disk_name(DiskImage& image, std::span<const std::uint8_t> name);

// Replaces the ID field's first bytes (at most 5: ID, the byte between, DOS
// type) with `id`; the rest stay. Where the format keeps copies of the ID
// (the 1581's BAM sectors), they take its first two bytes too.
void set_disk_id(DiskImage& image, std::span<const std::uint8_t> id);

// The DOS version byte a drive checks before it writes (header $02) and
// whether it writes to the disk: a 1541 or 1571 unless the byte is neither
// $41 nor $00, a 1581 only when it is $44 ('D'). The DOS type is only shown,
// never checked.
struct DosVersionCheck {
  std::uint8_t version;
  bool drive_writes;
};
DosVersionCheck dos_version_check(const DiskImage& image);

}  // namespace namequilt
