/*
 * Finds which sectors of an image can be reached by following links, and uses that to pick out
 * sectors for the directory to grow into and directory-track sectors that are marked used but lie
 * on no chain. Reach does the walking: its walks all mark one shared SectorSet, so a sector is
 * entered only once per set. The order of walks therefore decides which one collects a sector that
 * several chains share.
 */
#include "disk/chain_reach.h"

#include <algorithm>

#include "disk/directory_chain.h"

namespace namequilt {
namespace {

// Pairs start after the sector's own link, which leaves 127 of them, at offsets 2 to 254.
constexpr std::size_t kVlirIndexFirstPair = 2;

// `reached` must hold a flag for each sector of the format before the first walk, as walk indexes
// it without a bounds check. The image is held by reference and must outlive the Reach.
struct Reach {
  const DiskImage& image;
  SectorSet reached;

  // The second test matters for an image with fewer bytes than its format calls for: a sector can
  // exist in the geometry and still lie past the end of the data.
  bool on_disk(TrackSector where) const {
    return image.format->has_sector(where.track, where.sector) &&
           image.format->sector_offset(where.track, where.sector) + kSectorSize <=
               image.bytes.size();
  }

  // Follows one chain from `start`; returns the sectors it newly reached, in
  // chain order.
  std::vector<TrackSector> walk(TrackSector start) {
    std::vector<TrackSector> walked;
    TrackSector where = start;
    while (where.track != 0 && on_disk(where)) {
      const std::size_t index = image.format->sector_index(where.track, where.sector);
      // Stops loops as well as chains that join one already walked. With 17/0 linking to 17/10 and
      // that back to 17/0, the walk returns two sectors and ends here.
      if (reached.sectors[index]) break;
      reached.sectors[index] = true;
      walked.push_back(where);
      const ConstSector sector = sector_at(image, where);
      where = {sector[kLinkTrackOffset], sector[kLinkSectorOffset]};
    }
    return walked;
  }

  void walk_vlir_records(TrackSector index_sector) {
    if (!on_disk(index_sector)) return;
    const ConstSector index = sector_at(image, index_sector);
    for (std::size_t pair = kVlirIndexFirstPair; pair + 1 < kSectorSize; pair += 2) {
      // A pair whose track is 0 names no record, and walk returns at once.
      walk({index[pair], index[pair + 1]});
    }
  }

  // The entries of the directory sectors `directory`.
  void walk_entries(const std::vector<TrackSector>& directory) {
    // These sectors come from an earlier walk, so they are known to be on the disk.
    for (const TrackSector where : directory) {
      const ConstSector sector = sector_at(image, where);
      for (std::size_t slot = 0; slot < kEntriesPerSector; ++slot) {
        walk_entry(std::span<const std::uint8_t>(sector).subspan(slot * kEntrySize, kEntrySize));
      }
    }
  }

  void walk_entry(std::span<const std::uint8_t> entry) {
    const std::uint8_t type = entry[kEntryTypeOffset];
    if (type == 0) return;  // scratched or never used: not listed
    const TrackSector first{entry[kEntryFirstTrackOffset], entry[kEntryFirstTrackOffset + 1]};
    walk(first);
    // Walked whatever the file type; where the track byte is 0 it adds nothing.
    walk({entry[kEntrySideSectorTrackOffset], entry[kEntrySideSectorSectorOffset]});
    // A REL entry keeps its record length in this byte, which could happen to equal the VLIR mark,
    // so REL files are left out.
    if ((type & kFileTypeBits) != kRelType && entry[kEntryStructureOffset] == kVlirStructure) {
      walk_vlir_records(first);
    }
  }
};

}  // namespace

// Gives false for a sector outside the format, and also for one past the end of a set made for a
// smaller format.
bool contains(const SectorSet& set, const DiskFormat& format, TrackSector where) {
  if (!format.has_sector(where.track, where.sector)) return false;
  const std::size_t index = format.sector_index(where.track, where.sector);
  return index < set.sectors.size() && set.sectors[index];
}

SectorSet sectors_reached_by_chains(const DiskImage& image) {
  Reach reach{image, SectorSet{std::vector<bool>(image.format->sector_count(), false)}};
  // The directory first, so that its walk collects every sector of it
  // before the header's link (18/0 to 18/1 on a D64) reaches them too.
  const std::vector<TrackSector> directory = reach.walk(first_directory_sector(image));
  reach.walk({image.format->directory_track, image.format->header_sector});
  // The BAM sectors are reached whatever links they hold: 53/0 of a D71
  // begins with bitmap bytes, not a link.
  for (const TrackSector system : image.format->system_sectors()) {
    reach.reached.sectors[image.format->sector_index(system.track, system.sector)] = true;
  }
  // Comes after the system sectors are marked, so a file chain that runs into one of them stops
  // there.
  reach.walk_entries(directory);
  return std::move(reach.reached);
}

SectorSet sectors_reached_by_files(const DiskImage& image) {
  // Two separate sets: directory sectors do not count as reached by files, yet a file chain that
  // strays into the directory still marks what it passes through.
  Reach directory{image, SectorSet{std::vector<bool>(image.format->sector_count(), false)}};
  Reach files{image, SectorSet{std::vector<bool>(image.format->sector_count(), false)}};
  files.walk_entries(directory.walk(first_directory_sector(image)));
  return std::move(files.reached);
}

std::vector<TrackSector> extension_sectors(const DiskImage& image) {
  const DiskFormat& format = *image.format;
  const SectorSet reached = sectors_reached_by_chains(image);
  std::vector<TrackSector> sectors;
  const auto add_track = [&](int track) {
    if (track == format.reserved_track) return;
    for (const int s : growth_order(format.sectors_in_track(track), format.directory_interleave,
                                    format.first_directory_sector)) {
      const TrackSector where{track, s};
      if (format.is_system_sector(where) || contains(reached, format, where) ||
          !bam_sector_is_free(image, track, s) || sector_is_unreadable(image, track, s)) {
        continue;
      }
      const ConstSector bytes = sector_at(image, where);
      // All 256 bytes must be zero, link included. This is stricter than sector_holds_nothing,
      // which also accepts a link of $00 $FF.
      if (std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; })) {
        sectors.push_back(where);
      }
    }
  };
  // Outward from the directory track, one track below it first.
  const int last_track = drive_track_limit(image);
  // With directory track 18 and a limit of 40 the order is 17, 19, 16, 20 and so on to 1, 35, then
  // 36 to 40 alone. Distances that fall off both ends add nothing.
  for (int distance = 1; distance < last_track; ++distance) {
    const int below = format.directory_track - distance;
    const int above = format.directory_track + distance;
    if (below >= 1) add_track(below);
    if (above <= last_track) add_track(above);
  }
  return sectors;
}

// Accepts both forms of an empty sector: all zero, or zero after the link $00 $FF that
// format_blank_disk writes. A sector that links onward is not empty, even if the rest is zero.
bool sector_holds_nothing(ConstSector sector) {
  const bool rest_zero =
      std::all_of(sector.begin() + 2, sector.end(), [](std::uint8_t byte) { return byte == 0; });
  const bool zero = sector[kLinkTrackOffset] == 0 && sector[kLinkSectorOffset] == 0;
  const bool fresh_directory = sector[kLinkTrackOffset] == 0 && sector[kLinkSectorOffset] == 0xFF;
  return rest_zero && (zero || fresh_directory);
}

UnreachedDirectorySectors unreached_directory_sectors(const DiskImage& image) {
  const DiskFormat& format = *image.format;
  const SectorSet reached = sectors_reached_by_chains(image);
  const int track = format.directory_track;
  UnreachedDirectorySectors unreached;
  for (int s = 0; s < format.directory_sectors(); ++s) {
    if (s == format.header_sector || contains(reached, format, {track, s}) ||
        bam_sector_is_free(image, track, s)) {
      continue;
    }
    // Sectors with content are only counted, readable or not. An empty one is listed only if it is
    // readable, so an empty unreadable sector appears in neither result.
    if (!sector_holds_nothing(sector_at(image, {track, s}))) {
      ++unreached.holding_bytes;
    } else if (!sector_is_unreadable(image, track, s)) {
      unreached.empty.push_back(s);
    }
  }
  return unreached;
}

}  // namespace namequilt
