/*
 * Makes D64 images in memory and edits their track 18 byte by byte, so that a test can lay out a
 * directory exactly. A blank image comes first; entries, links and BAM marks are then written by
 * separate calls, so placing a file neither links its sector into the chain nor marks it used.
 * editor_exported_image joins these steps into a whole directory, and write_chain lays out data
 * sectors in a similar way. Reading an entry back gives a copy, which later edits of the image
 * leave unchanged.
 */
#include "disk_builder.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "disk/blank_disk.h"

namespace namequilt::testing {
namespace {

constexpr std::uint8_t kPadding = 0xA0;

// Byte offset within the whole image: sector 4 starts 4 * 256 = 1024 bytes after the start of the
// track. The sector number is not checked.
std::size_t track18(int sector) {
  return kTrack18Offset + static_cast<std::size_t>(sector) * kSectorSize;
}

}  // namespace

// The formatter is the library's; tests name it here as they always have.
DiskImage format_blank_image(int tracks, bool error_bytes, std::string_view disk_name,
                             std::string_view disk_id) {
  // Any count but 40 selects the 35-track format.
  return namequilt::format_blank_disk(tracks == kD64FortyTracks.tracks ? kD64FortyTracks : kD64,
                                      error_bytes, disk_name, disk_id);
}

std::array<std::uint8_t, 16> padded_name(std::string_view text) {
  std::array<std::uint8_t, 16> name{};
  // Text beyond 16 bytes is cut off; "FILE" becomes its four bytes followed by twelve of $A0.
  for (std::size_t i = 0; i < name.size(); ++i) {
    name[i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : kPadding;
  }
  return name;
}

void place_file(DiskImage& image, int sector, int slot, const FileEntry& file) {
  const std::size_t entry = track18(sector) + static_cast<std::size_t>(slot) * kEntrySize;
  std::uint8_t* e = image.bytes.data() + entry;
  e[kEntryTypeOffset] = file.type;
  e[3] = file.first_track;
  e[4] = file.first_sector;
  const auto name = padded_name(file.name);
  std::copy(name.begin(), name.end(), e + kEntryNameOffset);
  // Side-sector link, record length and unused bytes: distinct values so that
  // a test sees any byte the tool should have kept.
  for (std::size_t i = 21; i < 30; ++i) e[i] = static_cast<std::uint8_t>(0x10 + i);
  // Low byte first: 300 blocks are stored as $2C, $01.
  e[30] = static_cast<std::uint8_t>(file.blocks & 0xFF);
  e[31] = static_cast<std::uint8_t>(file.blocks >> 8);
}

void set_link(DiskImage& image, int sector, std::uint8_t track, std::uint8_t next) {
  image.bytes[track18(sector) + kLinkTrackOffset] = track;
  image.bytes[track18(sector) + kLinkSectorOffset] = next;
}

void mark_used(DiskImage& image, int sector) {
  // A sector already in use is left as it is, so the call can be repeated and can be given sectors
  // 0 and 1 of a blank disk.
  if (bam_sector_is_free(image, kDirectoryTrack, sector)) {
    bam_allocate_sector(image, kDirectoryTrack, sector);
  }
}

std::array<std::uint8_t, 32> entry_at(DiskImage& image, int sector, int slot) {
  std::array<std::uint8_t, 32> entry{};
  const auto bytes = track18_sector(image, sector)
                         .subspan(static_cast<std::size_t>(slot) * kEntrySize, kEntrySize);
  std::copy(bytes.begin(), bytes.end(), entry.begin());
  return entry;
}

std::array<std::uint8_t, 16> name_at(DiskImage& image, int sector, int slot) {
  const auto entry = entry_at(image, sector, slot);
  std::array<std::uint8_t, 16> name{};
  std::copy_n(entry.begin() + kEntryNameOffset, name.size(), name.begin());
  return name;
}

// `art_rows` must not exceed 144: kOrder names 18 sectors, and each holds 8 entries.
DiskImage editor_exported_image(int art_rows) {
  // The order in which the directory writer grows a chain on track 18.
  constexpr int kOrder[] = {1, 4, 7, 10, 13, 16, 3, 6, 9, 12, 15, 18, 2, 5, 8, 11, 14, 17};
  DiskImage image = format_blank_image();
  std::vector<int> chain{kFirstDirectorySector};
  for (int row = 0; row < art_rows; ++row) {
    const int sector = row / static_cast<int>(kEntriesPerSector);
    // Rows come in order, so the chain is at most one sector short. Row 8 is the first to need
    // another: 18/1 is linked to 18/4, which becomes the new end of the chain.
    if (sector >= static_cast<int>(chain.size())) {
      const int next = kOrder[chain.size()];
      set_link(image, chain.back(), kDirectoryTrack, static_cast<std::uint8_t>(next));
      set_link(image, next, 0, 0xFF);
      chain.push_back(next);
    }
    place_file(image, chain[static_cast<std::size_t>(sector)],
               row % static_cast<int>(kEntriesPerSector),
               {.type = kDel,
                .first_track = kDirectoryTrack,
                .first_sector = kBamSector,
                .name = "ART",
                .blocks = 0});
    // An editor's entry holds nothing beyond its name and first sector.
    std::uint8_t* entry = track18_sector(image, chain[static_cast<std::size_t>(sector)]).data() +
                          static_cast<std::size_t>(row % 8) * kEntrySize;
    // Has to come after place_file, which puts its own test values into these bytes.
    std::fill(entry + 21, entry + 30, std::uint8_t{0});
  }
  for (int sector = 0; sector < kTrack18Sectors; ++sector) mark_used(image, sector);
  return image;
}

void write_chain(DiskImage& image, const std::vector<TrackSector>& sectors, std::uint8_t fill) {
  for (std::size_t i = 0; i < sectors.size(); ++i) {
    const Sector sector = sector_at(image, sectors[i]);
    // The sum wraps at 256: with a fill of $F0, the byte at offset $20 is $10.
    for (std::size_t b = 2; b < kSectorSize; ++b) sector[b] = static_cast<std::uint8_t>(fill + b);
    const bool last = i + 1 == sectors.size();
    sector[kLinkTrackOffset] = last ? 0 : static_cast<std::uint8_t>(sectors[i + 1].track);
    // 255 is the index of the last byte in use, so the whole of the last sector counts as data.
    sector[kLinkSectorOffset] = last ? 0xFF : static_cast<std::uint8_t>(sectors[i + 1].sector);
    // Tracks 36-40 of a 40-track disk are in no BAM entry.
    if (sectors[i].track <= kD64.bam_runs()[0].last_track &&
        bam_sector_is_free(image, sectors[i].track, sectors[i].sector)) {
      bam_allocate_sector(image, sectors[i].track, sectors[i].sector);
    }
  }
}

std::vector<std::uint8_t> numbered_rows(int rows) {
  std::vector<std::uint8_t> art;
  for (int r = 0; r < rows; ++r) {
    // "ROW 001 ABCDEFGH": the number keeps every row distinct.
    char number[8];
    // The remainder keeps the number at three digits and the row at 16 bytes. Row 999 reads "000"
    // and row 1000 "001" again, so rows are distinct up to a count of 1000.
    std::snprintf(number, sizeof number, "%03d", (r + 1) % 1000);
    const std::string row = std::string("ROW ") + number + " ABCDEFGH";
    art.insert(art.end(), row.begin(), row.end());
  }
  return art;
}

}  // namespace namequilt::testing
