#include "disk/directory_writer.h"

#include <algorithm>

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

// A new entry: an empty closed DEL entry of 0 blocks.
void make_new_entry(Entry entry, std::size_t slot) {
  // Slot 0 begins with the sector's link, which must survive.
  const std::size_t first = slot == 0 ? kLinkLength : 0;
  std::fill(entry.begin() + static_cast<std::ptrdiff_t>(first), entry.end(), std::uint8_t{0});
  entry[kEntryTypeOffset] = kClosedDelType;
}

}  // namespace

void write_directory_art(DiskImage& image, std::span<const std::uint8_t> art) {
  const std::size_t rows = art.size() / kRowLength;
  ChainWalk walk = start_chain_walk(image);
  std::size_t sector_index = 0;  // position of walk.current along the chain
  bool appending = false;

  for (std::size_t r = 0; r < rows; ++r) {
    // Moves the walk on to the sector that holds entry r, following the
    // chain where it continues and growing it where it ends.
    while (sector_index < r / kEntriesPerSector) {
      if (chain_continues(image, walk)) {
        follow_chain_link(image, walk);
      } else {
        grow_chain(image, walk);
      }
      ++sector_index;
    }
    const std::size_t slot = r % kEntriesPerSector;
    const Entry entry = directory_entry(image, walk.current, slot);
    if (appending || !is_closed(entry)) {
      make_new_entry(entry, slot);
      appending = true;
    }
    const auto row = art.subspan(r * kRowLength, kRowLength);
    std::copy(row.begin(), row.end(), entry.begin() + kEntryNameOffset);
  }
}

}  // namespace namequilt
