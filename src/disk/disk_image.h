// A D64 disk image in memory: its geometry, track 18 and the BAM.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace namequilt {

inline constexpr std::size_t kSectorSize = 256;
inline constexpr int kDirectoryTrack = 18;
inline constexpr int kTrack18Sectors = 19;
inline constexpr int kBamSector = 0;
inline constexpr int kFirstDirectorySector = 1;

// Sectors per track, by track number from 1; zone boundaries of the 1541.
constexpr int sectors_in_track(int track) {
  if (track <= 17) return 21;
  if (track <= 24) return 19;
  if (track <= 30) return 18;
  return 17;
}

constexpr std::size_t sectors_before_track(int track) {
  std::size_t sectors = 0;
  for (int t = 1; t < track; ++t) sectors += static_cast<std::size_t>(sectors_in_track(t));
  return sectors;
}

// Offset of the first byte of a track within the image.
constexpr std::size_t track_offset(int track) {
  return sectors_before_track(track) * kSectorSize;
}

inline constexpr std::size_t kTrack18Offset = track_offset(kDirectoryTrack);
static_assert(kTrack18Offset == 0x16500);
static_assert(sectors_in_track(kDirectoryTrack) == kTrack18Sectors);

// One accepted image file: its track count and whether an error byte per
// sector follows the sector data.
struct ImageLayout {
  int tracks;
  bool has_error_bytes;
  constexpr std::size_t sector_count() const { return sectors_before_track(tracks + 1); }
  constexpr std::size_t file_size() const {
    return sector_count() * kSectorSize + (has_error_bytes ? sector_count() : 0);
  }
};

inline constexpr std::array<ImageLayout, 4> kImageLayouts{{
    {35, false},
    {35, true},
    {40, false},
    {40, true},
}};
static_assert(kImageLayouts[0].file_size() == 174848);
static_assert(kImageLayouts[1].file_size() == 175531);
static_assert(kImageLayouts[2].file_size() == 196608);
static_assert(kImageLayouts[3].file_size() == 197376);

inline constexpr std::size_t kLargestImageSize = kImageLayouts[3].file_size();

// BAM sector layout: a four-byte entry per track (free count, then a bitmap of
// three bytes in which a set bit marks a free sector).
inline constexpr int kBamFirstTrack = 1;
inline constexpr int kBamLastTrack = 35;
inline constexpr std::size_t kBamEntrySize = 4;
inline constexpr std::size_t kBamBitmapOffset = 1;

// Directory sector layout.
inline constexpr std::size_t kLinkTrackOffset = 0;
inline constexpr std::size_t kLinkSectorOffset = 1;
inline constexpr std::size_t kEntriesPerSector = 8;
inline constexpr std::size_t kEntrySize = 32;
inline constexpr std::size_t kEntryTypeOffset = 2;
inline constexpr std::size_t kEntryNameOffset = 5;
inline constexpr std::size_t kEntryNameLength = 16;
inline constexpr std::uint8_t kFileClosedBit = 0x80;
inline constexpr std::uint8_t kClosedDelType = 0x80;

struct DiskImage {
  std::vector<std::uint8_t> bytes;  // the whole image file, error bytes included
};

using Sector = std::span<std::uint8_t, kSectorSize>;

// True when `size` is one of the accepted image file sizes.
bool is_accepted_image_size(std::size_t size);

// Takes the bytes of an image file; stops the run unless the size is accepted.
DiskImage disk_image_from_bytes(std::vector<std::uint8_t> bytes);

// Track 18 sector `sector`, 0 to 18, in place. Throws std::out_of_range for
// any other sector number.
Sector track18_sector(DiskImage& image, int sector);

// BAM bit of a sector; tracks 1 to 35 with their own sector counts, anything
// else throws std::out_of_range.
bool bam_sector_is_free(const DiskImage& image, int track, int sector);
// Clears the sector's BAM bit and counts it off the track's free count. A
// count that is already 0 (a damaged BAM with free bits) stays 0 rather than
// wrapping to 255.
void bam_allocate_sector(DiskImage& image, int track, int sector);

// Error bytes: images that carry them hold one per sector after the sector
// data, in sector order, where $00 and $01 mean the sector reads fine and any
// other value marks it unreadable.
inline constexpr std::uint8_t kErrorByteNone = 0x00;
inline constexpr std::uint8_t kErrorByteOk = 0x01;

// Image offset of a sector's error byte, or none when the image carries no
// error bytes. Throws std::out_of_range for a sector outside the image.
std::optional<std::size_t> error_byte_offset(const DiskImage& image, int track, int sector);

// True when the image's error byte marks the sector unreadable; an image
// without error bytes has none.
bool sector_is_unreadable(const DiskImage& image, int track, int sector);

}  // namespace namequilt
