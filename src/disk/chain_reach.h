// Which sectors the chains of an image reach: the directory chain, every
// listed entry's data, its side sectors or info block, and the records of a
// GEOS VLIR file. Nothing that any chain reaches may be taken for the
// directory; the walk reads the image only and takes its geometry from the
// image's format, so that it holds for every format the tools read.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "disk/disk_image.h"

namespace namequilt {

// Entry bytes beyond the DOS's own fields: a REL file's side sectors and
// record length, which a GEOS file uses for its info block and structure.
inline constexpr std::size_t kEntrySideSectorTrackOffset = 0x15;
inline constexpr std::size_t kEntrySideSectorSectorOffset = 0x16;
inline constexpr std::size_t kEntryStructureOffset = 0x17;
inline constexpr std::uint8_t kVlirStructure = 1;
inline constexpr std::uint8_t kRelType = 4;

// One flag per sector of the image, in the format's sector order
// (DiskFormat::sector_index).
struct SectorSet {
  std::vector<bool> sectors;
};

bool contains(const SectorSet& set, const DiskFormat& format, TrackSector where);

// Every sector a chain reaches: the walk that protects sectors, which
// growth, --reclaim and --extend ask before they take one. The header and
// BAM sectors are reached whatever they hold. The directory is the chain
// from the first directory sector, the chain from the header's link (which
// a validate follows) and, on a disk whose header carries the GEOS signature,
// the border block its $AB-$AC name. For every listed entry (type not $00) of
// these sectors the walks start at its first sector and at bytes $15-$16: a
// REL file's side sectors (each one's group and record blocks, and the
// groups of a 1581 super side sector), another file's GEOS info block; a
// non-REL entry whose byte $17 is 1 (GEOS VLIR) has an index as its first
// sector, whose track/sector pairs each start a chain too; a 1581 partition
// holds its blocks. A walk follows any link to a sector of the disk, also
// past where a drive stops listing (a link to a sector 0, or one a drive
// refuses), and stops only at track 0, at a sector off the disk or at one
// already reached: a damaged chain (a loop, a link off the disk) keeps
// everything it reached before the damage.
SectorSet sectors_reached_by_chains(const DiskImage& image);

// Every sector the listed entries' chains reach (as above, without the
// directory's and the header's own): a directory sector among them holds a
// file's data too, or a damaged link led the directory into it.
SectorSet sectors_reached_by_files(const DiskImage& image);

// A link to sector 0 of any track ends the directory on every drive: no
// directory sector is ever linked there.
inline constexpr int kDirectoryEndSector = 0;

// The sectors the directory may grow into beyond its track, in the order
// they are taken: `tracks` outward from the directory track (one below it,
// one above, two below, ...) up to the last track the drive reads, never
// a reserved track; on each, sectors in the order the chain grows on the
// directory track. `sectors` are those that the BAM marks free, that no
// chain (`reached`) reaches, that read fine and that are blank
// (sector_is_blank), never a sector 0; `free_sectors` counts those the BAM
// marks free, blank or not, so that a refusal can say why none was found;
// `reached_free` are those the BAM marks free but a chain reaches, each with
// the number of `sectors` before it, so that growth can name the ones it
// passed over.
struct ExtensionScan {
  std::vector<TrackSector> sectors;
  std::vector<int> tracks;
  std::size_t free_sectors = 0;
  std::vector<std::pair<std::size_t, TrackSector>> reached_free;
};

ExtensionScan scan_extension(const DiskImage& image, const SectorSet& reached);

// The scan's sectors, with the image's own walk of every chain.
std::vector<TrackSector> extension_sectors(const DiskImage& image);

// True when a sector holds what nothing has written: all 256 bytes zero, as
// tools leave them, or the 1541's format fill ($4B, then 255 bytes of $01).
bool sector_is_blank(ConstSector sector);

// True when a sector holds nothing: it is blank, or holds exactly what a DOS
// writes into a fresh directory sector ($00 $FF, then zeros).
bool sector_holds_nothing(ConstSector sector);

// The sectors of the directory track that the BAM marks used but no chain
// reaches: those that hold nothing may be taken for the directory (in
// sector order); those that hold bytes never are (a loader may read them by
// track and sector), and are only counted. Sectors whose error byte marks
// them unreadable are in neither.
struct UnreachedDirectorySectors {
  std::vector<int> empty;
  std::size_t holding_bytes = 0;
};

UnreachedDirectorySectors unreached_directory_sectors(const DiskImage& image);
// The same, with the image's walk of every chain already made.
UnreachedDirectorySectors unreached_directory_sectors(const DiskImage& image,
                                                      const SectorSet& reached);

}  // namespace namequilt
