// The directory chain: the one walker that every reader and the writer of
// the directory use, so that all refuse the same broken links.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "disk/disk_image.h"

namespace namequilt {

// Where a chain's links may lead. A drive follows a directory sector's link
// to any sector it can read (it never checks the track), and a link to
// sector 0 of any track ends the directory once that sector is read;
// namequilt keeps the directory on its track.
enum class ChainRule { DirectoryTrack, Drive };

// A walk along the chain, from its first sector on: where it stands and the
// sectors it has been in, by the format's sector index.
struct ChainWalk {
  TrackSector current;
  std::vector<bool> visited;
  ChainRule rule = ChainRule::DirectoryTrack;
};

// A walk that stands in the first sector of the image's chain.
ChainWalk start_chain_walk(const DiskImage& image, ChainRule rule = ChainRule::DirectoryTrack);

// True when the current sector links to a further one: its link track is
// not 0 and, by the drive's rule, the link does not end the directory at a
// sector 0 the drive reads.
bool chain_continues(const DiskImage& image, const ChainWalk& walk);

// Moves the walk to the sector the current one links to. Stops the run on a
// link the rule does not allow (off the directory track, or a sector the
// drive cannot read), to the header or a BAM sector, or back into the chain
// walked so far (a loop).
void follow_chain_link(const DiskImage& image, ChainWalk& walk);

// Every sector of the chain on the directory track, in order, walked to its
// end; stops the run as follow_chain_link does.
std::vector<int> directory_chain(DiskImage& image);

// Why a walk stopped before the chain's end. An invalid link is one the
// rule does not allow (namequilt's: off the directory track), to the header
// or a BAM sector, or back into the chain walked so far; the others are the
// drive's read failures, after which a C64 lists nothing.
enum class ChainFault {
  InvalidLink,
  UnreadableSector,   // its error byte is neither $00 nor $01
  SectorPastTrack,    // a sector number past its track's last (20 READ ERROR)
  TrackPastDrive,     // a track past the last one the drive reads (66)
  SideOneIn1541Mode,  // side 1 of a D71, which a 1571 in 1541 mode does not read
  SideOneNotRead,     // side 1 of a D71 not flagged double-sided, or whose 53/0 does not read
};

// A link that ended a walk, and why. For the first sector, `from` is the
// header sector.
struct BadChainLink {
  TrackSector from;  // the directory sector that holds the link
  int track = 0;
  int next = 0;
  ChainFault fault = ChainFault::InvalidLink;
  // For a read failure: the entries the drive lists before it (type byte
  // not $00), on which what the C64 shows depends.
  std::size_t entries_before = 0;
  std::uint8_t error_byte = 0;  // for an unreadable sector
  // Past the track's last sector: that sector; past the drive's last track:
  // that track.
  int last = 0;
  bool operator==(const BadChainLink&) const = default;
};

// True for a fault the drive reports while it reads the directory, rather
// than a link it follows: a C64 then lists nothing.
bool is_read_failure(const BadChainLink& link);

// With at most this many entries before a read failure, the drive has sent
// nothing and the C64 reports ?FILE NOT FOUND  ERROR; with more, it has sent
// a block, and LOAD"$",8 never ends.
inline constexpr std::size_t kMostEntriesBeforeFileNotFound = 7;

struct DirectoryChain {
  std::vector<TrackSector> sectors;      // in chain order; the sector with a bad link included
  std::optional<BadChainLink> bad_link;  // the first one, where the walk stopped
};

// Walks the chain to its end (a link to track 0; by the drive's rule also a
// link to a sector 0 it reads, which is not in the chain) or to its first bad
// link, which it reports rather than stopping the run: a reader shows what
// stands before it.
DirectoryChain walk_directory_chain(const DiskImage& image, ChainRule rule = ChainRule::Drive);

// "Directory contains invalid T/S link to T/S\n" for an invalid link; for a
// read failure, where the chain failed, why, and what a C64 then shows.
std::string bad_chain_link_message(const BadChainLink& link);

// Entry `slot` (0 to 7) of a directory sector, in place; an int names a
// sector of the directory track.
std::span<std::uint8_t, kEntrySize> directory_entry(DiskImage& image, TrackSector sector,
                                                    std::size_t slot);
std::span<const std::uint8_t, kEntrySize> directory_entry(const DiskImage& image,
                                                          TrackSector sector, std::size_t slot);
std::span<std::uint8_t, kEntrySize> directory_entry(DiskImage& image, int sector, std::size_t slot);
std::span<const std::uint8_t, kEntrySize> directory_entry(const DiskImage& image, int sector,
                                                          std::size_t slot);

// The sectors of the whole chain as a drive walks it, in order; stops the run
// on a bad link as follow_chain_link does.
std::vector<TrackSector> whole_directory_chain(const DiskImage& image);

}  // namespace namequilt
