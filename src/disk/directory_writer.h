// Writes art rows into the directory names of a disk image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "disk/directory_entries.h"
#include "disk/disk_image.h"

namespace namequilt {

// Row r of the art becomes the name of directory entry r along the chain that
// starts at the format's first directory sector (18/1 on a D64). Files keep their entries and only
// take the new name; from the first free entry on, rows become empty closed DEL entries. Where the
// chain ends, it grows by free sectors of the directory track at the format's interleave (3 on a
// D64). Stops the run on a broken chain or a full track; changes only `image`.
// With `reclaim` the chain grows as write_directory_slots grows it with
// reclaiming; returns the sectors reclaimed, in the order taken.
std::vector<TrackSector> write_directory_art(DiskImage& image, std::span<const std::uint8_t> art,
                                             bool reclaim = false);

// Writes entry i into slot i along the chain (bytes 2-31; a sector's link
// stays), growing the chain where it ends as above, and clears bytes 2-31 of
// every slot after the last entry to the chain's end. With `reclaim`, when
// the chain must grow and no sector of its track is free in the BAM, sectors
// of the track that the BAM marks used but that no chain reaches and that
// hold nothing (unreached_directory_sectors) are taken too, after the free
// ones and in the same order. Stops the run on a broken chain or a full
// track; changes only the chain's sectors and, where it grows, the directory
// track's BAM entry. Returns the sectors reclaimed, in the order taken.
std::vector<TrackSector> write_directory_slots(DiskImage& image,
                                               std::span<const EntryBytes> entries, bool reclaim);

// How many entries the directory can hold: those of the chain and those of
// the sectors its growth can take, free ones and, apart, reclaimable ones.
struct DirectoryRoom {
  std::size_t entries = 0;                  // the chain's, with the free sectors' added
  std::size_t reclaimable_sectors = 0;      // marked used, reached by no chain, holding nothing
  std::size_t reclaimable_entries = 0;      // what they would add
  std::size_t unreached_holding_bytes = 0;  // marked used, reached by no chain: never taken
  bool operator==(const DirectoryRoom&) const = default;
};

// The room of the image's directory, found by growing a copy; nothing when
// the chain has a bad link, which the writer then reports.
std::optional<DirectoryRoom> directory_room(const DiskImage& image);

}  // namespace namequilt
