// How the directory chain grows: onto free sectors of the directory track,
// then reclaimable ones, then sectors off the track, never onto a sector that
// any chain reaches (sectors_reached_by_chains), whatever the BAM says.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "disk/chain_reach.h"
#include "disk/directory_chain.h"
#include "disk/disk_image.h"

namespace namequilt {

enum class Growth { Free, Reclaimed, Extended, None };

// Where growth may go beyond the directory track's free sectors:
// `reclaimable`, sectors of the directory track that the BAM marks used
// already and that stay so; then `extension`, sectors of other tracks, in
// the order they are taken, each marked used once taken. `reached` is the
// walk of every chain made before the first sector was taken (nullptr: it is
// made from the image as it stands, at every step); a sector in it is never
// taken, and one the BAM marks free is then added to `passed_over` (when
// given), once, as the growth comes to it.
struct GrowthSources {
  std::span<const int> reclaimable;
  std::span<const TrackSector> extension;
  const SectorSet* reached = nullptr;
  std::vector<TrackSector>* passed_over = nullptr;
};

// Links a fresh, cleared sector behind the current one, takes it from the BAM
// (a reclaimed one is marked used already) and moves the walk to it. The
// search tries current plus the format's interleave, then twice that, ...
// modulo the directory track's sectors, every other sector once, free
// sectors first, then `sources`' reclaimable ones, then its extension; it
// passes over the header and BAM sectors, sectors of the chain and sectors
// any chain reaches even when a damaged BAM calls them free, so that no
// sector holding directory entries, a file or the BAM itself is ever wiped,
// and over sectors whose error byte marks them unreadable, where the machine
// could not read the new entries. Returns which kind of sector it took, or
// None, leaving the image as it was, when there is none.
Growth try_grow_chain(DiskImage& image, ChainWalk& walk, const GrowthSources& sources = {});

// The same growth; stops the run when no sector is left.
void grow_chain(DiskImage& image, ChainWalk& walk, const GrowthSources& sources = {});

// The sector try_grow_chain would take next, and its kind, without taking
// it; nullopt when there is none.
struct GrowthStep {
  TrackSector sector;
  Growth kind;
};
std::optional<GrowthStep> next_growth(const DiskImage& image, const ChainWalk& walk,
                                      const GrowthSources& sources);

// The order the chain takes sectors on a track of `sectors` sectors from
// `start` on: `interleave` on each time, one further where that sector is in
// the order already, every sector once.
std::vector<int> growth_order(int sectors, int interleave, int start);

}  // namespace namequilt
