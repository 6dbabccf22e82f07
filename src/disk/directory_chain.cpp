#include "disk/directory_chain.h"

#include <algorithm>
#include <cstdio>

#include "base/messages.h"

namespace namequilt {
namespace {

constexpr int kDirectoryInterleave = 3;

// The link rule every walk applies: a link must stay on track 18, name a
// sector of the track other than the BAM sector, and not lead back into the
// chain walked so far.
bool link_is_bad(int track, int next, const VisitedSectors& visited) {
  return track != kDirectoryTrack || next >= kTrack18Sectors || next == kBamSector ||
         visited[static_cast<std::size_t>(next)];
}

constexpr const char* kBadLinkFormat = "Directory contains invalid T/S link to %i/%i\n";

}  // namespace

bool chain_continues(DiskImage& image, const ChainWalk& walk) {
  return track18_sector(image, walk.current)[kLinkTrackOffset] != 0;
}

void follow_chain_link(DiskImage& image, ChainWalk& walk) {
  const Sector sector = track18_sector(image, walk.current);
  const int track = sector[kLinkTrackOffset];
  const int next = sector[kLinkSectorOffset];
  if (link_is_bad(track, next, walk.visited)) quit_with_format(kBadLinkFormat, track, next);
  walk.current = next;
  walk.visited[next] = true;
}

void grow_chain(DiskImage& image, ChainWalk& walk) {
  for (int step = 1; step < kTrack18Sectors; ++step) {
    const int candidate = (walk.current + step * kDirectoryInterleave) % kTrack18Sectors;
    if (candidate == kBamSector || walk.visited[candidate] ||
        !bam_sector_is_free(image, kDirectoryTrack, candidate) ||
        sector_is_unreadable(image, kDirectoryTrack, candidate)) {
      continue;
    }
    const Sector sector = track18_sector(image, walk.current);
    sector[kLinkTrackOffset] = kDirectoryTrack;
    sector[kLinkSectorOffset] = static_cast<std::uint8_t>(candidate);
    const Sector fresh = track18_sector(image, candidate);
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

DirectoryChain walk_directory_chain(const DiskImage& image) {
  VisitedSectors visited{};
  DirectoryChain chain;
  int sector = kFirstDirectorySector;
  while (true) {
    visited[static_cast<std::size_t>(sector)] = true;
    chain.sectors.push_back(sector);
    const std::size_t offset = kTrack18Offset + static_cast<std::size_t>(sector) * kSectorSize;
    const int track = image.bytes.at(offset + kLinkTrackOffset);
    const int next = image.bytes.at(offset + kLinkSectorOffset);
    if (track == 0) return chain;
    if (link_is_bad(track, next, visited)) {
      chain.bad_link = BadChainLink{sector, track, next};
      return chain;
    }
    sector = next;
  }
}

std::string bad_chain_link_message(const BadChainLink& link) {
  char text[64];
  std::snprintf(text, sizeof text, kBadLinkFormat, link.track, link.next);
  return text;
}

std::span<std::uint8_t, kEntrySize> directory_entry(DiskImage& image, int sector,
                                                    std::size_t slot) {
  return track18_sector(image, sector).subspan(slot * kEntrySize).first<kEntrySize>();
}

}  // namespace namequilt
