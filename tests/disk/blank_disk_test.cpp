/*
 * Formats blank disk images in memory and compares their raw bytes with expected values: the total
 * sizes, the header and BAM in sector 18/0, and the first directory sector. The header tests then
 * overwrite the name, the ID or the version byte of a formatted image and read the result back.
 * Each test formats its own image, so none depends on another's changes.
 */
#include "disk/blank_disk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace namequilt {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Image offset of sector 18/0: tracks 1 to 17 hold 21 sectors each, and 17 * 21 * 256 = 0x16500.
constexpr std::size_t kBam = 0x16500;

// Offsets count from the start of 18/0 and are not checked against the image's end. An offset of
// 256 or more runs on into 18/1.
Bytes field(const DiskImage& image, std::size_t offset, std::size_t length) {
  return Bytes(image.bytes.begin() + static_cast<std::ptrdiff_t>(kBam + offset),
               image.bytes.begin() + static_cast<std::ptrdiff_t>(kBam + offset + length));
}

TEST(BlankDisk, ThirtyFiveAndFortyTracksWithOrWithoutErrorBytes) {
  // 35 tracks hold 683 sectors, and 683 * 256 = 174848; error bytes add one per sector, giving
  // 175531. 40 tracks hold 768 sectors, giving 196608 and 197376.
  EXPECT_EQ(format_blank_disk(kD64, false, "", "00").bytes.size(), 174848u);
  EXPECT_EQ(format_blank_disk(kD64, true, "", "00").bytes.size(), 175531u);
  EXPECT_EQ(format_blank_disk(kD64FortyTracks, false, "", "00").bytes.size(), 196608u);
  const DiskImage forty = format_blank_disk(kD64FortyTracks, true, "", "00");
  EXPECT_EQ(forty.bytes.size(), 197376u);
  EXPECT_EQ(forty.bytes.back(), 0x01) << "error bytes say: no error";
}

TEST(BlankDisk, HeaderAsTheDriveFormatsIt) {
  const DiskImage image = format_blank_disk(kD64, false, "", "00");
  EXPECT_EQ(field(image, 0, 4), (Bytes{18, 1, 0x41, 0x00}));
  EXPECT_EQ(field(image, 0x90, 18), Bytes(18, 0xA0)) << "an empty name is all padding";
  EXPECT_EQ(field(image, 0xA2, 9), (Bytes{'0', '0', 0xA0, '2', 'A', 0xA0, 0xA0, 0xA0, 0xA0}));
  // 664 blocks free: every track's sectors but track 18's first two.
  int free_blocks = 0;
  for (int track = 1; track <= 35; ++track) {
    // A track's BAM entry is four bytes starting at 4 * track, and its first byte counts the free
    // sectors. The sum is 17 * 21 + 6 * 19 + 6 * 18 + 5 * 17 = 664.
    if (track != 18) free_blocks += image.bytes[kBam + 4 * static_cast<std::size_t>(track)];
  }
  EXPECT_EQ(free_blocks, 664);
  EXPECT_EQ(image.bytes[kBam + 4 * 18], 17);
  // Offset 256 is the link of 18/1: track 0 ends the directory there.
  EXPECT_EQ(field(image, 256, 2), (Bytes{0x00, 0xFF}));
}

TEST(DiskHeader, NameIsPaddedAndIdReplacesOnlyTheBytesGiven) {
  DiskImage image = format_blank_disk(kD64, false, "OLD NAME", "NQ");
  set_disk_name(image, Bytes{'N', 'E', 'W'});
  // The new name is shorter than the old one, so any byte of "OLD NAME" left behind would show up
  // where padding is expected.
  EXPECT_EQ(field(image, 0x90, 18), (Bytes{'N', 'E', 'W', 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0,
                                           0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0}));
  set_disk_id(image, Bytes{'A', 'B'});
  // Two bytes change 0xA2 and 0xA3 only; five bytes reach through the DOS type at 0xA5 and 0xA6
  // and leave the padding at 0xA7 alone.
  EXPECT_EQ(field(image, 0xA2, 5), (Bytes{'A', 'B', 0xA0, '2', 'A'}));
  set_disk_id(image, Bytes{'X', 'Y', ' ', '4', 'A'});
  EXPECT_EQ(field(image, 0xA2, 6), (Bytes{'X', 'Y', ' ', '4', 'A', 0xA0}));
}

// The drive checks the version byte before a write, never the DOS type.
TEST(DiskHeader, TheDriveWritesToADiskByItsVersionByteAlone) {
  const struct {
    const DiskFormat* format;
    std::size_t header;  // image offset of the header sector
    std::uint8_t version;
    bool writes;
  } cases[] = {
      {&kD64, 0x16500, 0x41, true},  {&kD64, 0x16500, 0x00, true},  {&kD64, 0x16500, 0x42, false},
      {&kD64, 0x16500, 0x50, false}, {&kD71, 0x16500, 0x00, true},  {&kD71, 0x16500, 0xC1, false},
      {&kD81, 0x61800, 0x44, true},  {&kD81, 0x61800, 0x00, false}, {&kD81, 0x61800, 0x41, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.format->name) + " " + std::to_string(c.version));
    DiskImage image = format_blank_disk(*c.format, false, "", "00");
    // Any DOS type is written to.
    set_disk_id(image, Bytes{'X', 'Y', ' ', '4', 'Z'});
    image.bytes[c.header + 2] = c.version;
    const DosVersionCheck check = dos_version_check(image);
    EXPECT_EQ(check.version, c.version);
    EXPECT_EQ(check.drive_writes, c.writes);
  }
}

}  // namespace
}  // namespace namequilt
