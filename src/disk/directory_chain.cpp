#include "disk/directory_chain.h"

#include <algorithm>
#include <cstdio>

#include "base/messages.h"

namespace namequilt {
namespace {

constexpr const char* kBadLinkFormat = "Directory contains invalid T/S link to %i/%i\n";

TrackSector link_of(ConstSector sector) {
  return {sector[kLinkTrackOffset], sector[kLinkSectorOffset]};
}

// What the drive meets when it goes to read `next`: the track is checked
// first (66 ILLEGAL TRACK OR SECTOR), then the sector number (a 1541 or 1571
// fails with 20 READ ERROR past the track's last; what a 1581 does there is
// not known, so it stays an invalid link), then the read itself.
std::optional<ChainFault> read_fault(const DiskImage& image, TrackSector next) {
  const DiskFormat& format = *image.format;
  if (next.track > drive_track_limit(image)) {
    const bool side_one = format.drive == Drive::Cbm1571 && next.track <= format.tracks;
    if (!side_one) return ChainFault::TrackPastDrive;
    return reads_as_double_sided(image) ? ChainFault::SideOneIn1541Mode
                                        : ChainFault::SideOneNotRead;
  }
  if (!format.has_sector(next.track, next.sector)) {
    return format.drive == Drive::Cbm1581 ? ChainFault::InvalidLink : ChainFault::SectorPastTrack;
  }
  if (sector_is_unreadable(image, next.track, next.sector)) return ChainFault::UnreadableSector;
  return std::nullopt;
}

// The link rule every walk applies: a link must name a sector the rule
// allows (on the directory track, or one the drive reads), not the header or
// a BAM sector, and not lead back into the chain walked so far. By the
// drive's rule, a link to sector 0 that reads is no fault: it ends the chain.
std::optional<ChainFault> link_fault(const DiskImage& image, ChainRule rule, TrackSector next,
                                     const std::vector<bool>& visited) {
  const DiskFormat& format = *image.format;
  if (rule == ChainRule::DirectoryTrack) {
    const bool allowed =
        next.track == format.directory_track && next.sector < format.directory_sectors();
    if (!allowed) return ChainFault::InvalidLink;
  } else {
    if (const std::optional<ChainFault> fault = read_fault(image, next)) return fault;
    if (next.sector == 0) return std::nullopt;
  }
  if (format.is_system_sector(next) || visited[format.sector_index(next)]) {
    return ChainFault::InvalidLink;
  }
  return std::nullopt;
}

// True when the drive ends the directory at this link rather than reading on.
bool ends_chain(ChainRule rule, TrackSector next) {
  return next.track == 0 || (rule == ChainRule::Drive && next.sector == 0);
}

BadChainLink bad_link_to(const DiskImage& image, TrackSector from, TrackSector next,
                         ChainFault fault) {
  BadChainLink link{from, next.track, next.sector, fault};
  if (fault == ChainFault::UnreadableSector) {
    link.error_byte = image.bytes.at(*error_byte_offset(image, next.track, next.sector));
  }
  if (fault == ChainFault::TrackPastDrive) link.last = drive_track_limit(image);
  if (fault == ChainFault::SectorPastTrack)
    link.last = image.format->sectors_in_track(next.track) - 1;
  return link;
}

// The first sector, checked as a link from the header sector is: the 1581
// takes it from the header. Its sector 0 is no end: the drive reads from it.
std::optional<BadChainLink> bad_start(const DiskImage& image, ChainRule rule) {
  const TrackSector first = first_directory_sector(image);
  const TrackSector header{image.format->directory_track, image.format->header_sector};
  if (rule == ChainRule::Drive) {
    if (const std::optional<ChainFault> fault = read_fault(image, first)) {
      return bad_link_to(image, header, first, *fault);
    }
  }
  const std::vector<bool> none(image.format->sector_count(), false);
  if (!link_fault(image, ChainRule::DirectoryTrack, first, none)) return std::nullopt;
  return BadChainLink{header, first.track, first.sector};
}

std::size_t listed_entries_in(ConstSector sector) {
  std::size_t entries = 0;
  for (std::size_t slot = 0; slot < kEntriesPerSector; ++slot) {
    entries += sector[slot * kEntrySize + kEntryTypeOffset] != kScratchedType;
  }
  return entries;
}

[[noreturn]] void stop_at(const BadChainLink& link) {
  quit_with_format("%s", bad_chain_link_message(link).c_str());
}

// Stops the run on a link the walk cannot follow. A read failure is told as
// a reader of the whole chain tells it, with the entries before it.
[[noreturn]] void stop_at_fault(const DiskImage& image, const ChainWalk& walk, TrackSector next,
                                ChainFault fault) {
  if (fault == ChainFault::InvalidLink) quit_with_format(kBadLinkFormat, next.track, next.sector);
  const DirectoryChain chain = walk_directory_chain(image, walk.rule);
  stop_at(chain.bad_link.value_or(bad_link_to(image, walk.current, next, fault)));
}

}  // namespace

ChainWalk start_chain_walk(const DiskImage& image, ChainRule rule) {
  if (const std::optional<BadChainLink> bad = bad_start(image, rule)) stop_at(*bad);
  ChainWalk walk{first_directory_sector(image),
                 std::vector<bool>(image.format->sector_count(), false), rule};
  walk.visited[image.format->sector_index(walk.current)] = true;
  return walk;
}

// A sector-0 link the drive cannot read continues the chain as far as a
// walk goes: following it stops the run with the read failure.
bool chain_continues(const DiskImage& image, const ChainWalk& walk) {
  const TrackSector next = link_of(sector_at(image, walk.current));
  if (next.track == 0) return false;
  return !ends_chain(walk.rule, next) || read_fault(image, next).has_value();
}

void follow_chain_link(const DiskImage& image, ChainWalk& walk) {
  const TrackSector next = link_of(sector_at(image, walk.current));
  if (const std::optional<ChainFault> fault = link_fault(image, walk.rule, next, walk.visited)) {
    stop_at_fault(image, walk, next, *fault);
  }
  walk.current = next;
  walk.visited[image.format->sector_index(next)] = true;
}

// Sector numbers are enough for the result because the walk starts with the default DirectoryTrack
// rule.
std::vector<int> directory_chain(DiskImage& image) {
  ChainWalk walk = start_chain_walk(image);
  std::vector<int> sectors{walk.current.sector};
  while (chain_continues(image, walk)) {
    follow_chain_link(image, walk);
    sectors.push_back(walk.current.sector);
  }
  return sectors;
}

DirectoryChain walk_directory_chain(const DiskImage& image, ChainRule rule) {
  DirectoryChain chain;
  chain.bad_link = bad_start(image, rule);
  if (chain.bad_link) return chain;
  std::vector<bool> visited(image.format->sector_count(), false);
  TrackSector sector = first_directory_sector(image);
  std::size_t entries = 0;  // listed in the sectors walked so far
  while (true) {
    visited[image.format->sector_index(sector)] = true;
    chain.sectors.push_back(sector);
    const ConstSector bytes = sector_at(image, sector);
    entries += listed_entries_in(bytes);
    const TrackSector next = link_of(bytes);
    if (next.track == 0) return chain;
    if (const std::optional<ChainFault> fault = link_fault(image, rule, next, visited)) {
      chain.bad_link = bad_link_to(image, sector, next, *fault);
      if (*fault != ChainFault::InvalidLink) chain.bad_link->entries_before = entries;
      return chain;
    }
    if (ends_chain(rule, next)) return chain;
    sector = next;
  }
}

bool is_read_failure(const BadChainLink& link) {
  return link.fault != ChainFault::InvalidLink;
}

std::string bad_chain_link_message(const BadChainLink& link) {
  char text[256];
  const int from_track = link.from.track;
  const int from_sector = link.from.sector;
  switch (link.fault) {
    case ChainFault::InvalidLink:
      std::snprintf(text, sizeof text, kBadLinkFormat, link.track, link.next);
      return text;
    case ChainFault::UnreadableSector:
      std::snprintf(text, sizeof text,
                    "Directory sector %i/%i cannot be read: its error byte is $%02X", link.track,
                    link.next, static_cast<unsigned>(link.error_byte));
      break;
    case ChainFault::SectorPastTrack:
      std::snprintf(text, sizeof text,
                    "Directory sector %i/%i links to %i/%i, past the last sector of track %i, "
                    "%i/%i",
                    from_track, from_sector, link.track, link.next, link.track, link.track,
                    link.last);
      break;
    case ChainFault::TrackPastDrive:
      std::snprintf(text, sizeof text,
                    "Directory sector %i/%i links to %i/%i, past track %i, the last the drive "
                    "reads",
                    from_track, from_sector, link.track, link.next, link.last);
      break;
    case ChainFault::SideOneIn1541Mode:
      std::snprintf(text, sizeof text,
                    "Directory sector %i/%i links to %i/%i, on side 1, which a 1571 in 1541 mode, "
                    "as it starts with a C64, does not read (its double-sided mode does)",
                    from_track, from_sector, link.track, link.next);
      break;
    case ChainFault::SideOneNotRead:
      std::snprintf(text, sizeof text,
                    "Directory sector %i/%i links to %i/%i, on side 1, which a 1571 reads only "
                    "on a disk that 18/0 $03 flags double-sided and whose 53/0 reads",
                    from_track, from_sector, link.track, link.next);
      break;
  }
  const bool sent_nothing = link.entries_before <= kMostEntriesBeforeFileNotFound;
  return std::string(text) +
         (sent_nothing ? ": LOAD\"$\",8 on a C64 ends in ?FILE NOT FOUND  ERROR and LIST lists "
                         "nothing\n"
                       : ": LOAD\"$\",8 on a C64 never ends (LOADING stays on the screen)\n");
}

std::span<std::uint8_t, kEntrySize> directory_entry(DiskImage& image, TrackSector sector,
                                                    std::size_t slot) {
  // The slot is not checked here: slot 7 ends exactly at the end of the sector, and a higher one
  // would run past it.
  return sector_at(image, sector).subspan(slot * kEntrySize).first<kEntrySize>();
}

std::span<const std::uint8_t, kEntrySize> directory_entry(const DiskImage& image,
                                                          TrackSector sector, std::size_t slot) {
  return sector_at(image, sector).subspan(slot * kEntrySize).first<kEntrySize>();
}

std::span<std::uint8_t, kEntrySize> directory_entry(DiskImage& image, int sector,
                                                    std::size_t slot) {
  // Naming TrackSector explicitly selects the overload above instead of calling this one again.
  return directory_entry(image, TrackSector{image.format->directory_track, sector}, slot);
}

std::span<const std::uint8_t, kEntrySize> directory_entry(const DiskImage& image, int sector,
                                                          std::size_t slot) {
  return directory_entry(image, TrackSector{image.format->directory_track, sector}, slot);
}

std::vector<TrackSector> whole_directory_chain(const DiskImage& image) {
  DirectoryChain chain = walk_directory_chain(image);
  if (chain.bad_link) stop_at(*chain.bad_link);
  return std::move(chain.sectors);
}

}  // namespace namequilt
