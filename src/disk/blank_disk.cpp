/*
 * Builds an empty disk image in memory for a chosen format, and changes the name and ID in the
 * header sector of an existing one. The format found by name supplies the sizes, offsets and
 * sector places that the formatting follows. Sectors are views into the image's own bytes, so
 * writing through them changes the image. Formatting cuts text that is too long, whereas the two
 * setters throw before they write anything.
 */
#include "disk/blank_disk.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "c64/screen_codes.h"

namespace namequilt {
namespace {

// A version byte the 1541's DOS writes to as to its own.
constexpr std::uint8_t kNoDosVersion = 0x00;

constexpr std::uint8_t kNoError = 0x01;
// After the name: two padding bytes.
constexpr std::size_t kPaddingAfterName = 2;

// Fills the whole field whatever the text's length: a short text is followed by $A0, and a long
// one is cut at the field's end.
void write_padded(std::span<std::uint8_t> field, std::span<const std::uint8_t> text) {
  for (std::size_t i = 0; i < field.size(); ++i)
    field[i] = i < text.size() ? text[i] : kNamePadding;
}

// A view, not a copy: the text must outlive the span.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Tracks 36 to 40 all free, in the extension's entries of four bytes (count,
// three bitmap bytes) from the layout's offset in the header sector.
void write_bam40(DiskImage& image, Bam40 bam40) {
  // Any value but SpeedDos takes the DolphinDOS offset, None included, so the caller has to rule
  // out None first.
  const std::size_t offset = bam40 == Bam40::SpeedDos ? kSpeedDosBamOffset : kDolphinDosBamOffset;
  const DiskFormat& format = *image.format;
  const Sector bam = directory_track_sector(image, format.header_sector);
  constexpr int kFirstExtraTrack = 36;
  constexpr std::size_t kEntryLength = 4;
  for (int track = kFirstExtraTrack; track <= format.tracks; ++track) {
    const std::size_t entry =
        offset + kEntryLength * static_cast<std::size_t>(track - kFirstExtraTrack);
    const int sectors = format.sectors_in_track(track);
    bam[entry] = static_cast<std::uint8_t>(sectors);
    for (int sector = 0; sector < sectors; ++sector) {
      // The bits are OR-ed in, which relies on the bitmap bytes being zero beforehand. A track of
      // 17 sectors gets the entry $11 $FF $FF $01.
      bam[entry + 1 + static_cast<std::size_t>(sector / 8)] |=
          static_cast<std::uint8_t>(1u << (sector % 8));
    }
  }
}

}  // namespace

const DiskFormat* blank_format_named(std::string_view name) {
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  for (const DiskFormat* format : kDiskFormats) {
    if (format->blank_name == nullptr) continue;
    const std::string_view blank = format->blank_name;
    // Comparing with both end iterators makes lengths count, so a mere prefix of a format's name
    // does not match. Only ASCII letters are folded.
    if (std::equal(blank.begin(), blank.end(), name.begin(), name.end(),
                   [&](char a, char b) { return lower(a) == lower(b); })) {
      return format;
    }
  }
  return nullptr;
}

// Skips the same formats as blank_format_named, so each name listed here is one that the lookup
// finds.
std::vector<std::string> blank_format_names() {
  std::vector<std::string> names;
  for (const DiskFormat* format : kDiskFormats) {
    if (format->blank_name != nullptr) names.emplace_back(format->blank_name);
  }
  return names;
}

DiskImage format_blank_disk(const DiskFormat& format, bool error_bytes, std::string_view disk_name,
                            std::string_view disk_id, Bam40 bam40) {
  // The image keeps a pointer to the format, so the format must outlive it. The zeroed bytes also
  // start the BAM with every sector in use; the loop below frees sectors one by one.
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
  const TrackSector first_directory{format.directory_track, format.first_directory_sector};
  for (const BamRun& run : format.bam_runs()) {
    for (int track = run.first_track; track <= run.last_track; ++track) {
      // A reserved track stays used whole, its count 0.
      if (track == format.reserved_track) continue;
      for (int sector = 0; sector < format.sectors_in_track(track); ++sector) {
        const TrackSector where{track, sector};
        // The first directory sector is taken from the start, since the header links to it even
        // while the directory is empty.
        const bool in_use = format.is_system_sector(where) || where == first_directory;
        if (!in_use) bam_free_sector(image, track, sector);
      }
    }
  }
  for (const FreshByte& fresh : format.fresh_bytes()) {
    sector_at(image, fresh.sector)[fresh.offset] = fresh.value;
  }
  write_padded(bam.subspan(header.name_offset, kDiskNameLength + kPaddingAfterName),
               bytes_of(disk_name).first(std::min(disk_name.size(), kDiskNameLength)));
  // Two ID bytes and one byte of padding after them; a one-letter ID gets two padding bytes.
  write_padded(bam.subspan(header.id_offset, kDiskIdLength + 1),
               bytes_of(disk_id).first(std::min(disk_id.size(), kDiskIdLength)));
  write_padded(bam.subspan(header.dos_type_offset, kDosTypeLength + format.padding_after_dos_type),
               format.dos_type);
  // Copies from the header, so this must follow the writing of the ID there; the padding of a
  // short ID is copied along.
  for (const IdCopy& copy : format.id_copy_places()) {
    std::copy_n(bam.begin() + static_cast<std::ptrdiff_t>(header.id_offset), kDiskIdLength,
                sector_at(image, copy.sector).begin() + static_cast<std::ptrdiff_t>(copy.offset));
  }
  if (format.tracks == kD64FortyTracks.tracks && bam40 != Bam40::None) {
    write_bam40(image, bam40);
  }

  // Link track 0 ends the directory chain here; $FF then stands for the last used byte of the
  // sector, not for a sector number.
  const Sector directory = sector_at(image, first_directory);
  directory[kLinkTrackOffset] = 0x00;
  directory[kLinkSectorOffset] = 0xFF;
  return image;
}

Sector header_fields(DiskImage& image) {
  return directory_track_sector(image, image.format->header_sector);
}

// A shorter name is padded to 16 bytes, so nothing of the old name remains; the bytes after the
// field are untouched.
void set_disk_name(DiskImage& image, std::span<const std::uint8_t> name) {
  if (name.size() > kDiskNameLength) throw std::length_error("disk name longer than 16");
  write_padded(header_fields(image).subspan(image.format->header.name_offset, kDiskNameLength),
               name);
}

// Unlike the name, the ID is not padded: a shorter one leaves the remaining bytes of the field as
// they were.
void set_disk_id(DiskImage& image, std::span<const std::uint8_t> id) {
  if (id.size() > kDiskIdFieldLength) throw std::length_error("disk ID longer than 5");
  std::copy(
      id.begin(), id.end(),
      header_fields(image).begin() + static_cast<std::ptrdiff_t>(image.format->header.id_offset));
  // The 1581 keeps the ID in its BAM sectors too, where it checks it.
  const std::size_t id_bytes = std::min(id.size(), kDiskIdLength);
  // The copies hold just the two ID bytes: of a five-byte field only the first two go there, and
  // of a one-byte ID only that one.
  for (const IdCopy& copy : image.format->id_copy_places()) {
    std::copy_n(id.begin(), id_bytes,
                sector_at(image, copy.sector).begin() + static_cast<std::ptrdiff_t>(copy.offset));
  }
}

// jobssf:setjob (1541, and the 1571's identical code) fails a write with
// 73 when the version byte is neither its own nor $00; the 1581 compares it
// with its own alone.
DosVersionCheck dos_version_check(const DiskImage& image) {
  const DiskFormat& format = *image.format;
  const std::uint8_t version = header_sector(image)[format.header.dos_version_offset];
  const bool zero_taken = format.drive != Drive::Cbm1581;
  // With $00 in the header, a 1541 image passes by the second test, while a 1581 image fails
  // unless $00 is its format's own version.
  return {version, version == format.dos_version || (zero_taken && version == kNoDosVersion)};
}

}  // namespace namequilt
