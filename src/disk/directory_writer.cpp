#include "disk/directory_writer.h"

#include <algorithm>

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

// A new entry: an empty closed DEL entry of 0 blocks.
void make_new_entry(Entry entry, std::size_t slot) {
  // Slot 0 begins with the sector's link, which must survive.
  const std::size_t first = slot == 0 ? kLinkLength : 0;
  std::fill(entry.begin() + static_cast<std::ptrdiff_t>(first), entry.end(), std::uint8_t{0});
  entry[kEntryTypeOffset] = kClosedDelType;
}

}  // namespace

std::vector<TrackSector> write_directory_art(DiskImage& image, std::span<const std::uint8_t> art,
                                             bool reclaim) {
  const std::size_t rows = art.size() / kRowLength;
  ChainWalk walk = start_chain_walk(image);
  std::size_t sector_index = 0;  // position of walk.current along the chain
  bool appending = false;
  Growing growing;
  growing.reclaim = reclaim;
  // Found before anything is written: the rows change no chain but the
  // directory's own.
  if (reclaim) growing.reclaimable = unreached_directory_sectors(image).empty;
  for (std::size_t r = 0; r < rows; ++r) {
    walk_to_entry(image, walk, sector_index, r, growing);
    const std::size_t slot = r % kEntriesPerSector;
    const Entry entry = directory_entry(image, walk.current, slot);
    if (appending || !is_closed(entry)) {
      make_new_entry(entry, slot);
      appending = true;
    }
    const auto row = art.subspan(r * kRowLength, kRowLength);
    std::copy(row.begin(), row.end(), entry.begin() + kEntryNameOffset);
  }
  return growing.reclaimed;
}

std::vector<TrackSector> write_directory_slots(DiskImage& image,
                                               std::span<const EntryBytes> entries, bool reclaim) {
  ChainWalk walk = start_chain_walk(image);
  std::size_t sector_index = 0;  // position of walk.current along the chain
  Growing growing;
  growing.reclaim = reclaim;
  // Found before anything is written: the entries change no chain but the
  // directory's own.
  if (reclaim) growing.reclaimable = unreached_directory_sectors(image).empty;
  for (std::size_t index = 0; index < entries.size(); ++index) {
    walk_to_entry(image, walk, sector_index, index, growing);
    const Entry slot = directory_entry(image, walk.current, index % kEntriesPerSector);
    std::copy(entries[index].begin() + kEntryBodyOffset, entries[index].end(),
              slot.begin() + kEntryBodyOffset);
  }
  // The rest of the chain is cleared, its links kept.
  growing.may_grow = false;
  for (std::size_t index = entries.size();; ++index) {
    if (!walk_to_entry(image, walk, sector_index, index, growing)) break;
    const Entry slot = directory_entry(image, walk.current, index % kEntriesPerSector);
    std::fill(slot.begin() + kEntryBodyOffset, slot.end(), std::uint8_t{0});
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

  ChainWalk walk = start_chain_walk(image);
  for (const int sector : chain.sectors) walk.visited[static_cast<std::size_t>(sector)] = true;
  walk.current = chain.sectors.back();
  const auto count = [&room](Growth growth) {
    if (growth == Growth::Free) {
      room.entries += kEntriesPerSector;
    } else {
      ++room.reclaimable_sectors;
      room.reclaimable_entries += kEntriesPerSector;
    }
  };
  // A step of the growth reads the walk, the error bytes and the directory
  // track's bitmap; it changes the walk, a link, the sector it takes (wiped)
  // and that sector's own bit. So each step can be found on the image as it
  // is, without a copy to grow (a copy costs more than the rest of a small
  // run's room check), unless the track's bitmap stands in a sector of the
  // track that a step could wipe.
  const DiskFormat& format = *image.format;
  const int track = format.directory_track;
  const auto holds_bitmap = [&](const BamRun& run) {
    return track >= run.first_track && track <= run.last_track &&
           run.bitmap_sector.track == track && run.bitmap_sector.sector != format.header_sector;
  };
  if (std::none_of(format.bam_runs().begin(), format.bam_runs().end(), holds_bitmap)) {
    for (std::optional<GrowthStep> next = next_growth(image, walk, unreached.empty); next;
         next = next_growth(image, walk, unreached.empty)) {
      walk.current = next->sector;
      walk.visited[static_cast<std::size_t>(next->sector)] = true;
      count(next->kind);
    }
    return room;
  }
  DiskImage copy = image;
  for (Growth growth = try_grow_chain(copy, walk, unreached.empty); growth != Growth::None;
       growth = try_grow_chain(copy, walk, unreached.empty)) {
    count(growth);
  }
  return room;
}

}  // namespace namequilt
