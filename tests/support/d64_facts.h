// The D64's geometry under the names the tests use, read from the format
// table so that the tests and the tools agree on one set of facts.
#pragma once

#include <cstddef>

#include "disk/disk_format.h"
#include "disk/disk_image.h"

namespace namequilt {

inline constexpr int kDirectoryTrack = kD64.directory_track;
inline constexpr int kTrack18Sectors = kD64.directory_sectors();
inline constexpr int kBamSector = kD64.header_sector;
inline constexpr int kFirstDirectorySector = kD64.first_directory_sector;
inline constexpr std::size_t kTrack18Offset = kD64.sector_offset(kDirectoryTrack, 0);

// Sectors per track, by track number from 1, on a 40-track D64 (whose first
// 35 tracks are a 35-track one's).
constexpr int sectors_in_track(int track) {
  return kD64FortyTracks.sectors_in_track(track);
}

// Sector `sector` of track 18, in place.
inline Sector track18_sector(DiskImage& image, int sector) {
  return directory_track_sector(image, sector);
}

}  // namespace namequilt
