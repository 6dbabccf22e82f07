// The disk formats, one row each: geometry, where the directory and the BAM
// are, the header's fields. Everything that differs between formats is read
// from here; an image finds its row once, from its size, and carries it.
#pragma once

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

inline constexpr std::size_t kMaxZones = 8;
inline constexpr std::size_t kMaxBamRuns = 3;

struct DiskFormat {
  const char* name;
  int tracks;
  std::array<TrackZone, kMaxZones> zones;
  std::size_t zone_count;
  int directory_track;
  int header_sector;           // on the directory track: header and (D64) BAM
  int first_directory_sector;  // where the chain starts
  int directory_interleave;    // sectors between one directory sector and the next
  std::size_t max_entries;     // a full directory track's worth
  std::array<BamRun, kMaxBamRuns> bam;
  std::size_t bam_run_count;
  HeaderLayout header;
  std::uint8_t dos_version;
  std::array<std::uint8_t, 2> dos_type;

  constexpr std::span<const TrackZone> track_zones() const { return {zones.data(), zone_count}; }
  constexpr std::span<const BamRun> bam_runs() const { return {bam.data(), bam_run_count}; }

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
  // Sectors on the tracks before `track`.
  constexpr std::size_t sectors_before_track(int track) const {
    std::size_t sectors = 0;
    for (int t = 1; t < track && t <= tracks; ++t) {
      sectors += static_cast<std::size_t>(sectors_in_track(t));
    }
    return sectors;
  }
  constexpr std::size_t sector_count() const { return sectors_before_track(tracks + 1); }
  // Index of a sector in the image, from 0, in track and sector order.
  constexpr std::size_t sector_index(int track, int sector) const {
    return sectors_before_track(track) + static_cast<std::size_t>(sector);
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

// The 1541's zones; a 40-track disk adds five tracks of the last zone.
inline constexpr std::array<TrackZone, kMaxZones> kD64Zones{
    {{17, 21}, {24, 19}, {30, 18}, {40, 17}}};
inline constexpr HeaderLayout kD64Header{0x02, 0x90, 0xA2, 0xA5, 0xA7 - 0x90};
// Tracks 1 to 35 in the BAM sector, four bytes each from $04. A 40-track
// image keeps the stock BAM: its extra tracks are in no entry the DOS reads.
inline constexpr BamRun kD64Bam{1, 35, {18, 0}, 0x04, 4, {18, 0}, 0x05, 4, 3};

inline constexpr DiskFormat kD64{"D64", 35,  kD64Zones,   4, 18,         0,    1,
                                 3,     144, {{kD64Bam}}, 1, kD64Header, 0x41, {{'2', 'A'}}};
inline constexpr DiskFormat kD64FortyTracks{
    "D64 (40 tracks)", 40, kD64Zones,  4,    18,          0, 1, 3, 144,
    {{kD64Bam}},       1,  kD64Header, 0x41, {{'2', 'A'}}};

// One kind of image file: a format, with or without error bytes.
struct ImageKind {
  const DiskFormat* format;
  bool has_error_bytes;
  constexpr std::size_t file_size() const { return format->file_size(has_error_bytes); }
};

// The image files the tools accept, told apart by their size.
inline constexpr std::array<ImageKind, 4> kImageKinds{{
    {&kD64, false},
    {&kD64, true},
    {&kD64FortyTracks, false},
    {&kD64FortyTracks, true},
}};
static_assert(kImageKinds[0].file_size() == 174848);
static_assert(kImageKinds[1].file_size() == 175531);
static_assert(kImageKinds[2].file_size() == 196608);
static_assert(kImageKinds[3].file_size() == 197376);
static_assert(kD64.sector_offset(18, 0) == 0x16500);
static_assert(kD64.directory_sectors() == 19);

inline constexpr std::size_t kLargestImageSize = kImageKinds[3].file_size();

// The kind of image file of that size, if any.
constexpr std::optional<ImageKind> image_kind_of_size(std::size_t size) {
  for (const ImageKind& kind : kImageKinds) {
    if (kind.file_size() == size) return kind;
  }
  return std::nullopt;
}

}  // namespace namequilt
