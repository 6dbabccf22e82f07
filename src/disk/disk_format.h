// The disk formats, one row each: geometry, where the directory and the BAM
// are, the header's fields. Everything that differs between formats is read
// from here; an image finds its row once, from its size, and carries it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace namequilt {

inline constexpr std::size_t kSectorSize = 256;

struct TrackSector {
  int track = 0;
  int sector = 0;
  bool operator==(const TrackSector&) const = default;
};

// A zone of tracks with the same sector count, up to and including
// `last_track`; zones follow each other from track 1 on.
struct TrackZone {
  int last_track;
  int sectors;
};

// Where a run of tracks keeps its BAM entries: per track a free count and a
// bitmap in which a set bit marks a free sector (bit n of byte k is sector
// 8k+n). Count and bitmap may stand in different sectors, with different
// strides (one 1571 side keeps its counts apart from its bitmaps).
struct BamRun {
  int first_track;
  int last_track;
  TrackSector count_sector;
  std::size_t count_offset;  // of the first track's count
  std::size_t count_stride;
  TrackSector bitmap_sector;
  std::size_t bitmap_offset;  // of the first track's bitmap
  std::size_t bitmap_stride;
  std::size_t bitmap_bytes;
};

// The header's fields, within the header sector.
struct HeaderLayout {
  std::size_t dos_version_offset;
  std::size_t name_offset;      // 16 bytes, padded with $A0
  std::size_t id_offset;        // 2 bytes
  std::size_t dos_type_offset;  // 2 bytes
  std::size_t listed_length;    // name to DOS type: the bytes the header line shows
};

// The drive whose DOS reads the format: its listing and the tracks it reads.
enum class Drive { Cbm1541, Cbm1571, Cbm1581 };

// Each drive's name and the kind of image file its disks are kept in.
struct DriveNames {
  Drive drive;
  const char* name;
  const char* file_type;
};
inline constexpr DriveNames kDriveNames[]{
    {Drive::Cbm1541, "1541", "D64"},
    {Drive::Cbm1571, "1571", "D71"},
    {Drive::Cbm1581, "1581", "D81"},
};

constexpr const DriveNames& names_of(Drive drive) {
  for (const DriveNames& names : kDriveNames) {
    if (names.drive == drive) return names;
  }
  return kDriveNames[0];
}
constexpr const char* drive_name(Drive drive) {
  return names_of(drive).name;
}
constexpr const char* image_file_type(Drive drive) {
  return names_of(drive).file_type;
}

// A byte a fresh format writes outside the BAM entries, the header's fields
// and the directory's first sector (a flag, a BAM sector's own link and
// signature).
struct FreshByte {
  TrackSector sector;
  std::size_t offset;
  std::uint8_t value;
};

// Where the ID stands a second time, in a BAM sector.
struct IdCopy {
  TrackSector sector;
  std::size_t offset;
};

// A format's row. Lists of any length are spans over arrays of their own, so
// that no format is held to another's count of zones, BAM sectors or bytes.
struct DiskFormat {
  const char* name;        // as messages name it: "D64", "D64 (40 tracks)"
  const char* blank_name;  // the value of namequilt-compose --blank that makes it, if any
  int tracks;
  std::span<const TrackZone> zones;
  int directory_track;
  int header_sector;           // on the directory track: header and (D64) BAM
  int first_directory_sector;  // where the chain starts on a fresh disk
  // The chain starts at the sector named by the header's byte 1 (the 1581
  // reads it), not at a fixed sector (the 1541 and 1571 ignore it).
  bool directory_start_in_header = false;
  int directory_interleave;  // sectors between one directory sector and the next
  std::size_t max_entries;   // a full directory track's worth
  std::span<const BamRun> bam;
  // The header sector and the BAM's sectors: never a directory sector.
  std::span<const TrackSector> system;
  int reserved_track = 0;  // a track the DOS never allocates on (0: none)
  int drive_tracks;        // the tracks 1 to this its drive reads (drive_track_limit)
  Drive drive;
  HeaderLayout header;
  std::uint8_t dos_version;
  std::array<std::uint8_t, 2> dos_type;
  std::size_t padding_after_dos_type;  // $A0 bytes a fresh header has after the DOS type
  std::span<const FreshByte> fresh = {};
  std::span<const IdCopy> id_copies = {};

  constexpr std::span<const TrackZone> track_zones() const { return zones; }
  constexpr std::span<const BamRun> bam_runs() const { return bam; }
  constexpr std::span<const TrackSector> system_sectors() const { return system; }
  constexpr std::span<const FreshByte> fresh_bytes() const { return fresh; }
  constexpr std::span<const IdCopy> id_copy_places() const { return id_copies; }
  constexpr bool is_system_sector(TrackSector where) const {
    for (const TrackSector system_sector : system_sectors()) {
      if (system_sector == where) return true;
    }
    return false;
  }

  // Sectors on `track` (1 to tracks); 0 for a track the format does not have.
  constexpr int sectors_in_track(int track) const {
    if (track < 1 || track > tracks) return 0;
    for (const TrackZone& zone : track_zones()) {
      if (track <= zone.last_track) return zone.sectors;
    }
    return 0;
  }
  constexpr bool has_sector(int track, int sector) const {
    return sector >= 0 && sector < sectors_in_track(track);
  }
  // Sectors on the tracks before `track`, counted zone by zone: every
  // sector's place in the image is found through this, many times a run.
  constexpr std::size_t sectors_before_track(int track) const {
    const int last = std::min(track - 1, tracks);
    std::size_t sectors = 0;
    int first = 1;  // the zone's first track
    for (const TrackZone& zone : track_zones()) {
      if (first > last) break;
      const int zone_tracks = std::min(zone.last_track, last) - first + 1;
      sectors += static_cast<std::size_t>(zone_tracks * zone.sectors);
      first = zone.last_track + 1;
    }
    return sectors;
  }
  constexpr std::size_t sector_count() const { return sectors_before_track(tracks + 1); }
  // Index of a sector in the image, from 0, in track and sector order.
  constexpr std::size_t sector_index(int track, int sector) const {
    return sectors_before_track(track) + static_cast<std::size_t>(sector);
  }
  constexpr std::size_t sector_index(TrackSector where) const {
    return sector_index(where.track, where.sector);
  }
  constexpr std::size_t sector_offset(int track, int sector) const {
    return sector_index(track, sector) * kSectorSize;
  }
  constexpr int directory_sectors() const { return sectors_in_track(directory_track); }
  // The file's size, without and with an error byte per sector.
  constexpr std::size_t file_size(bool with_error_bytes) const {
    return sector_count() * kSectorSize + (with_error_bytes ? sector_count() : 0);
  }
};

// The 1541's zones; a 40- or 42-track disk adds tracks of the last zone.
inline constexpr TrackZone kD64Zones[]{{17, 21}, {24, 19}, {30, 18}, {42, 17}};
inline constexpr HeaderLayout kD64Header{0x02, 0x90, 0xA2, 0xA5, 0xA7 - 0x90};
// Tracks 1 to 35 in the BAM sector, four bytes each from $04. A 40- or
// 42-track image keeps the stock BAM: its extra tracks are in no entry the
// DOS reads.
inline constexpr BamRun kD64Bam{1, 35, {18, 0}, 0x04, 4, {18, 0}, 0x05, 4, 3};
inline constexpr BamRun kD64BamRuns[]{kD64Bam};
inline constexpr TrackSector kD64SystemSectors[]{{18, 0}};

inline constexpr DiskFormat kD64{
    .name = "D64",
    .blank_name = "35",
    .tracks = 35,
    .zones = kD64Zones,
    .directory_track = 18,
    .header_sector = 0,
    .first_directory_sector = 1,
    .directory_interleave = 3,
    .max_entries = 144,
    .bam = kD64BamRuns,
    .system = kD64SystemSectors,
    .drive_tracks = 35,
    .drive = Drive::Cbm1541,
    .header = kD64Header,
    .dos_version = 0x41,
    .dos_type = {'2', 'A'},
    .padding_after_dos_type = 4,
};

// A D64 whose disk has five more tracks, beyond what a 1541 reads.
inline constexpr DiskFormat kD64FortyTracks = [] {
  DiskFormat format = kD64;
  format.name = "D64 (40 tracks)";
  format.blank_name = "40";
  format.tracks = 40;
  return format;
}();

// A 42-track D64, as disk copiers and emulators make them: nothing in the
// BAM describes tracks 36 to 42, and a stock 1541 reads tracks 1 to 35 only,
// so it lists as a 40-track disk does. No --blank makes one.
inline constexpr DiskFormat kD64FortyTwoTracks = [] {
  DiskFormat format = kD64;
  format.name = "D64 (42 tracks)";
  format.blank_name = nullptr;
  format.tracks = 42;
  return format;
}();

// The 1571's two sides: side 1 repeats side 0's zones on tracks 36 to 70.
// Its free counts follow side 0's BAM in the header sector from $DD, one
// byte a track; its bitmaps fill 53/0, three bytes a track. Track 53 is
// reserved whole, and $03 = $80 marks the disk double-sided.
inline constexpr std::size_t kDoubleSidedFlagOffset = 0x03;
inline constexpr std::uint8_t kDoubleSidedFlag = 0x80;
inline constexpr BamRun kD71SideOneBam{36, 70, {18, 0}, 0xDD, 1, {53, 0}, 0x00, 3, 3};
inline constexpr TrackZone kD71Zones[]{{17, 21}, {24, 19}, {30, 18}, {35, 17},
                                       {52, 21}, {59, 19}, {65, 18}, {70, 17}};
inline constexpr BamRun kD71BamRuns[]{kD64Bam, kD71SideOneBam};
inline constexpr TrackSector kD71SystemSectors[]{{18, 0}, {53, 0}};
inline constexpr FreshByte kD71FreshBytes[]{{{18, 0}, kDoubleSidedFlagOffset, kDoubleSidedFlag}};
inline constexpr DiskFormat kD71 = [] {
  DiskFormat format = kD64;
  format.name = "D71";
  format.blank_name = "d71";
  format.tracks = 70;
  format.zones = kD71Zones;
  format.bam = kD71BamRuns;
  format.system = kD71SystemSectors;
  format.reserved_track = 53;
  format.drive_tracks = 70;
  format.drive = Drive::Cbm1571;
  format.fresh = kD71FreshBytes;
  return format;
}();

// The 1581: 80 tracks of 40 sectors, header 40/0, BAM 40/1 (tracks 1-40) and
// 40/2 (41-80) with six bytes a track from $10, each BAM sector signed 'D',
// $BB and carrying the ID; the directory from 40/3 on, interleave 1.
inline constexpr BamRun kD81LowBam{1, 40, {40, 1}, 0x10, 6, {40, 1}, 0x11, 6, 5};
inline constexpr BamRun kD81HighBam{41, 80, {40, 2}, 0x10, 6, {40, 2}, 0x11, 6, 5};
inline constexpr HeaderLayout kD81Header{0x02, 0x04, 0x16, 0x19, 0x1B - 0x04};
inline constexpr std::size_t kD81BamVersionOffset = 0x02;
inline constexpr std::uint8_t kD81BamVersion = 'D';
inline constexpr std::uint8_t kD81BamVersionComplement = 0xBB;
inline constexpr std::uint8_t kD81DefaultIoByte = 0xC0;  // verify on, CRC check on
inline constexpr TrackZone kD81Zones[]{{80, 40}};
inline constexpr BamRun kD81BamRuns[]{kD81LowBam, kD81HighBam};
inline constexpr TrackSector kD81SystemSectors[]{{40, 0}, {40, 1}, {40, 2}};
inline constexpr FreshByte kD81FreshBytes[]{
    {{40, 1}, 0x00, 40},
    {{40, 1}, 0x01, 2},
    {{40, 1}, 0x02, kD81BamVersion},
    {{40, 1}, 0x03, kD81BamVersionComplement},
    {{40, 1}, 0x06, kD81DefaultIoByte},
    {{40, 2}, 0x00, 0x00},
    {{40, 2}, 0x01, 0xFF},
    {{40, 2}, 0x02, kD81BamVersion},
    {{40, 2}, 0x03, kD81BamVersionComplement},
    {{40, 2}, 0x06, kD81DefaultIoByte},
};
inline constexpr IdCopy kD81IdCopies[]{{{40, 1}, 0x04}, {{40, 2}, 0x04}};
inline constexpr DiskFormat kD81{
    .name = "D81",
    .blank_name = "d81",
    .tracks = 80,
    .zones = kD81Zones,
    .directory_track = 40,
    .header_sector = 0,
    .first_directory_sector = 3,
    .directory_start_in_header = true,
    .directory_interleave = 1,
    .max_entries = 296,
    .bam = kD81BamRuns,
    .system = kD81SystemSectors,
    .drive_tracks = 80,
    .drive = Drive::Cbm1581,
    .header = kD81Header,
    .dos_version = 'D',
    .dos_type = {'3', 'D'},
    .padding_after_dos_type = 2,
    .fresh = kD81FreshBytes,
    .id_copies = kD81IdCopies,
};

// Every format the tools know, a drive's formats side by side, the default
// blank disk first and namequilt's D64s (35 and 40 tracks) before all
// others. The image kinds, --blank, its help and the size refusals are made
// from this list.
inline constexpr const DiskFormat* kDiskFormats[]{&kD64, &kD64FortyTracks, &kD64FortyTwoTracks,
                                                  &kD71, &kD81};
inline constexpr std::size_t kNamequiltFormats = 2;
inline constexpr const DiskFormat& kDefaultBlankFormat = *kDiskFormats[0];

// Where a 40-track D64's BAM keeps tracks 36 to 40 in the header sector, as
// the DOS that reads them lays it out; a stock 1541 reads none of them.
enum class Bam40 { SpeedDos, DolphinDos, None };
inline constexpr std::size_t kSpeedDosBamOffset = 0xC0;
inline constexpr std::size_t kDolphinDosBamOffset = 0xAC;

// One kind of image file: a format, with or without error bytes.
struct ImageKind {
  const DiskFormat* format = nullptr;
  bool has_error_bytes = false;
  constexpr std::size_t file_size() const { return format->file_size(has_error_bytes); }
};

// The image files the tools accept, told apart by their size: every format
// without and with error bytes, in the order of kDiskFormats.
inline constexpr auto kImageKinds = [] {
  std::array<ImageKind, 2 * std::size(kDiskFormats)> kinds{};
  for (std::size_t i = 0; i < std::size(kDiskFormats); ++i) {
    kinds[2 * i] = {kDiskFormats[i], false};
    kinds[2 * i + 1] = {kDiskFormats[i], true};
  }
  return kinds;
}();

// namequilt's D64s, the first of the table.
inline constexpr std::span<const ImageKind> kD64ImageKinds{kImageKinds.data(),
                                                           2 * kNamequiltFormats};

// The largest file among `kinds`, and the most sectors of any format.
constexpr std::size_t largest_file_size(std::span<const ImageKind> kinds) {
  std::size_t size = 0;
  for (const ImageKind& kind : kinds) size = std::max(size, kind.file_size());
  return size;
}
inline constexpr std::size_t kLargestD64Size = largest_file_size(kD64ImageKinds);
inline constexpr std::size_t kLargestImageSize = largest_file_size(kImageKinds);
inline constexpr std::size_t kMostSectors = [] {
  std::size_t sectors = 0;
  for (const DiskFormat* format : kDiskFormats) sectors = std::max(sectors, format->sector_count());
  return sectors;
}();

static_assert(kD64.file_size(false) == 174848);
static_assert(kD64.file_size(true) == 175531);
static_assert(kD64FortyTracks.file_size(false) == 196608);
static_assert(kD64FortyTracks.file_size(true) == 197376);
static_assert(kD64.sector_offset(18, 0) == 0x16500);
static_assert(kD64.directory_sectors() == 19);
static_assert(kD64FortyTwoTracks.file_size(false) == 205312);
static_assert(kD64FortyTwoTracks.file_size(true) == 206114);
static_assert(kD71.file_size(false) == 349696);
static_assert(kD71.file_size(true) == 351062);
static_assert(kD81.file_size(false) == 819200);
static_assert(kD81.file_size(true) == 822400);
static_assert(kD71.sector_offset(36, 0) == 0x2AB00);
static_assert(kD71.sector_offset(53, 0) == 0x41000);
static_assert(kD81.sector_offset(40, 0) == 0x61800);
static_assert(kD81.max_entries == 37 * 8);
static_assert(kD64ImageKinds.size() == 4);
static_assert(kLargestD64Size == 197376 && kLargestImageSize >= kD81.file_size(true) &&
              kMostSectors >= kD81.sector_count());

// The kind of image file of that size among `kinds`, if any.
constexpr std::optional<ImageKind> image_kind_of_size(
    std::size_t size, std::span<const ImageKind> kinds = kImageKinds) {
  for (const ImageKind& kind : kinds) {
    if (kind.file_size() == size) return kind;
  }
  return std::nullopt;
}

}  // namespace namequilt
