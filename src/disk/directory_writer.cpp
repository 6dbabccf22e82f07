#include "disk/directory_writer.h"

#include <algorithm>
#include <array>

#include "base/messages.h"
#include "disk/chain_reach.h"
#include "disk/directory_chain.h"
#include "disk/directory_growth.h"

namespace namequilt {
namespace {

constexpr std::size_t kLinkLength = 2;
// A row fills exactly the name field of an entry.
constexpr std::size_t kRowLength = kEntryNameLength;

using Entry = std::span<std::uint8_t, kEntrySize>;

bool is_closed(std::span<const std::uint8_t, kEntrySize> entry) {
  return (entry[kEntryTypeOffset] & kFileClosedBit) != 0;
}

// How the chain may grow: into free sectors, into the reclaimable ones and
// off the directory track as far as those lists go, never into a sector that
// a chain reached before anything was written; the sectors taken so far in
// each way, and those passed over.
struct Growing {
  explicit Growing(const DiskImage& image) : reached(sectors_reached_by_chains(image)) {}

  bool may_grow = true;
  SectorSet reached;
  std::vector<int> reclaimable;
  std::vector<TrackSector> extension;
  std::vector<std::pair<std::size_t, TrackSector>> extension_reached;
  TakenSectors taken;

  GrowthSources sources() { return {reclaimable, extension, &reached, &taken.passed_over}; }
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
    } else {
      const GrowthSources sources = growing.sources();
      const Growth growth = try_grow_chain(image, walk, sources);
      if (growth == Growth::None)
        grow_chain(image, walk, sources);  // stops the run with the track's refusal
      if (growth == Growth::Reclaimed) growing.taken.reclaimed.push_back(walk.current);
      if (growth == Growth::Extended) growing.taken.extended.push_back(walk.current);
    }
    ++sector_index;
  }
  return true;
}

// A sector of the chain off the directory track is written only when the
// BAM marks it used and no file's chain reaches it; sectors this run took
// off the track are its own.
struct OffTrackCheck {
  SectorSet files;

  void check(const DiskImage& image, TrackSector where, const TakenSectors& taken) const {
    const DiskFormat& format = *image.format;
    if (where.track == format.directory_track ||
        std::find(taken.extended.begin(), taken.extended.end(), where) != taken.extended.end()) {
      return;
    }
    const char* why = nullptr;
    if (bam_sector_is_free(image, where.track, where.sector)) {
      why = "is marked free in the BAM";
    } else if (contains(files, format, where)) {
      why = "is in a file's chain";
    }
    if (why != nullptr) {
      quit_with_format("Directory sector %i/%i, off track %i, %s; no row is written there\n",
                       where.track, where.sector, format.directory_track, why);
    }
  }
};

// Writes `body` over bytes 2-31 of `slot`, checking first a sector off the
// directory track that would change.
void write_slot_body(const DiskImage& image, TrackSector where, Entry slot,
                     std::span<const std::uint8_t> body, const OffTrackCheck& off_track,
                     const TakenSectors& taken) {
  if (std::equal(body.begin(), body.end(), slot.begin() + kEntryBodyOffset)) return;
  off_track.check(image, where, taken);
  std::copy(body.begin(), body.end(), slot.begin() + kEntryBodyOffset);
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
  // Found before anything is written: the rows change no chain but the
  // directory's own.
  Growing growing(image);
  if (reclaim) growing.reclaimable = unreached_directory_sectors(image, growing.reached).empty;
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
  return growing.taken.reclaimed;
}

std::vector<TrackSector> write_directory_slots(DiskImage& image,
                                               std::span<const EntryBytes> entries, bool reclaim) {
  return write_directory_slots(image, entries, SlotWriting{reclaim, false}).reclaimed;
}

TakenSectors write_directory_slots(DiskImage& image, std::span<const EntryBytes> entries,
                                   const SlotWriting& how) {
  ChainWalk walk = start_chain_walk(image, ChainRule::Drive);
  std::size_t sector_index = 0;  // position of walk.current along the chain
  // Found before anything is written: the entries change no chain but the
  // directory's own.
  Growing growing(image);
  if (how.reclaim) growing.reclaimable = unreached_directory_sectors(image, growing.reached).empty;
  if (how.extend) {
    ExtensionScan scan = scan_extension(image, growing.reached);
    growing.extension = std::move(scan.sectors);
    growing.extension_reached = std::move(scan.reached_free);
  }
  const OffTrackCheck off_track{sectors_reached_by_files(image)};
  for (std::size_t index = 0; index < entries.size(); ++index) {
    walk_to_entry(image, walk, sector_index, index, growing);
    const Entry slot = directory_entry(image, walk.current, index % kEntriesPerSector);
    write_slot_body(image, walk.current, slot,
                    std::span<const std::uint8_t>(entries[index]).subspan(kEntryBodyOffset),
                    off_track, growing.taken);
  }
  // The rest of the chain is cleared, its links kept.
  growing.may_grow = false;
  const std::array<std::uint8_t, kEntrySize - kEntryBodyOffset> cleared{};
  for (std::size_t index = entries.size();; ++index) {
    if (!walk_to_entry(image, walk, sector_index, index, growing)) break;
    const Entry slot = directory_entry(image, walk.current, index % kEntriesPerSector);
    write_slot_body(image, walk.current, slot, cleared, off_track, growing.taken);
  }
  // The extension's sectors are taken in their order: growth that took k of
  // them came past every sector a chain reaches that stands before the k-th.
  for (const auto& [before, where] : growing.extension_reached) {
    if (before < growing.taken.extended.size()) growing.taken.passed_over.push_back(where);
  }
  return growing.taken;
}

std::optional<DirectoryRoom> directory_room(const DiskImage& image, ExtensionRoom extension) {
  const DirectoryChain chain = walk_directory_chain(image, ChainRule::Drive);
  if (chain.bad_link) return std::nullopt;
  const SectorSet reached = sectors_reached_by_chains(image);
  const UnreachedDirectorySectors unreached = unreached_directory_sectors(image, reached);
  DirectoryRoom room;
  room.entries = chain.sectors.size() * kEntriesPerSector;
  room.unreached_holding_bytes = unreached.holding_bytes;
  // Every sector of the extension can be taken: none is in the chain or the
  // BAM's, and each is free.
  if (extension == ExtensionRoom::Counted) {
    ExtensionScan scan = scan_extension(image, reached);
    room.extension_entries = scan.sectors.size() * kEntriesPerSector;
    room.extension_free_sectors = scan.free_sectors;
    room.extension_tracks = std::move(scan.tracks);
  }

  ChainWalk walk = start_chain_walk(image, ChainRule::Drive);
  for (const TrackSector sector : chain.sectors) {
    walk.visited[image.format->sector_index(sector)] = true;
  }
  walk.current = chain.sectors.back();
  const GrowthSources sources{unreached.empty, {}, &reached};
  // The growth is followed on the image as it is, without a copy to grow (a
  // copy cost more than the rest of a small run's room check): a step reads
  // the walk, error bytes and the BAM's bits of the sectors it may take, and
  // taking a sector changes only the walk, links, that sector (never a
  // header or BAM sector) and its own bit.
  for (std::optional<GrowthStep> next = next_growth(image, walk, sources); next;
       next = next_growth(image, walk, sources)) {
    walk.current = next->sector;
    walk.visited[image.format->sector_index(next->sector)] = true;
    const Growth growth = next->kind;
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
