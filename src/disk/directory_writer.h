// Writes art rows into the directory names of a disk image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "disk/disk_image.h"

namespace namequilt {

inline constexpr std::size_t kEntryFirstTrackOffset = 3;
inline constexpr std::size_t kEntryBlocksOffset = 30;  // two bytes, low byte first
inline constexpr std::uint8_t kScratchedType = 0x00;
inline constexpr std::uint8_t kPrgType = 0x02;

// True for an entry that points at data sectors of a file, closed or not; a
// scratched entry (type $00) keeps its old pointer but holds nothing.
bool entry_holds_data(std::span<const std::uint8_t, kEntrySize> entry);

// True for the art row of an earlier run: a closed entry without data
// sectors. The block count it shows is its own business, since art rows may
// show one.
bool is_art_row(std::span<const std::uint8_t, kEntrySize> entry);

// Where the rows go and what else the writer may change.
struct Placement {
  // Index along the chain, from 0, of the entry that takes the first row;
  // entries before it stay as they are.
  std::size_t first_entry = 0;
  // Entries that hold a closed file with data are never turned into new
  // entries: a row that would do so stops the run, naming the entry.
  bool keep_files = false;
  // Art rows of an earlier run are written over like free entries.
  bool reuse_art_rows = false;
  // After the last row, art rows of an earlier run are scratched (type $00),
  // along the chain to its end.
  bool clear_rest = false;
  // When the directory must grow and no sector of its track is free in the
  // BAM, sectors of the track that the BAM marks used but that no chain
  // reaches and that hold nothing (unreached_directory_sectors) are taken
  // too, after the free ones and in the same order.
  bool reclaim = false;
};

// What a new entry made for a row shows.
struct EntrySettings {
  std::uint8_t type = kClosedDelType;
  std::uint16_t blocks = 0;
};

// Row r of the art becomes the name of directory entry r along the chain that
// starts at the format's first directory sector (18/1 on a D64). Files keep their entries and only
// take the new name; from the first free entry on, rows become empty closed DEL entries. Where the
// chain ends, it grows by free sectors of the directory track at the format's interleave (3 on a
// D64). Stops the run on a broken chain or a full track; changes only `image`.
void write_directory_art(DiskImage& image, std::span<const std::uint8_t> art);

// The same rules from the entry `placement` names, with new entries made as
// `entry` says. Default settings give exactly the writing above. Returns the
// sectors reclaimed, in the order the chain took them.
std::vector<TrackSector> write_directory_art(DiskImage& image, std::span<const std::uint8_t> art,
                                             const Placement& placement,
                                             const EntrySettings& entry);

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
