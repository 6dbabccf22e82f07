/*
 * Picks the next sector for the directory chain and links it in. Picking leaves the image and the
 * walk alone, so a caller can also use it to count room; try_grow_chain then makes the change and
 * moves the walk, one sector a call. The walk must stand in the chain's last sector, since the
 * link there is overwritten.
 */
#include "disk/directory_growth.h"

#include <algorithm>

#include "base/messages.h"

namespace namequilt {
namespace {

std::optional<GrowthStep> next_growth_within(const DiskImage& image, const ChainWalk& walk,
                                             const GrowthSources& sources,
                                             const SectorSet& reached) {
  const DiskFormat& format = *image.format;
  const int track = format.directory_track;
  const int sectors = format.directory_sectors();
  // A link to kDirectoryEndSector would end the directory by the drive's rule, so that sector is
  // refused on the extension's tracks too.
  const auto may_take = [&](TrackSector candidate) {
    return candidate.sector != kDirectoryEndSector && !format.is_system_sector(candidate) &&
           !walk.visited[format.sector_index(candidate)] &&
           !sector_is_unreadable(image, candidate.track, candidate.sector);
  };
  const auto is_reclaimable = [&](int candidate) {
    return std::find(sources.reclaimable.begin(), sources.reclaimable.end(), candidate) !=
           sources.reclaimable.end();
  };
  // A sector a chain reaches is passed over as if it were used.
  const auto kept = [&](TrackSector candidate) {
    if (!contains(reached, format, candidate)) return false;
    std::vector<TrackSector>* passed = sources.passed_over;
    // Each step searches from its start again and meets the same sector again, hence the check for
    // duplicates.
    if (passed != nullptr && std::find(passed->begin(), passed->end(), candidate) == passed->end())
      passed->push_back(candidate);
    return true;
  };
  // Free sectors of the track first, then reclaimable ones, each in the
  // interleave's order from the current sector.
  for (int step = 1; step < sectors; ++step) {
    // On a D64 (19 sectors, interleave 3) from sector 1 this tries 4, 7, 10, 13, 16, 0, 3 and so
    // on; 0 is the header and fails may_take.
    const TrackSector candidate{
        track, (walk.current.sector + step * format.directory_interleave) % sectors};
    if (may_take(candidate) && bam_sector_is_free(image, track, candidate.sector) &&
        !kept(candidate)) {
      return GrowthStep{candidate, Growth::Free};
    }
  }
  for (int step = 1; step < sectors; ++step) {
    const TrackSector candidate{
        track, (walk.current.sector + step * format.directory_interleave) % sectors};
    // The reached test stands here without kept, as passed_over lists only sectors the BAM calls
    // free.
    if (may_take(candidate) && is_reclaimable(candidate.sector) &&
        !contains(reached, format, candidate)) {
      return GrowthStep{candidate, Growth::Reclaimed};
    }
  }
  for (const TrackSector candidate : sources.extension) {
    if (may_take(candidate) && bam_sector_is_free(image, candidate.track, candidate.sector) &&
        !kept(candidate)) {
      return GrowthStep{candidate, Growth::Extended};
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<GrowthStep> next_growth(const DiskImage& image, const ChainWalk& walk,
                                      const GrowthSources& sources) {
  if (sources.reached != nullptr) {
    return next_growth_within(image, walk, sources, *sources.reached);
  }
  return next_growth_within(image, walk, sources, sectors_reached_by_chains(image));
}

Growth try_grow_chain(DiskImage& image, ChainWalk& walk, const GrowthSources& sources) {
  const std::optional<GrowthStep> next = next_growth(image, walk, sources);
  if (!next) return Growth::None;
  const TrackSector candidate = next->sector;
  const Sector sector = sector_at(image, walk.current);
  sector[kLinkTrackOffset] = static_cast<std::uint8_t>(candidate.track);
  sector[kLinkSectorOffset] = static_cast<std::uint8_t>(candidate.sector);
  const Sector fresh = sector_at(image, candidate);
  // The zeroed link track makes the new sector the chain's end, and the zeroed type bytes make its
  // slots free.
  std::fill(fresh.begin(), fresh.end(), std::uint8_t{0});
  // A reclaimed sector is marked used already.
  if (next->kind != Growth::Reclaimed) {
    bam_allocate_sector(image, candidate.track, candidate.sector);
  }
  walk.current = candidate;
  // A reclaimed sector stays in the reclaimable list and a `reached` set made earlier lacks it, so
  // this mark alone keeps it from being taken twice.
  walk.visited[image.format->sector_index(candidate)] = true;
  return next->kind;
}

void grow_chain(DiskImage& image, ChainWalk& walk, const GrowthSources& sources) {
  if (try_grow_chain(image, walk, sources) == Growth::None) {
    quit_with_format("Not enough free sectors on track %i\n", image.format->directory_track);
  }
}

// Needs `sectors` above 0 and a `start` and `interleave` that are not negative. With 6, 3 and 1
// the order is 1, 4, 2, 5, 3, 0: 4 leads back to 1, which is taken, so 2 follows.
std::vector<int> growth_order(int sectors, int interleave, int start) {
  std::vector<int> order;
  std::vector<bool> taken(static_cast<std::size_t>(sectors), false);
  int sector = start % sectors;
  while (order.size() < static_cast<std::size_t>(sectors)) {
    while (taken[static_cast<std::size_t>(sector)]) sector = (sector + 1) % sectors;
    order.push_back(sector);
    taken[static_cast<std::size_t>(sector)] = true;
    sector = (sector + interleave) % sectors;
  }
  return order;
}

}  // namespace namequilt
