#include "disk/disk_image.h"

#include <algorithm>
#include <stdexcept>

#include "base/messages.h"

namespace namequilt {
namespace {

// Image offset of the byte that holds a sector's BAM bit.
std::size_t bam_bitmap_byte(int track, int sector) {
  if (track < kBamFirstTrack || track > kBamLastTrack || sector < 0 ||
      sector >= sectors_in_track(track)) {
    throw std::out_of_range("BAM entry outside the disk");
  }
  return kTrack18Offset + kBamEntrySize * static_cast<std::size_t>(track) + kBamBitmapOffset +
         static_cast<std::size_t>(sector / 8);
}

std::uint8_t bam_bit(int sector) {
  return static_cast<std::uint8_t>(1u << (sector % 8));
}

}  // namespace

bool is_accepted_image_size(std::size_t size) {
  return std::any_of(kImageLayouts.begin(), kImageLayouts.end(),
                     [size](const ImageLayout& layout) { return layout.file_size() == size; });
}

DiskImage disk_image_from_bytes(std::vector<std::uint8_t> bytes) {
  if (!is_accepted_image_size(bytes.size())) quit_with_message("Disk file is not a valid D64");
  return DiskImage{std::move(bytes)};
}

Sector track18_sector(DiskImage& image, int sector) {
  if (sector < 0 || sector >= kTrack18Sectors)
    throw std::out_of_range("no such sector on track 18");
  const std::size_t offset = kTrack18Offset + static_cast<std::size_t>(sector) * kSectorSize;
  return Sector(image.bytes.data() + offset, kSectorSize);
}

// The byte is looked up (and the sector checked) before its bit is computed:
// a negative sector would otherwise shift by a negative amount.
bool bam_sector_is_free(const DiskImage& image, int track, int sector) {
  const std::size_t byte = bam_bitmap_byte(track, sector);
  return (image.bytes.at(byte) & bam_bit(sector)) != 0;
}

void bam_allocate_sector(DiskImage& image, int track, int sector) {
  const std::size_t byte = bam_bitmap_byte(track, sector);
  image.bytes.at(byte) &= static_cast<std::uint8_t>(~bam_bit(sector));
  std::uint8_t& free_count =
      image.bytes.at(kTrack18Offset + kBamEntrySize * static_cast<std::size_t>(track));
  if (free_count != 0) --free_count;
}

std::optional<std::size_t> error_byte_offset(const DiskImage& image, int track, int sector) {
  const auto layout = std::find_if(
      kImageLayouts.begin(), kImageLayouts.end(),
      [&](const ImageLayout& candidate) { return candidate.file_size() == image.bytes.size(); });
  if (layout == kImageLayouts.end() || !layout->has_error_bytes) return std::nullopt;
  if (track < 1 || track > layout->tracks || sector < 0 || sector >= sectors_in_track(track)) {
    throw std::out_of_range("sector outside the disk");
  }
  const std::size_t sector_index = sectors_before_track(track) + static_cast<std::size_t>(sector);
  return layout->sector_count() * kSectorSize + sector_index;
}

bool sector_is_unreadable(const DiskImage& image, int track, int sector) {
  const std::optional<std::size_t> offset = error_byte_offset(image, track, sector);
  if (!offset) return false;
  const std::uint8_t error = image.bytes.at(*offset);
  return error != kErrorByteNone && error != kErrorByteOk;
}

}  // namespace namequilt
