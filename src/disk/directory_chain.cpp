#include "disk/directory_chain.h"

#include <algorithm>
#include <cstdio>

#include "base/messages.h"

namespace namequilt {
namespace {

// The link rule every walk applies: a link must stay on the directory track,
// name a sector of the track other than the header sector, and not lead back
// into the chain walked so far.
bool link_is_bad(const DiskFormat& format, int track, int next, const VisitedSectors& visited) {
  return track != format.directory_track || next >= format.directory_sectors() ||
         next == format.header_sector || visited[static_cast<std::size_t>(next)];
}

constexpr const char* kBadLinkFormat = "Directory contains invalid T/S link to %i/%i\n";

}  // namespace

ChainWalk start_chain_walk(const DiskImage& image) {
  ChainWalk walk;
  walk.visited[static_cast<std::size_t>(walk.current)] = false;
  walk.current = first_directory_sector(image).sector;
  walk.visited[static_cast<std::size_t>(walk.current)] = true;
  return walk;
}

bool chain_continues(DiskImage& image, const ChainWalk& walk) {
  return directory_track_sector(image, walk.current)[kLinkTrackOffset] != 0;
}

void follow_chain_link(DiskImage& image, ChainWalk& walk) {
  const Sector sector = directory_track_sector(image, walk.current);
  const int track = sector[kLinkTrackOffset];
  const int next = sector[kLinkSectorOffset];
  if (link_is_bad(*image.format, track, next, walk.visited)) {
    quit_with_format(kBadLinkFormat, track, next);
  }
  walk.current = next;
  walk.visited[static_cast<std::size_t>(next)] = true;
}

std::optional<GrowthStep> next_growth(const DiskImage& image, const ChainWalk& walk,
                                      std::span<const int> reclaimable) {
  const DiskFormat& format = *image.format;
  const int track = format.directory_track;
  const int sectors = format.directory_sectors();
  const auto may_take = [&](int candidate) {
    return candidate != format.header_sector &&
           !walk.visited[static_cast<std::size_t>(candidate)] &&
           !sector_is_unreadable(image, track, candidate);
  };
  const auto is_free = [&](int candidate) { return bam_sector_is_free(image, track, candidate); };
  const auto is_reclaimable = [&](int candidate) {
    return std::find(reclaimable.begin(), reclaimable.end(), candidate) != reclaimable.end();
  };
  // Free sectors first, then reclaimable ones, each in the interleave's order.
  for (const Growth kind : {Growth::Free, Growth::Reclaimed}) {
    for (int step = 1; step < sectors; ++step) {
      const int candidate = (walk.current + step * format.directory_interleave) % sectors;
      if (may_take(candidate) &&
          (kind == Growth::Free ? is_free(candidate) : is_reclaimable(candidate))) {
        return GrowthStep{candidate, kind};
      }
    }
  }
  return std::nullopt;
}

Growth try_grow_chain(DiskImage& image, ChainWalk& walk, std::span<const int> reclaimable) {
  const std::optional<GrowthStep> next = next_growth(image, walk, reclaimable);
  if (!next) return Growth::None;
  const int track = image.format->directory_track;
  const Sector sector = directory_track_sector(image, walk.current);
  sector[kLinkTrackOffset] = static_cast<std::uint8_t>(track);
  sector[kLinkSectorOffset] = static_cast<std::uint8_t>(next->sector);
  const Sector fresh = directory_track_sector(image, next->sector);
  std::fill(fresh.begin(), fresh.end(), std::uint8_t{0});
  // A reclaimed sector is marked used already.
  if (next->kind == Growth::Free) bam_allocate_sector(image, track, next->sector);
  walk.current = next->sector;
  walk.visited[static_cast<std::size_t>(next->sector)] = true;
  return next->kind;
}

void grow_chain(DiskImage& image, ChainWalk& walk) {
  if (try_grow_chain(image, walk, {}) == Growth::None) {
    quit_with_format("Not enough free sectors on track %i\n", image.format->directory_track);
  }
}

std::vector<int> directory_chain(DiskImage& image) {
  ChainWalk walk = start_chain_walk(image);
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
  int sector = first_directory_sector(image).sector;
  while (true) {
    visited[static_cast<std::size_t>(sector)] = true;
    chain.sectors.push_back(sector);
    const ConstSector here = directory_track_sector(image, sector);
    const int track = here[kLinkTrackOffset];
    const int next = here[kLinkSectorOffset];
    if (track == 0) return chain;
    if (link_is_bad(*image.format, track, next, visited)) {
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
  return directory_track_sector(image, sector).subspan(slot * kEntrySize).first<kEntrySize>();
}

std::span<const std::uint8_t, kEntrySize> directory_entry(const DiskImage& image, int sector,
                                                          std::size_t slot) {
  return directory_track_sector(image, sector).subspan(slot * kEntrySize).first<kEntrySize>();
}

std::vector<int> whole_directory_chain(const DiskImage& image) {
  DirectoryChain chain = walk_directory_chain(image);
  if (chain.bad_link) quit_with_format(kBadLinkFormat, chain.bad_link->track, chain.bad_link->next);
  return std::move(chain.sectors);
}

}  // namespace namequilt
