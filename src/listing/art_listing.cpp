#include "listing/art_listing.h"

#include <span>
#include <utility>

#include "listing/basic_program.h"

namespace namequilt::list {

ArtListing art_listing(const DiskImage& image, const ArtWriting& writing) {
  ArtListing listing;
  const ListedEntries listed = listed_entries(image);
  std::vector<std::uint8_t> names;
  names.reserve(listed.entries.size() * kEntryNameLength);
  for (const auto& entry : listed.entries) {
    const auto name =
        std::span<const std::uint8_t>(entry).subspan(kEntryNameOffset, kEntryNameLength);
    names.insert(names.end(), name.begin(), name.end());
  }
  WrittenArt art = write_art(names, writing);
  listing.text.assign(art.bytes.begin(), art.bytes.end());
  listing.notices = std::move(art.notices);
  listing.bad_link = listed.bad_link;
  return listing;
}

}  // namespace namequilt::list
