// The directory's entries as a list, and the one rule that tells an entry
// holding a file from an art row, which every tool that reads or writes
// entries asks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "disk/disk_image.h"

namespace namequilt {

// Bytes 0-1 of a sector's first slot are the sector's link, not the entry's.
inline constexpr std::size_t kEntryBodyOffset = 2;

using EntryBytes = std::array<std::uint8_t, kEntrySize>;

// True for a sector the format keeps its header or BAM in.
bool is_header_or_bam_sector(const DiskFormat& format, TrackSector where);

// An entry holds a file when its type byte is not $00 and its first
// track/sector names a sector that exists on the disk and is neither a header
// or BAM sector nor one of `chain` (the directory chain's sectors). A loop entry, pointing into
// another file's data, is a file.
bool entry_holds_file(const DiskFormat& format, std::span<const std::uint8_t, kEntrySize> entry,
                      std::span<const TrackSector> chain);

enum class EntryKind {
  Free,    // type $00: the drive does not list it
  File,    // loads data
  ArtRow,  // listed, loads nothing: ours (track 0), editors' (the BAM sector), ...
};
EntryKind entry_kind(const DiskFormat& format, std::span<const std::uint8_t, kEntrySize> entry,
                     std::span<const TrackSector> chain);

// Every slot along the chain, in order, and the chain's sectors.
struct DirectorySlots {
  std::vector<TrackSector> chain;
  std::vector<EntryBytes> entries;
  EntryKind kind(std::size_t index, const DiskFormat& format) const {
    return entry_kind(format, entries[index], chain);
  }
};

// The index, from 0, of the first slot after the last entry that holds a
// file (0 when none does).
std::size_t first_slot_after_files(const DirectorySlots& slots, const DiskFormat& format);

// Reads the whole chain; stops the run on a bad link anywhere in it.
DirectorySlots read_directory_slots(const DiskImage& image);

}  // namespace namequilt
