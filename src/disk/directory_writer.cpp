#include "disk/directory_writer.h"

#include <algorithm>
#include <string>

#include "base/messages.h"
#include "c64/typed_characters.h"
#include "disk/chain_reach.h"
#include "disk/directory_chain.h"

namespace namequilt {
namespace {

constexpr std::size_t kLinkLength = 2;
// A row fills exactly the name field of an entry.
constexpr std::size_t kRowLength = kEntryNameLength;

using Entry = std::span<std::uint8_t, kEntrySize>;

bool is_closed(std::span<const std::uint8_t, kEntrySize> entry) {
  return (entry[kEntryTypeOffset] & kFileClosedBit) != 0;
}

// A name for a message, in the typed form the art is written in.
std::string shown_name(std::span<const std::uint8_t, kEntrySize> entry) {
  return typed_name(entry.subspan(kEntryNameOffset, kEntryNameLength),
                    list::CharacterSet::UpperGraphics);
}

// How the chain may grow: into free sectors, and with `reclaim` into the
// reclaimable ones too; the sectors reclaimed so far.
struct Growing {
  bool may_grow = true;
  bool reclaim = false;
  std::vector<int> reclaimable;
  std::vector<TrackSector> reclaimed;
};

// Moves the walk on until it stands in the sector that holds entry `index`,
// following the chain where it continues and growing it where it ends. Where
// the chain ends and `growing.may_grow` is false, returns false.
bool walk_to_entry(DiskImage& image, ChainWalk& walk, std::size_t& sector_index, std::size_t index,
                   Growing& growing) {
  while (sector_index < index / kEntriesPerSector) {
    if (chain_continues(image, walk)) {
      follow_chain_link(image, walk);
    } else if (!growing.may_grow) {
      return false;
    } else if (!growing.reclaim) {
      grow_chain(image, walk);
    } else {
      const Growth growth = try_grow_chain(image, walk, growing.reclaimable);
      if (growth == Growth::None) grow_chain(image, walk);  // stops the run, as without reclaiming
      if (growth == Growth::Reclaimed) {
        growing.reclaimed.push_back({image.format->directory_track, walk.current});
      }
    }
    ++sector_index;
  }
  return true;
}

void make_new_entry(Entry entry, std::size_t slot, const EntrySettings& settings) {
  // Slot 0 begins with the sector's link, which must survive.
  const std::size_t first = slot == 0 ? kLinkLength : 0;
  std::fill(entry.begin() + static_cast<std::ptrdiff_t>(first), entry.end(), std::uint8_t{0});
  entry[kEntryTypeOffset] = settings.type;
  entry[kEntryBlocksOffset] = static_cast<std::uint8_t>(settings.blocks & 0xFF);
  entry[kEntryBlocksOffset + 1] = static_cast<std::uint8_t>(settings.blocks >> 8);
}

void clear_earlier_art(DiskImage& image, ChainWalk& walk, std::size_t& sector_index,
                       std::size_t from) {
  Growing no_growth;
  no_growth.may_grow = false;
  for (std::size_t index = from;; ++index) {
    if (!walk_to_entry(image, walk, sector_index, index, no_growth)) return;
    const Entry entry = directory_entry(image, walk.current, index % kEntriesPerSector);
    if (is_art_row(entry)) entry[kEntryTypeOffset] = kScratchedType;
  }
}

}  // namespace

bool entry_holds_data(std::span<const std::uint8_t, kEntrySize> entry) {
  return entry[kEntryTypeOffset] != kScratchedType && entry[kEntryFirstTrackOffset] != 0;
}

bool is_art_row(std::span<const std::uint8_t, kEntrySize> entry) {
  return is_closed(entry) && !entry_holds_data(entry);
}

void write_directory_art(DiskImage& image, std::span<const std::uint8_t> art) {
  write_directory_art(image, art, Placement{}, EntrySettings{});
}

std::vector<TrackSector> write_directory_art(DiskImage& image, std::span<const std::uint8_t> art,
                                             const Placement& placement,
                                             const EntrySettings& settings) {
  const std::size_t rows = art.size() / kRowLength;
  ChainWalk walk = start_chain_walk(image);
  std::size_t sector_index = 0;  // position of walk.current along the chain
  bool appending = false;
  Growing growing;
  growing.reclaim = placement.reclaim;
  // Found before anything is written: the rows change no chain but the
  // directory's own.
  if (placement.reclaim) growing.reclaimable = unreached_directory_sectors(image).empty;

  for (std::size_t r = 0; r < rows; ++r) {
    const std::size_t index = placement.first_entry + r;
    walk_to_entry(image, walk, sector_index, index, growing);
    const std::size_t slot = index % kEntriesPerSector;
    const Entry entry = directory_entry(image, walk.current, slot);

    const bool free = !is_closed(entry) || (placement.reuse_art_rows && is_art_row(entry));
    if (appending || free) {
      if (placement.keep_files && is_closed(entry) && entry_holds_data(entry)) {
        quit_with_format(
            "Entry %zu holds the file \"%s\", which row %zu would turn into a new entry; "
            "start the art elsewhere with --start or --after-files\n",
            index + 1, shown_name(entry).c_str(), r + 1);
      }
      make_new_entry(entry, slot, settings);
      appending = true;
    }
    const auto row = art.subspan(r * kRowLength, kRowLength);
    std::copy(row.begin(), row.end(), entry.begin() + kEntryNameOffset);
  }

  if (placement.clear_rest) {
    clear_earlier_art(image, walk, sector_index, placement.first_entry + rows);
  }
  return growing.reclaimed;
}

std::optional<DirectoryRoom> directory_room(const DiskImage& image) {
  const DirectoryChain chain = walk_directory_chain(image);
  if (chain.bad_link) return std::nullopt;
  const UnreachedDirectorySectors unreached = unreached_directory_sectors(image);
  DirectoryRoom room;
  room.entries = chain.sectors.size() * kEntriesPerSector;
  room.unreached_holding_bytes = unreached.holding_bytes;

  DiskImage copy = image;
  ChainWalk walk = start_chain_walk(copy);
  for (const int sector : chain.sectors) walk.visited[static_cast<std::size_t>(sector)] = true;
  walk.current = chain.sectors.back();
  for (Growth growth = try_grow_chain(copy, walk, unreached.empty); growth != Growth::None;
       growth = try_grow_chain(copy, walk, unreached.empty)) {
    if (growth == Growth::Free) {
      room.entries += kEntriesPerSector;
    } else {
      ++room.reclaimable_sectors;
      room.reclaimable_entries += kEntriesPerSector;
    }
  }
  return room;
}

}  // namespace namequilt
