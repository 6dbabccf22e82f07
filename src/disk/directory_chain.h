// The directory chain on the directory track: the one walker that every
// reader and the writer of the directory use, so that all refuse the same
// broken links.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "disk/disk_image.h"

namespace namequilt {

// Sectors of the directory track already in a walk of the chain, by sector
// number (a link's sector is one byte).
using VisitedSectors = std::array<bool, 256>;

// A walk along the chain, from its first sector on (a D64's by default).
struct ChainWalk {
  int current = kD64.first_directory_sector;
  VisitedSectors visited = [] {
    VisitedSectors sectors{};
    sectors[kD64.first_directory_sector] = true;
    return sectors;
  }();
};

// A walk that stands in the first sector of the image's chain.
ChainWalk start_chain_walk(const DiskImage& image);

// True when the current sector links to a further one (its link track is not 0).
bool chain_continues(DiskImage& image, const ChainWalk& walk);

// Moves the walk to the sector the current one links to. Stops the run on a
// link off the directory track, to the header sector, past the track's last
// sector or back into the chain walked so far (a loop).
void follow_chain_link(DiskImage& image, ChainWalk& walk);

// Links a fresh, cleared sector behind the current one, takes it from the BAM
// and moves the walk to it. The search tries current plus the format's
// interleave, then twice that, ... modulo the track's sectors, every other
// sector once; it passes over the BAM sector and sectors of
// the chain even when a damaged BAM calls them free, so that no sector holding
// directory entries or the BAM itself is ever wiped, and over sectors whose
// error byte marks them unreadable, where the machine could not read the new
// entries. Stops the run when no sector is left.
void grow_chain(DiskImage& image, ChainWalk& walk);

enum class Growth { Free, Reclaimed, None };

// The same growth, which, when no sector is free, searches again in the same
// order for one of `reclaimable` (sectors of the directory track that the
// BAM marks used already and that stay so). Returns which kind of sector it
// took, or None, leaving the image as it was, when there is none.
Growth try_grow_chain(DiskImage& image, ChainWalk& walk, std::span<const int> reclaimable);

// The sector try_grow_chain would take next, and its kind, without taking it;
// nullopt when there is none.
struct GrowthStep {
  int sector;
  Growth kind;
};
std::optional<GrowthStep> next_growth(const DiskImage& image, const ChainWalk& walk,
                                      std::span<const int> reclaimable);

// Every sector of the chain, in order, walked to its end.
std::vector<int> directory_chain(DiskImage& image);

// A link that no directory sector may hold: off the directory track, past
// its last sector, to the header sector or back into the chain walked so far.
struct BadChainLink {
  int sector = 0;  // the directory sector that holds the link
  int track = 0;
  int next = 0;
  bool operator==(const BadChainLink&) const = default;
};

struct DirectoryChain {
  std::vector<int> sectors;              // in chain order; the sector with a bad link included
  std::optional<BadChainLink> bad_link;  // the first one, where the walk stopped
};

// Walks the chain to its end (a link to track 0) or to its first bad link,
// which it reports rather than stopping the run: a reader shows what stands
// before it.
DirectoryChain walk_directory_chain(const DiskImage& image);

// "Directory contains invalid T/S link to T/S\n"
std::string bad_chain_link_message(const BadChainLink& link);

// Entry `slot` (0 to 7) of directory track sector `sector`, in place.
std::span<std::uint8_t, kEntrySize> directory_entry(DiskImage& image, int sector, std::size_t slot);
std::span<const std::uint8_t, kEntrySize> directory_entry(const DiskImage& image, int sector,
                                                          std::size_t slot);

// The sectors of the whole chain, in order; stops the run on a bad link as
// follow_chain_link does.
std::vector<int> whole_directory_chain(const DiskImage& image);

}  // namespace namequilt
