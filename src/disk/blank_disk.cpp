#include "disk/blank_disk.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "c64/screen_codes.h"

namespace namequilt {
namespace {

constexpr std::uint8_t kNoError = 0x01;
// After the name: two padding bytes; after the DOS type: four.
constexpr std::size_t kPaddingAfterName = 2;
constexpr std::size_t kPaddingAfterDosType = 4;

void write_padded(std::span<std::uint8_t> field, std::span<const std::uint8_t> text) {
  for (std::size_t i = 0; i < field.size(); ++i)
    field[i] = i < text.size() ? text[i] : kNamePadding;
}

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

DiskImage format_blank_disk(int tracks, bool error_bytes, std::string_view disk_name,
                            std::string_view disk_id) {
  const DiskFormat& format = tracks == kD64FortyTracks.tracks ? kD64FortyTracks : kD64;
  DiskImage image{std::vector<std::uint8_t>(format.file_size(error_bytes), 0), &format,
                  error_bytes};
  if (error_bytes) {
    std::fill(
        image.bytes.begin() + static_cast<std::ptrdiff_t>(format.sector_count() * kSectorSize),
        image.bytes.end(), kNoError);
  }

  const HeaderLayout& header = format.header;
  const Sector bam = directory_track_sector(image, format.header_sector);
  bam[kLinkTrackOffset] = static_cast<std::uint8_t>(format.directory_track);
  bam[kLinkSectorOffset] = static_cast<std::uint8_t>(format.first_directory_sector);
  bam[header.dos_version_offset] = format.dos_version;
  for (const BamRun& run : format.bam_runs()) {
    for (int track = run.first_track; track <= run.last_track; ++track) {
      for (int sector = 0; sector < format.sectors_in_track(track); ++sector) {
        const bool in_use =
            track == format.directory_track &&
            (sector == format.header_sector || sector == format.first_directory_sector);
        if (!in_use) bam_free_sector(image, track, sector);
      }
    }
  }
  write_padded(bam.subspan(header.name_offset, kDiskNameLength + kPaddingAfterName),
               bytes_of(disk_name).first(std::min(disk_name.size(), kDiskNameLength)));
  write_padded(bam.subspan(header.id_offset, kDiskIdLength + 1),
               bytes_of(disk_id).first(std::min(disk_id.size(), kDiskIdLength)));
  write_padded(bam.subspan(header.dos_type_offset, kDosTypeLength + kPaddingAfterDosType),
               format.dos_type);

  const Sector directory = directory_track_sector(image, format.first_directory_sector);
  directory[kLinkTrackOffset] = 0x00;
  directory[kLinkSectorOffset] = 0xFF;
  return image;
}

Sector header_fields(DiskImage& image) {
  return directory_track_sector(image, image.format->header_sector);
}

void set_disk_name(DiskImage& image, std::span<const std::uint8_t> name) {
  if (name.size() > kDiskNameLength) throw std::length_error("disk name longer than 16");
  write_padded(header_fields(image).subspan(image.format->header.name_offset, kDiskNameLength),
               name);
}

void set_disk_id(DiskImage& image, std::span<const std::uint8_t> id) {
  if (id.size() > kDiskIdFieldLength) throw std::length_error("disk ID longer than 5");
  std::copy(
      id.begin(), id.end(),
      header_fields(image).begin() + static_cast<std::ptrdiff_t>(image.format->header.id_offset));
}

bool has_standard_dos_type(const DiskImage& image) {
  const std::span<const std::uint8_t> type =
      header_sector(image).subspan(image.format->header.dos_type_offset, kDosTypeLength);
  return std::equal(type.begin(), type.end(), image.format->dos_type.begin());
}

}  // namespace namequilt
