#include "disk/blank_disk.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace namequilt {
namespace {

constexpr std::uint8_t kPadding = 0xA0;
constexpr std::uint8_t kNoError = 0x01;
constexpr std::uint8_t kDosVersion = 0x41;  // 'A'
constexpr std::uint8_t kDosType[] = {'2', 'A'};
constexpr std::size_t kDosTypeLength = sizeof kDosType;
// After the name: two padding bytes; after the DOS type: four.
constexpr std::size_t kPaddingAfterName = 2;
constexpr std::size_t kPaddingAfterDosType = 4;
constexpr std::size_t kIdLength = 2;

void write_padded(std::span<std::uint8_t> field, std::span<const std::uint8_t> text) {
  for (std::size_t i = 0; i < field.size(); ++i) field[i] = i < text.size() ? text[i] : kPadding;
}

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

DiskImage format_blank_disk(int tracks, bool error_bytes, std::string_view disk_name,
                            std::string_view disk_id) {
  const ImageLayout layout{tracks, error_bytes};
  DiskImage image{std::vector<std::uint8_t>(layout.file_size(), 0)};
  if (error_bytes) {
    std::fill(
        image.bytes.begin() + static_cast<std::ptrdiff_t>(layout.sector_count() * kSectorSize),
        image.bytes.end(), kNoError);
  }

  const Sector bam = track18_sector(image, kBamSector);
  bam[kLinkTrackOffset] = kDirectoryTrack;
  bam[kLinkSectorOffset] = kFirstDirectorySector;
  bam[2] = kDosVersion;
  for (int track = kBamFirstTrack; track <= kBamLastTrack; ++track) {
    const int sectors = sectors_in_track(track);
    std::uint32_t free_bits = (1u << sectors) - 1;
    if (track == kDirectoryTrack) free_bits &= ~0x3u;  // BAM and first directory sector
    const std::size_t entry = kBamEntrySize * static_cast<std::size_t>(track);
    bam[entry] = static_cast<std::uint8_t>(__builtin_popcount(free_bits));
    bam[entry + 1] = static_cast<std::uint8_t>(free_bits);
    bam[entry + 2] = static_cast<std::uint8_t>(free_bits >> 8);
    bam[entry + 3] = static_cast<std::uint8_t>(free_bits >> 16);
  }
  write_padded(bam.subspan(kDiskNameOffset, kDiskNameLength + kPaddingAfterName),
               bytes_of(disk_name).first(std::min(disk_name.size(), kDiskNameLength)));
  write_padded(bam.subspan(kDiskIdOffset, kIdLength + 1),
               bytes_of(disk_id).first(std::min(disk_id.size(), kIdLength)));
  write_padded(bam.subspan(kDosTypeOffset, kDosTypeLength + kPaddingAfterDosType), kDosType);

  const Sector directory = track18_sector(image, kFirstDirectorySector);
  directory[kLinkTrackOffset] = 0x00;
  directory[kLinkSectorOffset] = 0xFF;
  return image;
}

void set_disk_name(DiskImage& image, std::span<const std::uint8_t> name) {
  if (name.size() > kDiskNameLength) throw std::length_error("disk name longer than 16");
  write_padded(track18_sector(image, kBamSector).subspan(kDiskNameOffset, kDiskNameLength), name);
}

void set_disk_id(DiskImage& image, std::span<const std::uint8_t> id) {
  if (id.size() > kDiskIdFieldLength) throw std::length_error("disk ID longer than 5");
  std::copy(id.begin(), id.end(), track18_sector(image, kBamSector).begin() + kDiskIdOffset);
}

bool has_standard_dos_type(DiskImage& image) {
  const Sector bam = track18_sector(image, kBamSector);
  return std::equal(kDosType, kDosType + kDosTypeLength, bam.begin() + kDosTypeOffset);
}

}  // namespace namequilt
