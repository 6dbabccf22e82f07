#include "demo_disk.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "disk/blank_disk.h"

namespace namequilt::testing {
namespace {

constexpr std::uint8_t kPrgType = 0x82;
constexpr std::uint8_t kSeqType = 0x81;
constexpr std::uint8_t kPadding = 0xA0;

// 10 PRINT"HELLO FROM THE DEMO DISK": a BASIC program loaded at $0801.
const std::vector<std::uint8_t> kProgram = {
    0x01, 0x08,                    // load address
    0x21, 0x08, 0x0A, 0x00, 0x99,  // link to the next line ($0821), line 10, PRINT
    '"',  'H',  'E',  'L',  'L',  'O', ' ', 'F', 'R', 'O', 'M', ' ', 'T',
    'H',  'E',  ' ',  'D',  'E',  'M', 'O', ' ', 'D', 'I', 'S', 'K', '"',
    0x00,        // end of line
    0x00, 0x00,  // end of program
};

constexpr std::string_view kText = "THIS DISK IS THE DEMO OF NAMEQUILT'S QUICK START.\r";

// Writes a file of at most one sector to `track`/`sector`, takes that sector
// from the BAM and fills directory entry `slot` of the first directory sector.
void add_file(DiskImage& image, int slot, std::uint8_t type, std::string_view name, int track,
              int sector, const std::vector<std::uint8_t>& data) {
  // A sector's first two bytes link to the next; in a file's last sector
  // they are 0 and the index of the file's last byte.
  const std::size_t at = image.format->sector_offset(track, sector);
  image.bytes[at] = 0;
  image.bytes[at + 1] = static_cast<std::uint8_t>(data.size() + 1);
  std::copy(data.begin(), data.end(), image.bytes.begin() + static_cast<std::ptrdiff_t>(at + 2));
  bam_allocate_sector(image, track, sector);

  const auto entry = directory_track_sector(image, image.format->first_directory_sector)
                         .subspan(static_cast<std::size_t>(slot) * kEntrySize, kEntrySize);
  entry[kEntryTypeOffset] = type;
  entry[3] = static_cast<std::uint8_t>(track);
  entry[4] = static_cast<std::uint8_t>(sector);
  for (std::size_t i = 0; i < kEntryNameLength; ++i) {
    entry[kEntryNameOffset + i] = i < name.size() ? static_cast<std::uint8_t>(name[i]) : kPadding;
  }
  entry[30] = 1;  // blocks, low byte
}

}  // namespace

DiskImage demo_disk() {
  DiskImage image = format_blank_disk(kD64, false, "DEMO DISK", "DD");
  // The drive's first choice for a file's sectors is track 17, next to the
  // directory; the second file goes ten sectors on, as the drive spaces them.
  add_file(image, 0, kPrgType, "DEMO", 17, 0, kProgram);
  add_file(image, 1, kSeqType, "README", 17, 10,
           std::vector<std::uint8_t>(kText.begin(), kText.end()));
  return image;
}

}  // namespace namequilt::testing
