/*
 * Walks the linked directory sectors of track 18 and lengthens the chain where it ends. A
 * ChainWalk carries the current sector and the visited flags from call to call. At each sector
 * chain_continues says whether a link leads on, and the caller then either follows it with
 * follow_chain_link or appends a sector with grow_chain. Both mark the sector they arrive at,
 * which is how a looping chain is caught.
 */
#include "d64/directory_chain.h"

#include <algorithm>

#include "messages.h"

namespace namequilt {
namespace {

constexpr int kDirectoryInterleave = 3;

}  // namespace

bool chain_continues(DiskImage& image, const ChainWalk& walk) {
  return track18_sector(image, walk.current)[kLinkTrackOffset] != 0;
}

// Call it only after chain_continues has returned true: a link to track 0 is refused here like any
// other wrong track. A link byte can be as high as 255, so the range test comes before
// visited[next].
void follow_chain_link(DiskImage& image, ChainWalk& walk) {
  const Sector sector = track18_sector(image, walk.current);
  const int track = sector[kLinkTrackOffset];
  const int next = sector[kLinkSectorOffset];
  if (track != kDirectoryTrack || next >= kTrack18Sectors || next == kBamSector ||
      walk.visited[next]) {
    quit_with_format("Directory contains invalid T/S link to %i/%i\n", track, next);
  }
  walk.current = next;
  walk.visited[next] = true;
}

// Call it only at the chain's end, since the current sector's link is overwritten and whatever
// followed would be cut off. From sector 1 the candidates run 4, 7, 10, 13, 16, 0 (the BAM, passed
// over), 3 and so on.
void grow_chain(DiskImage& image, ChainWalk& walk) {
  for (int step = 1; step < kTrack18Sectors; ++step) {
    const int candidate = (walk.current + step * kDirectoryInterleave) % kTrack18Sectors;
    if (candidate == kBamSector || walk.visited[candidate] ||
        !bam_sector_is_free(image, kDirectoryTrack, candidate)) {
      continue;
    }
    const Sector sector = track18_sector(image, walk.current);
    sector[kLinkTrackOffset] = kDirectoryTrack;
    sector[kLinkSectorOffset] = static_cast<std::uint8_t>(candidate);
    const Sector fresh = track18_sector(image, candidate);
    // Clearing also sets the link track to 0, so the new sector is the chain's end.
    std::fill(fresh.begin(), fresh.end(), std::uint8_t{0});
    bam_allocate_sector(image, kDirectoryTrack, candidate);
    walk.current = candidate;
    walk.visited[candidate] = true;
    return;
  }
  quit_with_message("Not enough free sectors on track 18");
}

std::vector<int> directory_chain(DiskImage& image) {
  ChainWalk walk;
  std::vector<int> sectors{walk.current};
  while (chain_continues(image, walk)) {
    follow_chain_link(image, walk);
    sectors.push_back(walk.current);
  }
  return sectors;
}

std::span<std::uint8_t, kEntrySize> directory_entry(DiskImage& image, int sector,
                                                    std::size_t slot) {
  return track18_sector(image, sector).subspan(slot * kEntrySize).first<kEntrySize>();
}

}  // namespace namequilt
