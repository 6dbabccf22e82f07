#include "disk/chain_reach.h"

#include <algorithm>
#include <string_view>

#include "disk/directory_growth.h"

namespace namequilt {
namespace {

constexpr std::size_t kVlirIndexFirstPair = 2;
// A side sector: its group's side sectors (six pairs from $04), then the
// record blocks' pairs from $10. A 1581 super side sector has $FE at $02 and
// the first side sector of each group in pairs from $03.
constexpr std::size_t kSideSectorGroupFirstPair = 0x04;
constexpr std::size_t kSideSectorBlockFirstPair = 0x10;
constexpr std::size_t kSuperSideSectorMarkOffset = 0x02;
constexpr std::uint8_t kSuperSideSectorMark = 0xFE;
constexpr std::size_t kSuperSideSectorFirstPair = 0x03;
// A partition (the 1581's type CBM) holds the blocks from its first sector
// on; other drives know no such type.
constexpr std::uint8_t kPartitionType = 5;

// GEOS: the header sector names the border block after the signature's
// place, and the signature begins with these bytes.
constexpr std::size_t kGeosBorderTrackOffset = 0xAB;
constexpr std::size_t kGeosBorderSectorOffset = 0xAC;
constexpr std::size_t kGeosSignatureOffset = 0xAD;
constexpr std::string_view kGeosSignature = "GEOS format";

// The 1541's format fill of a sector nothing has written since.
constexpr std::uint8_t kFormatFillFirst = 0x4B;
constexpr std::uint8_t kFormatFill = 0x01;

TrackSector pair_at(ConstSector sector, std::size_t offset) {
  return {sector[offset], sector[offset + 1]};
}

struct Reach {
  const DiskImage& image;
  SectorSet reached;
  std::vector<bool> side_sectors_read = std::vector<bool>(image.format->sector_count(), false);

  // The second test matters for an image with fewer bytes than its format calls for: a sector can
  // exist in the geometry and still lie past the end of the data.
  bool on_disk(TrackSector where) const {
    return image.format->has_sector(where.track, where.sector) &&
           image.format->sector_offset(where.track, where.sector) + kSectorSize <=
               image.bytes.size();
  }

  void mark(TrackSector where) { reached.sectors[image.format->sector_index(where)] = true; }

  // Follows one chain from `start`, past any link a drive would refuse or
  // end the directory at, as long as it names a sector of the disk; returns
  // the sectors it newly reached, in chain order.
  std::vector<TrackSector> walk(TrackSector start) {
    std::vector<TrackSector> walked;
    TrackSector where = start;
    while (where.track != 0 && on_disk(where)) {
      const std::size_t index = image.format->sector_index(where);
      if (reached.sectors[index]) break;
      reached.sectors[index] = true;
      walked.push_back(where);
      where = pair_at(sector_at(image, where), kLinkTrackOffset);
    }
    return walked;
  }

  // Walks a chain from every pair of `sector` from `first` on.
  void walk_pairs(TrackSector sector, std::size_t first) {
    if (!on_disk(sector)) return;
    const ConstSector bytes = sector_at(image, sector);
    for (std::size_t pair = first; pair + 1 < kSectorSize; pair += 2) walk(pair_at(bytes, pair));
  }

  // A REL file's side sectors from `start`: each one's link, its group's
  // side sectors and its record blocks, and the groups of a 1581 super side
  // sector. Every side sector is read once, whichever walk reached it first.
  void walk_side_sectors(TrackSector start) {
    std::vector<TrackSector> pending{start};
    while (!pending.empty()) {
      const TrackSector side = pending.back();
      pending.pop_back();
      if (!on_disk(side) || image.format->is_system_sector(side)) continue;
      const std::size_t index = image.format->sector_index(side);
      if (side_sectors_read[index]) continue;
      side_sectors_read[index] = true;
      walk(side);
      const ConstSector bytes = sector_at(image, side);
      pending.push_back(pair_at(bytes, kLinkTrackOffset));
      const bool super = bytes[kSuperSideSectorMarkOffset] == kSuperSideSectorMark;
      const std::size_t groups_end = super ? kSectorSize : kSideSectorBlockFirstPair;
      for (std::size_t pair = super ? kSuperSideSectorFirstPair : kSideSectorGroupFirstPair;
           pair + 1 < groups_end; pair += 2) {
        pending.push_back(pair_at(bytes, pair));
      }
      if (!super) walk_pairs(side, kSideSectorBlockFirstPair);
    }
  }

  // A partition's blocks, from its first sector on in sector order.
  void mark_partition(TrackSector first, std::size_t blocks) {
    if (!on_disk(first)) return;
    const std::size_t begin = image.format->sector_index(first);
    const std::size_t end = std::min(begin + blocks, reached.sectors.size());
    for (std::size_t index = begin; index < end; ++index) reached.sectors[index] = true;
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
    const TrackSector first{entry[kEntryFirstTrackOffset], entry[kEntryFirstSectorOffset]};
    const TrackSector side{entry[kEntrySideSectorTrackOffset], entry[kEntrySideSectorSectorOffset]};
    const std::uint8_t kind = type & kFileTypeBits;
    if (kind == kPartitionType && image.format->drive == Drive::Cbm1581) {
      mark_partition(first, entry_blocks(entry));
    }
    walk(first);
    if (kind == kRelType) {
      walk_side_sectors(side);
      return;
    }
    walk(side);  // a GEOS file's info block
    if (entry[kEntryStructureOffset] == kVlirStructure) walk_pairs(first, kVlirIndexFirstPair);
  }

  // A GEOS disk's border block, a directory sector of its own, and the
  // chain it may link to; nothing on a disk without the signature.
  std::vector<TrackSector> walk_geos_border() {
    const ConstSector header = header_sector(image);
    const auto signature = header.begin() + kGeosSignatureOffset;
    if (!std::equal(kGeosSignature.begin(), kGeosSignature.end(), signature)) return {};
    return walk({header[kGeosBorderTrackOffset], header[kGeosBorderSectorOffset]});
  }
};

// The sectors of the directory, as the protecting walk takes them: the BAM
// sectors (whatever links they hold: 53/0 of a D71 begins with bitmap
// bytes), the chain from the first directory sector, the chain from the
// header's link (which a validate follows), and a GEOS border block. The
// directory's sectors come before their entries' files, so that a file
// whose chain runs into the directory leaves the directory's entries read.
std::vector<TrackSector> walk_directory(Reach& reach) {
  const DiskImage& image = reach.image;
  for (const TrackSector system : image.format->system_sectors()) reach.mark(system);
  std::vector<TrackSector> directory = reach.walk(first_directory_sector(image));
  const std::vector<TrackSector> from_header =
      reach.walk(pair_at(header_sector(image), kLinkTrackOffset));
  const std::vector<TrackSector> border = reach.walk_geos_border();
  directory.insert(directory.end(), from_header.begin(), from_header.end());
  directory.insert(directory.end(), border.begin(), border.end());
  return directory;
}

}  // namespace

bool contains(const SectorSet& set, const DiskFormat& format, TrackSector where) {
  if (!format.has_sector(where.track, where.sector)) return false;
  const std::size_t index = format.sector_index(where);
  return index < set.sectors.size() && set.sectors[index];
}

SectorSet sectors_reached_by_chains(const DiskImage& image) {
  Reach reach{image, SectorSet{std::vector<bool>(image.format->sector_count(), false)}};
  reach.walk_entries(walk_directory(reach));
  return std::move(reach.reached);
}

SectorSet sectors_reached_by_files(const DiskImage& image) {
  Reach directory{image, SectorSet{std::vector<bool>(image.format->sector_count(), false)}};
  Reach files{image, SectorSet{std::vector<bool>(image.format->sector_count(), false)}};
  files.walk_entries(walk_directory(directory));
  return std::move(files.reached);
}

bool sector_is_blank(ConstSector sector) {
  const auto all = [&](std::size_t first, std::uint8_t value) {
    return std::all_of(sector.begin() + static_cast<std::ptrdiff_t>(first), sector.end(),
                       [value](std::uint8_t byte) { return byte == value; });
  };
  return all(0, 0) || (sector[0] == kFormatFillFirst && all(1, kFormatFill));
}

std::vector<int> extension_tracks(const DiskImage& image) {
  const DiskFormat& format = *image.format;
  std::vector<int> tracks;
  const auto add_track = [&](int track) {
    if (track != format.reserved_track) tracks.push_back(track);
  };
  // Outward from the directory track, one track below it first.
  const int last_track = drive_track_limit(image);
  for (int distance = 1; distance < last_track; ++distance) {
    const int below = format.directory_track - distance;
    const int above = format.directory_track + distance;
    if (below >= 1) add_track(below);
    if (above <= last_track) add_track(above);
  }
  return tracks;
}

ExtensionScan scan_extension(const DiskImage& image, const SectorSet& reached) {
  const DiskFormat& format = *image.format;
  ExtensionScan scan;
  scan.tracks = extension_tracks(image);
  for (const int track : scan.tracks) {
    for (const int s : growth_order(format.sectors_in_track(track), format.directory_interleave,
                                    format.first_directory_sector)) {
      const TrackSector where{track, s};
      // A link to sector 0 ends the directory, on every drive.
      if (s == kDirectoryEndSector || format.is_system_sector(where) ||
          !bam_sector_is_free(image, track, s)) {
        continue;
      }
      ++scan.free_sectors;
      if (contains(reached, format, where)) {
        scan.reached_free.emplace_back(scan.sectors.size(), where);
        continue;
      }
      if (sector_is_unreadable(image, track, s) || !sector_is_blank(sector_at(image, where))) {
        continue;
      }
      scan.sectors.push_back(where);
    }
  }
  return scan;
}

std::vector<TrackSector> extension_sectors(const DiskImage& image) {
  return scan_extension(image, sectors_reached_by_chains(image)).sectors;
}

bool sector_holds_nothing(ConstSector sector) {
  const bool rest_zero =
      std::all_of(sector.begin() + 2, sector.end(), [](std::uint8_t byte) { return byte == 0; });
  const bool fresh_directory = sector[kLinkTrackOffset] == 0 && sector[kLinkSectorOffset] == 0xFF;
  return sector_is_blank(sector) || (rest_zero && fresh_directory);
}

UnreachedDirectorySectors unreached_directory_sectors(const DiskImage& image) {
  return unreached_directory_sectors(image, sectors_reached_by_chains(image));
}

UnreachedDirectorySectors unreached_directory_sectors(const DiskImage& image,
                                                      const SectorSet& reached) {
  const DiskFormat& format = *image.format;
  const int track = format.directory_track;
  UnreachedDirectorySectors unreached;
  for (int s = 0; s < format.directory_sectors(); ++s) {
    if (s == format.header_sector || contains(reached, format, {track, s}) ||
        bam_sector_is_free(image, track, s)) {
      continue;
    }
    if (!sector_holds_nothing(sector_at(image, {track, s}))) {
      ++unreached.holding_bytes;
    } else if (!sector_is_unreadable(image, track, s)) {
      unreached.empty.push_back(s);
    }
  }
  return unreached;
}

}  // namespace namequilt
