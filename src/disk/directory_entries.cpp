/*
 * Copies the directory chain into a flat list of slots and sorts each slot into free, file or art
 * row by its type byte and first track/sector. The chain's sectors travel with the entries in
 * DirectorySlots, since an entry pointing back into the chain is no file. Slot order follows the
 * chain, so a list index divided by kEntriesPerSector gives the sector's position in it.
 */
#include "disk/directory_entries.h"

#include <algorithm>

#include "base/messages.h"
#include "disk/directory_chain.h"

namespace namequilt {

bool is_header_or_bam_sector(const DiskFormat& format, TrackSector where) {
  return format.is_system_sector(where);
}

bool entry_holds_file(const DiskFormat& format, std::span<const std::uint8_t, kEntrySize> entry,
                      std::span<const TrackSector> chain) {
  if (entry[kEntryTypeOffset] == 0) return false;
  const TrackSector first{entry[kEntryFirstTrackOffset], entry[kEntryFirstSectorOffset]};
  if (!format.has_sector(first.track, first.sector) || is_header_or_bam_sector(format, first)) {
    return false;
  }
  return std::find(chain.begin(), chain.end(), first) == chain.end();
}

EntryKind entry_kind(const DiskFormat& format, std::span<const std::uint8_t, kEntrySize> entry,
                     std::span<const TrackSector> chain) {
  // Tested here as well, because entry_holds_file answers false both for a free slot and for an
  // art row.
  if (entry[kEntryTypeOffset] == 0) return EntryKind::Free;
  return entry_holds_file(format, entry, chain) ? EntryKind::File : EntryKind::ArtRow;
}

std::size_t first_slot_after_files(const DirectorySlots& slots, const DiskFormat& format) {
  // Counts down from the size and looks at index - 1, so the unsigned index never wraps, even for
  // an empty list. For File, ArtRow, File, Free the result is 3.
  for (std::size_t index = slots.entries.size(); index > 0; --index) {
    if (slots.kind(index - 1, format) == EntryKind::File) return index;
  }
  return 0;
}

DirectorySlots read_directory_slots(const DiskImage& image) {
  const DirectoryChain chain = walk_directory_chain(image);
  // Thrown before any slot is read, so a caller never gets a partial list.
  if (chain.bad_link) throw Failure{Stream::Out, bad_chain_link_message(*chain.bad_link)};
  DirectorySlots slots;
  slots.chain = chain.sectors;
  slots.entries.reserve(chain.sectors.size() * kEntriesPerSector);
  for (const TrackSector sector : chain.sectors) {
    const ConstSector bytes = sector_at(image, sector);
    for (std::size_t slot = 0; slot < kEntriesPerSector; ++slot) {
      auto& entry = slots.entries.emplace_back();
      // Copies the whole slot; in slot 0 of a sector the first two bytes are therefore the link,
      // not entry data.
      std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(slot * kEntrySize), kEntrySize,
                  entry.begin());
    }
  }
  return slots;
}

}  // namespace namequilt
