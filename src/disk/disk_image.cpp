/*
 * Finds sectors and BAM entries inside the raw bytes of a disk image and answers what a drive
 * would read there. The file size picks the format in disk_image_from_bytes, and later lookups
 * take their geometry from that format instead of assuming one. Sector access goes through
 * checked_sector_offset and BAM access through bam_place, both of which throw before a bad track
 * or sector reaches the bytes. BAM changes are made in place, with bitmap bit and free count
 * updated together.
 */
#include "disk/disk_image.h"

#include <algorithm>
#include <stdexcept>

#include "base/messages.h"

namespace namequilt {
namespace {

// The BAM run that holds `track`, or none.
const BamRun* bam_run_of(const DiskFormat& format, int track) {
  for (const BamRun& run : format.bam_runs()) {
    if (track >= run.first_track && track <= run.last_track) return &run;
  }
  return nullptr;
}

// Image offsets of a track's free count and of the bitmap byte that holds a
// sector's bit.
struct BamPlace {
  std::size_t count;
  std::size_t bitmap_byte;
};

// Count and bitmap are located separately because a run may keep them in different sectors with
// different strides, as side 1 of a D71 does with its bitmap in 53/0. Each track's bitmap takes
// one byte per eight sectors: sector 17 is in byte 17 / 8 = 2 of its track's bitmap.
BamPlace bam_place(const DiskImage& image, int track, int sector) {
  const DiskFormat& format = *image.format;
  const BamRun* run = bam_run_of(format, track);
  if (run == nullptr || !format.has_sector(track, sector)) {
    throw std::out_of_range("BAM entry outside the disk");
  }
  // Strides count from the run's own first track, so in a run starting at track 36, track 40 has
  // index 4.
  const auto index = static_cast<std::size_t>(track - run->first_track);
  return {format.sector_offset(run->count_sector.track, run->count_sector.sector) +
              run->count_offset + run->count_stride * index,
          format.sector_offset(run->bitmap_sector.track, run->bitmap_sector.sector) +
              run->bitmap_offset + run->bitmap_stride * index +
              static_cast<std::size_t>(sector / 8)};
}

// Lowest bit first: sector 17 is bit 17 % 8 = 1, mask 0x02.
std::uint8_t bam_bit(int sector) {
  return static_cast<std::uint8_t>(1u << (sector % 8));
}

std::size_t checked_sector_offset(const DiskImage& image, TrackSector where) {
  const std::size_t offset = image.format->sector_offset(where.track, where.sector);
  // The size test matters for a DiskImage not built by disk_image_from_bytes, such as a default
  // one, whose format is set while its bytes are empty.
  if (!image.format->has_sector(where.track, where.sector) ||
      offset + kSectorSize > image.bytes.size()) {
    throw std::out_of_range("sector outside the disk");
  }
  return offset;
}

}  // namespace

std::vector<std::string> image_file_types(const AcceptedImages& accepted) {
  std::vector<std::string> types;
  // Several sizes can share one file type, so repeats are dropped while the order of the kinds is
  // kept.
  for (const ImageKind& kind : accepted.kinds) {
    const char* type = image_file_type(kind.format->drive);
    if (std::find(types.begin(), types.end(), type) == types.end()) types.emplace_back(type);
  }
  return types;
}

std::string image_size_refusal(std::size_t size, const AcceptedImages& accepted) {
  std::string text = "Disk file is not a valid " + listed_names(image_file_types(accepted));
  if (!accepted.names_sizes) return text;
  text += ": " + std::to_string(size) + " bytes, not one of the sizes taken:";
  // The sizes of each drive's images, then the kind of file they are.
  const std::span<const ImageKind> kinds = accepted.kinds;
  // Relies on kinds of the same drive being adjacent. For 349696 and 351062, the first opens the
  // group after a space, the second follows ", " and closes it with " (D71)", since the next kind
  // has another drive.
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    const Drive drive = kinds[k].format->drive;
    text += k > 0 && kinds[k - 1].format->drive == drive ? ", " : " ";
    text += std::to_string(kinds[k].file_size());
    if (k + 1 == kinds.size() || kinds[k + 1].format->drive != drive) {
      text += std::string(" (") + image_file_type(drive) + (k + 1 == kinds.size() ? ")" : ");");
    }
  }
  return text;
}

bool is_accepted_image_size(std::size_t size, const AcceptedImages& accepted) {
  return image_kind_of_size(size, accepted.kinds).has_value();
}

bool looks_like_disk_image(std::span<const std::uint8_t> bytes) {
  // The size must match first: it selects the format and ensures that the header offset lies
  // within the bytes.
  const std::optional<ImageKind> kind = image_kind_of_size(bytes.size());
  if (!kind) return false;
  const DiskFormat& format = *kind->format;
  const std::size_t header = format.sector_offset(format.directory_track, format.header_sector);
  return bytes[header] == format.directory_track &&
         bytes[header + format.header.dos_version_offset] == format.dos_version;
}

DiskImage disk_image_from_bytes(std::vector<std::uint8_t> bytes, const AcceptedImages& accepted) {
  const std::optional<ImageKind> kind = image_kind_of_size(bytes.size(), accepted.kinds);
  // This call must not return, as `kind` is dereferenced right after it.
  if (!kind) quit_with_message(image_size_refusal(bytes.size(), accepted));
  // double_sided_mode keeps its default of false; a caller wanting the other mode sets it
  // afterwards.
  return DiskImage{std::move(bytes), kind->format, kind->has_error_bytes};
}

// The span points into image.bytes, so it is valid only until that vector is resized, moved from
// or destroyed.
Sector sector_at(DiskImage& image, TrackSector where) {
  return Sector(image.bytes.data() + checked_sector_offset(image, where), kSectorSize);
}

ConstSector sector_at(const DiskImage& image, TrackSector where) {
  return ConstSector(image.bytes.data() + checked_sector_offset(image, where), kSectorSize);
}

Sector directory_track_sector(DiskImage& image, int sector) {
  return sector_at(image, {image.format->directory_track, sector});
}

ConstSector directory_track_sector(const DiskImage& image, int sector) {
  return sector_at(image, {image.format->directory_track, sector});
}

ConstSector header_sector(const DiskImage& image) {
  return directory_track_sector(image, image.format->header_sector);
}

TrackSector first_directory_sector(const DiskImage& image) {
  const DiskFormat& format = *image.format;
  if (format.directory_start_in_header) {
    // Only the sector comes from the disk. It is not checked here; a bad value throws once it is
    // passed to sector_at.
    return {format.directory_track, header_sector(image)[kLinkSectorOffset]};
  }
  return {format.directory_track, format.first_directory_sector};
}

bool reads_as_double_sided(const DiskImage& image) {
  if (image.format->drive != Drive::Cbm1571) return false;
  const bool flagged = (header_sector(image)[kDoubleSidedFlagOffset] & kDoubleSidedFlag) != 0;
  const TrackSector side_one_bam = kD71SideOneBam.bitmap_sector;
  // Without error bytes nothing counts as unreadable, so the flag alone decides.
  return flagged && !sector_is_unreadable(image, side_one_bam.track, side_one_bam.sector);
}

int drive_track_limit(const DiskImage& image) {
  const DiskFormat& format = *image.format;
  if (format.drive != Drive::Cbm1571) return format.drive_tracks;
  // Side 0 of a D71 has the tracks of a D64, so that count is the limit when side 1 is not read.
  return image.double_sided_mode && reads_as_double_sided(image) ? format.drive_tracks
                                                                 : kD64.tracks;
}

bool drive_reads(const DiskImage& image, TrackSector where) {
  return where.track <= drive_track_limit(image) &&
         image.format->has_sector(where.track, where.sector);
}

// The place is looked up (and the sector checked) before its bit is
// computed: a negative sector would otherwise shift by a negative amount.
bool bam_sector_is_free(const DiskImage& image, int track, int sector) {
  const BamPlace place = bam_place(image, track, sector);
  return (image.bytes.at(place.bitmap_byte) & bam_bit(sector)) != 0;
}

std::uint8_t bam_free_count(const DiskImage& image, int track) {
  // Sector 0 only satisfies bam_place's range check; the count's place does not depend on the
  // sector.
  return image.bytes.at(bam_place(image, track, 0).count);
}

// Expects a sector that is still free: the old bit is not looked at, so a second call for the same
// sector would lower the count again.
void bam_allocate_sector(DiskImage& image, int track, int sector) {
  const BamPlace place = bam_place(image, track, sector);
  image.bytes.at(place.bitmap_byte) &= static_cast<std::uint8_t>(~bam_bit(sector));
  std::uint8_t& free_count = image.bytes.at(place.count);
  if (free_count != 0) --free_count;
}

void bam_free_sector(DiskImage& image, int track, int sector) {
  const BamPlace place = bam_place(image, track, sector);
  std::uint8_t& bits = image.bytes.at(place.bitmap_byte);
  // Leaving early keeps the count in step with the bitmap, as freeing a sector twice would
  // otherwise count it twice.
  if ((bits & bam_bit(sector)) != 0) return;
  bits |= bam_bit(sector);
  ++image.bytes.at(place.count);
}

std::optional<std::size_t> error_byte_offset(const DiskImage& image, int track, int sector) {
  // Comes before the range check, so an image without error bytes gives none even for a sector
  // outside the disk.
  if (!image.has_error_bytes) return std::nullopt;
  const DiskFormat& format = *image.format;
  if (!format.has_sector(track, sector)) throw std::out_of_range("sector outside the disk");
  // On a D64 with 683 sectors the error bytes start at 683 * 256 = 174848; 18/0 follows 17 tracks
  // of 21 sectors, so its byte is at 174848 + 357 = 175205.
  return format.sector_count() * kSectorSize + format.sector_index(track, sector);
}

bool sector_is_unreadable(const DiskImage& image, int track, int sector) {
  const std::optional<std::size_t> offset = error_byte_offset(image, track, sector);
  if (!offset) return false;
  const std::uint8_t error = image.bytes.at(*offset);
  return error != kErrorByteNone && error != kErrorByteOk;
}

}  // namespace namequilt
