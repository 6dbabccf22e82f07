#include "d64/directory_writer.h"

#include <algorithm>
#include <array>

#include "art/art_buffer.h"
#include "messages.h"

namespace namequilt {
namespace {

constexpr int kDirectoryInterleave = 3;
constexpr std::size_t kLinkLength = 2;
// A row fills exactly the name field of an entry.
static_assert(kEntryNameLength == kRowLength);

// Sectors of track 18 already in this run's walk of the directory chain.
using VisitedSectors = std::array<bool, kTrack18Sectors>;

// The next sector of a full directory sector's chain, refusing links off the
// track, to the BAM sector, or back into the chain walked so far (a loop).
int follow_link(Sector sector, const VisitedSectors& visited) {
  const int track = sector[kLinkTrackOffset];
  const int next = sector[kLinkSectorOffset];
  if (track != kDirectoryTrack || next >= kTrack18Sectors || next == kBamSector || visited[next]) {
    quit_with_format("Directory contains invalid T/S link to %i/%i\n", track, next);
  }
  return next;
}

// Links a fresh, cleared sector behind `current` and takes it from the BAM.
// The search tries current+3, current+6, ... modulo 19, every other sector
// once; it passes over the BAM sector and sectors of the chain even when a
// damaged BAM calls them free, so that no sector holding directory entries or
// the BAM itself is ever wiped, and over sectors whose error byte marks them
// unreadable, where the machine could not read the new entries.
int grow_chain(DiskImage& image, int current, const VisitedSectors& visited) {
  for (int step = 1; step < kTrack18Sectors; ++step) {
    const int candidate = (current + step * kDirectoryInterleave) % kTrack18Sectors;
    if (candidate == kBamSector || visited[candidate] ||
        !bam_sector_is_free(image, kDirectoryTrack, candidate) ||
        sector_is_unreadable(image, kDirectoryTrack, candidate)) {
      continue;
    }
    const Sector sector = track18_sector(image, current);
    sector[kLinkTrackOffset] = kDirectoryTrack;
    sector[kLinkSectorOffset] = static_cast<std::uint8_t>(candidate);
    const Sector fresh = track18_sector(image, candidate);
    std::fill(fresh.begin(), fresh.end(), std::uint8_t{0});
    bam_allocate_sector(image, kDirectoryTrack, candidate);
    return candidate;
  }
  quit_with_message("Not enough free sectors on track 18");
}

}  // namespace

void write_directory_art(DiskImage& image, std::span<const std::uint8_t> art) {
  const std::size_t rows = art.size() / kRowLength;
  int current = kFirstDirectorySector;
  VisitedSectors visited{};
  visited[current] = true;
  bool appending = false;

  for (std::size_t r = 0; r < rows; ++r) {
    const std::size_t slot = r % kEntriesPerSector;
    const auto entry = track18_sector(image, current).subspan(slot * kEntrySize, kEntrySize);

    if (appending || (entry[kEntryTypeOffset] & kFileClosedBit) == 0) {
      // Slot 0 begins with the sector's link, which must survive.
      const std::size_t first = slot == 0 ? kLinkLength : 0;
      std::fill(entry.begin() + static_cast<std::ptrdiff_t>(first), entry.end(), std::uint8_t{0});
      entry[kEntryTypeOffset] = kClosedDelType;
      appending = true;
    }
    const auto row = art.subspan(r * kRowLength, kRowLength);
    std::copy(row.begin(), row.end(), entry.begin() + kEntryNameOffset);

    const bool sector_full = slot == kEntriesPerSector - 1;
    if (sector_full && r + 1 < rows) {
      const Sector sector = track18_sector(image, current);
      current = sector[kLinkTrackOffset] == 0 ? grow_chain(image, current, visited)
                                              : follow_link(sector, visited);
      visited[current] = true;
    }
  }
}

}  // namespace namequilt
