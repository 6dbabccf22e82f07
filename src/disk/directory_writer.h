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
// D64), passing over any that a chain reaches (try_grow_chain), silently. Stops the run on a broken
// chain or a full track; changes only `image`.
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

// How the chain of the slots may grow beyond the free sectors of its track.
struct SlotWriting {
  bool reclaim = false;  // as above
  // When the directory track has no sector left (after the reclaimed ones,
  // with `reclaim`), sectors of other tracks are taken (extension_sectors)
  // and marked used.
  bool extend = false;
};

// The sectors a write took beyond the free ones of the directory track, each
// in the order the chain took them.
// Free sectors the growth passed over because a chain reaches them (the BAM
// that calls them free is wrong), in the order it came to them.
struct TakenSectors {
  std::vector<TrackSector> reclaimed;
  std::vector<TrackSector> extended;
  std::vector<TrackSector> passed_over;
};

// The same writing, growing as `how` says. The chain is walked as the drive
// walks it, off the directory track too; a sector off the track that the
// BAM marks free or that a file's chain reaches stops the run, naming it,
// before a byte of it would change (a damaged link may lead the directory
// into a file's data, or into a sector the next save takes).
TakenSectors write_directory_slots(DiskImage& image, std::span<const EntryBytes> entries,
                                   const SlotWriting& how);

// How many entries the directory can hold: those of the chain and those of
// the sectors its growth can take, free ones and, apart, reclaimable ones.
struct DirectoryRoom {
  std::size_t entries = 0;                  // the chain's, with the free sectors' added
  std::size_t reclaimable_sectors = 0;      // marked used, reached by no chain, holding nothing
  std::size_t reclaimable_entries = 0;      // what they would add
  std::size_t unreached_holding_bytes = 0;  // marked used, reached by no chain: never taken
  std::size_t extension_entries = 0;        // what sectors off the directory track would add
  // The tracks the extension tries, in its order, and the sectors there the
  // BAM marks free (sector 0 and system sectors aside), blank or not: when it
  // adds nothing, whether none was free or none of the free ones blank.
  std::size_t extension_free_sectors = 0;
  std::vector<int> extension_tracks{};
  bool operator==(const DirectoryRoom&) const = default;
};

// Whether directory_room counts the sectors off the directory track: that
// walks every chain and looks at every sector of the disk, which a run that
// does not extend needs only to say what --extend would add when it is
// refused.
enum class ExtensionRoom { Counted, Skipped };

// The room of the image's directory as the drive walks it; nothing when the
// chain has a bad link, which the writer then reports. With
// ExtensionRoom::Skipped, extension_entries, extension_free_sectors and
// extension_tracks are empty.
std::optional<DirectoryRoom> directory_room(const DiskImage& image,
                                            ExtensionRoom extension = ExtensionRoom::Counted);

}  // namespace namequilt
