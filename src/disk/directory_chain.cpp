#include "disk/directory_chain.h"

#include <algorithm>
#include <cstdio>

#include "base/messages.h"

namespace namequilt {
namespace {

std::size_t index_of(const DiskFormat& format, TrackSector where) {
  return format.sector_index(where.track, where.sector);
}

// The link rule every walk applies: a link must name a sector the rule
// allows (on the directory track, or one the drive reads), not the header or
// a BAM sector, and not lead back into the chain walked so far.
bool link_is_bad(const DiskImage& image, ChainRule rule, TrackSector next,
                 const std::vector<bool>& visited) {
  const DiskFormat& format = *image.format;
  const bool allowed =
      rule == ChainRule::DirectoryTrack
          ? next.track == format.directory_track && next.sector < format.directory_sectors()
          : drive_reads(image, next);
  return !allowed || format.is_system_sector(next) || visited[index_of(format, next)];
}

constexpr const char* kBadLinkFormat = "Directory contains invalid T/S link to %i/%i\n";

TrackSector link_of(ConstSector sector) {
  return {sector[kLinkTrackOffset], sector[kLinkSectorOffset]};
}

// The first sector, checked as a link from the header sector is: the 1581
// takes it from the header.
std::optional<BadChainLink> bad_start(const DiskImage& image, ChainRule rule) {
  const TrackSector first = first_directory_sector(image);
  const std::vector<bool> none(image.format->sector_count(), false);
  if (!link_is_bad(image, rule, first, none)) return std::nullopt;
  return BadChainLink{
      {image.format->directory_track, image.format->header_sector}, first.track, first.sector};
}

}  // namespace

ChainWalk start_chain_walk(const DiskImage& image, ChainRule rule) {
  if (const std::optional<BadChainLink> bad = bad_start(image, rule)) {
    quit_with_format(kBadLinkFormat, bad->track, bad->next);
  }
  ChainWalk walk{first_directory_sector(image),
                 std::vector<bool>(image.format->sector_count(), false), rule};
  walk.visited[index_of(*image.format, walk.current)] = true;
  return walk;
}

bool chain_continues(const DiskImage& image, const ChainWalk& walk) {
  return sector_at(image, walk.current)[kLinkTrackOffset] != 0;
}

void follow_chain_link(const DiskImage& image, ChainWalk& walk) {
  const TrackSector next = link_of(sector_at(image, walk.current));
  if (link_is_bad(image, walk.rule, next, walk.visited)) {
    quit_with_format(kBadLinkFormat, next.track, next.sector);
  }
  walk.current = next;
  walk.visited[index_of(*image.format, next)] = true;
}

std::vector<int> directory_chain(DiskImage& image) {
  ChainWalk walk = start_chain_walk(image);
  std::vector<int> sectors{walk.current.sector};
  while (chain_continues(image, walk)) {
    follow_chain_link(image, walk);
    sectors.push_back(walk.current.sector);
  }
  return sectors;
}

DirectoryChain walk_directory_chain(const DiskImage& image, ChainRule rule) {
  DirectoryChain chain;
  chain.bad_link = bad_start(image, rule);
  if (chain.bad_link) return chain;
  std::vector<bool> visited(image.format->sector_count(), false);
  TrackSector sector = first_directory_sector(image);
  while (true) {
    visited[index_of(*image.format, sector)] = true;
    chain.sectors.push_back(sector);
    const TrackSector next = link_of(sector_at(image, sector));
    if (next.track == 0) return chain;
    if (link_is_bad(image, rule, next, visited)) {
      chain.bad_link = BadChainLink{sector, next.track, next.sector};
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

std::span<std::uint8_t, kEntrySize> directory_entry(DiskImage& image, TrackSector sector,
                                                    std::size_t slot) {
  return sector_at(image, sector).subspan(slot * kEntrySize).first<kEntrySize>();
}

std::span<const std::uint8_t, kEntrySize> directory_entry(const DiskImage& image,
                                                          TrackSector sector, std::size_t slot) {
  return sector_at(image, sector).subspan(slot * kEntrySize).first<kEntrySize>();
}

std::span<std::uint8_t, kEntrySize> directory_entry(DiskImage& image, int sector,
                                                    std::size_t slot) {
  return directory_entry(image, TrackSector{image.format->directory_track, sector}, slot);
}

std::span<const std::uint8_t, kEntrySize> directory_entry(const DiskImage& image, int sector,
                                                          std::size_t slot) {
  return directory_entry(image, TrackSector{image.format->directory_track, sector}, slot);
}

std::vector<TrackSector> whole_directory_chain(const DiskImage& image) {
  DirectoryChain chain = walk_directory_chain(image);
  if (chain.bad_link) quit_with_format(kBadLinkFormat, chain.bad_link->track, chain.bad_link->next);
  return std::move(chain.sectors);
}

}  // namespace namequilt
