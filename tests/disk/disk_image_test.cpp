#include "disk/disk_image.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "disk_builder.h"
#include "failure_matchers.h"

namespace namequilt {
namespace {

using testing::format_blank_image;

// Image offsets of track 18, written out literally so that a wrong geometry
// constant in the library cannot hide behind the same constant in a test.
constexpr std::size_t kTrack18 = 91392;           // $16500
constexpr std::size_t kTrack18FreeCount = 91464;  // $16548
constexpr std::size_t kTrack18Bitmap = 91465;     // $16549

// Image bytes that differ, by offset.
std::vector<std::size_t> changed_offsets(const DiskImage& before, const DiskImage& after) {
  std::vector<std::size_t> changed;
  for (std::size_t i = 0; i < before.bytes.size() && i < after.bytes.size(); ++i) {
    if (before.bytes[i] != after.bytes[i]) changed.push_back(i);
  }
  return changed;
}

TEST(DiskImageSize, AcceptsTheFourImageSizesAndNothingNearThem) {
  const struct {
    std::size_t size;
    bool accepted;
  } cases[] = {
      {174848, true},  {175531, true},  {196608, true},  {197376, true},
      {0, false},      {1, false},      {174847, false}, {174849, false},
      {175530, false}, {175532, false}, {196607, false}, {196609, false},
      {197375, false}, {197377, false}, {256, false},    {683, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(is_accepted_image_size(c.size, kD64Images), c.accepted);

    // A recognisable pattern shows that an accepted image keeps its bytes.
    std::vector<std::uint8_t> bytes(c.size);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    if (c.accepted) {
      const DiskImage image = disk_image_from_bytes(bytes, kD64Images);
      EXPECT_EQ(image.bytes, bytes);
    } else {
      EXPECT_STOPS_WITH(disk_image_from_bytes(bytes, kD64Images), Stream::Out,
                        "Disk file is not a valid D64\n");
    }
  }
}

TEST(LooksLikeDiskImage, NeedsTheSizeTheDirectoryLinkAndTheDosVersion) {
  for (const int tracks : {35, 40}) {
    for (const bool error_bytes : {false, true}) {
      SCOPED_TRACE(::testing::Message() << tracks << " tracks, error bytes " << error_bytes);
      std::vector<std::uint8_t> bytes = format_blank_image(tracks, error_bytes).bytes;
      EXPECT_TRUE(looks_like_disk_image(bytes));
      bytes[kTrack18 + 2] = 0x42;  // another DOS version
      EXPECT_FALSE(looks_like_disk_image(bytes));
      bytes[kTrack18 + 2] = 0x41;
      bytes[kTrack18] = 19;  // the header links off the directory track
      EXPECT_FALSE(looks_like_disk_image(bytes));
    }
  }
  std::vector<std::uint8_t> short_image = format_blank_image().bytes;
  short_image.pop_back();
  EXPECT_FALSE(looks_like_disk_image(short_image));
  EXPECT_FALSE(looks_like_disk_image({}));
}

TEST(Track18Sector, IsThe256BytesOfThatSectorInPlace) {
  DiskImage image = format_blank_image();
  for (int s = 0; s < 19; ++s) {
    SCOPED_TRACE(s);
    const Sector sector = track18_sector(image, s);
    const std::size_t offset = kTrack18 + 256 * static_cast<std::size_t>(s);
    EXPECT_EQ(sector.data(), image.bytes.data() + offset);

    // Writing through the span changes the image itself, first and last byte.
    sector[0] = static_cast<std::uint8_t>(0xE0 + s);
    sector[255] = static_cast<std::uint8_t>(0x40 + s);
    EXPECT_EQ(image.bytes[offset], 0xE0 + s);
    EXPECT_EQ(image.bytes[offset + 255], 0x40 + s);
  }
}

TEST(Track18Sector, RefusesSectorsOutsideTheTrack) {
  DiskImage image = format_blank_image();
  for (const int s : {-1, 19, 20, 255}) {
    SCOPED_TRACE(s);
    EXPECT_THROW(track18_sector(image, s), std::out_of_range);
  }
}

TEST(Bam, FreshImageHasTheFirstTwoSectorsOfTrack18InUse) {
  const DiskImage image = format_blank_image();
  EXPECT_FALSE(bam_sector_is_free(image, 18, 0));
  EXPECT_FALSE(bam_sector_is_free(image, 18, 1));
  for (int s = 2; s < 19; ++s) {
    SCOPED_TRACE(s);
    EXPECT_TRUE(bam_sector_is_free(image, 18, s));
  }
}

TEST(Bam, AllocatingClearsOnlyTheSectorsBitAndLowersTheCount) {
  const DiskImage before = format_blank_image();
  DiskImage image = before;
  bam_allocate_sector(image, 18, 4);

  EXPECT_FALSE(bam_sector_is_free(image, 18, 4));
  EXPECT_EQ(image.bytes[kTrack18Bitmap], 0xFC & ~0x10);
  EXPECT_EQ(image.bytes[kTrack18FreeCount], 17 - 1);
  EXPECT_EQ(changed_offsets(before, image),
            (std::vector<std::size_t>{kTrack18FreeCount, kTrack18Bitmap}));
}

// Where each sector's bit lives: byte 1 + sector / 8 of the track's entry,
// bit sector % 8, lowest bit first.
struct BitPlace {
  int track;
  int sector;
  std::size_t byte;
  std::uint8_t mask;
};

constexpr BitPlace kBitPlaces[] = {
    {18, 0, 91465, 0x01},  {18, 4, 91465, 0x10},  {18, 7, 91465, 0x80},  {18, 8, 91466, 0x01},
    {18, 9, 91466, 0x02},  {18, 15, 91466, 0x80}, {18, 16, 91467, 0x01}, {18, 18, 91467, 0x04},
    {1, 0, 91397, 0x01},   {1, 20, 91399, 0x10},  // first track, last of 21 sectors
    {35, 16, 91535, 0x01},                        // last track in the BAM
};

// The track's three bitmap bytes and its free count, set to one value each.
void fill_bam_entry(DiskImage& image, int track, std::uint8_t bitmap, std::uint8_t count) {
  const std::size_t entry = kTrack18 + 4 * static_cast<std::size_t>(track);
  image.bytes[entry] = count;
  for (std::size_t i = 1; i <= 3; ++i) image.bytes[entry + i] = bitmap;
}

TEST(Bam, IsFreeTestsExactlyTheSectorsBit) {
  for (const BitPlace& place : kBitPlaces) {
    SCOPED_TRACE(::testing::Message() << "track " << place.track << " sector " << place.sector);
    DiskImage image = format_blank_image();

    // Only this bit set: only this sector is free. The count (0 here, as on a
    // damaged BAM) plays no part.
    fill_bam_entry(image, place.track, 0x00, 0);
    image.bytes[place.byte] = place.mask;
    for (int s = 0; s < sectors_in_track(place.track); ++s) {
      EXPECT_EQ(bam_sector_is_free(image, place.track, s), s == place.sector) << "sector " << s;
    }

    // Only this bit clear: only this sector is in use.
    fill_bam_entry(image, place.track, 0xFF, 0xFF);
    image.bytes[place.byte] = static_cast<std::uint8_t>(~place.mask);
    for (int s = 0; s < sectors_in_track(place.track); ++s) {
      EXPECT_EQ(bam_sector_is_free(image, place.track, s), s != place.sector) << "sector " << s;
    }
  }
}

TEST(Bam, AllocateClearsExactlyTheSectorsBit) {
  for (const BitPlace& place : kBitPlaces) {
    SCOPED_TRACE(::testing::Message() << "track " << place.track << " sector " << place.sector);
    DiskImage before = format_blank_image();
    fill_bam_entry(before, place.track, 0xFF, 10);
    DiskImage image = before;

    bam_allocate_sector(image, place.track, place.sector);

    const std::size_t count = kTrack18 + 4 * static_cast<std::size_t>(place.track);
    EXPECT_EQ(image.bytes[place.byte], static_cast<std::uint8_t>(~place.mask));
    EXPECT_EQ(image.bytes[count], 9);
    EXPECT_EQ(changed_offsets(before, image), (std::vector<std::size_t>{count, place.byte}));
  }
}

TEST(Bam, FreeCountFallsByOneAndAZeroCountStaysZero) {
  // A damaged BAM may count 0 free sectors yet mark some free; taking one
  // must not wrap the count to 255.
  const struct {
    std::uint8_t before;
    std::uint8_t after;
  } cases[] = {{0, 0}, {1, 0}, {17, 16}, {255, 254}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.before});
    DiskImage image = format_blank_image();
    image.bytes[kTrack18FreeCount] = c.before;
    bam_allocate_sector(image, 18, 4);
    EXPECT_EQ(image.bytes[kTrack18FreeCount], c.after);
    EXPECT_FALSE(bam_sector_is_free(image, 18, 4));
  }
}

TEST(ErrorBytes, FollowTheSectorDataOnePerSectorInOrder) {
  const struct {
    int tracks;
    int track;
    int sector;
    std::size_t offset;
  } cases[] = {
      {35, 1, 0, 174848},         {35, 1, 20, 174848 + 20},   {35, 18, 0, 174848 + 357},
      {35, 18, 18, 174848 + 375}, {35, 35, 16, 174848 + 682}, {40, 1, 0, 196608},
      {40, 18, 4, 196608 + 361},  {40, 36, 0, 196608 + 683},  {40, 40, 16, 196608 + 767},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.tracks << " tracks, " << c.track << "/" << c.sector);
    const DiskImage image = format_blank_image(c.tracks, true);
    EXPECT_EQ(error_byte_offset(image, c.track, c.sector), c.offset);
    EXPECT_EQ(error_byte_offset(format_blank_image(c.tracks, false), c.track, c.sector),
              std::nullopt);
  }
  EXPECT_THROW(error_byte_offset(format_blank_image(35, true), 36, 0), std::out_of_range);
  EXPECT_THROW(error_byte_offset(format_blank_image(35, true), 18, 19), std::out_of_range);
}

TEST(ErrorBytes, OnlyZeroAndOneMeanTheSectorReadsFine) {
  const struct {
    std::uint8_t error;
    bool unreadable;
  } cases[] = {{0x00, false}, {0x01, false}, {0x02, true},
               {0x05, true},  {0x0F, true},  {0xFF, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.error});
    for (const int tracks : {35, 40}) {
      DiskImage image = format_blank_image(tracks, true);
      image.bytes.at(*error_byte_offset(image, 18, 7)) = c.error;
      EXPECT_EQ(sector_is_unreadable(image, 18, 7), c.unreadable);
      EXPECT_FALSE(sector_is_unreadable(image, 18, 6));
    }
  }
  // Without error bytes, the same byte is sector data and says nothing.
  DiskImage plain = format_blank_image(35, false);
  plain.bytes.back() = 0x05;
  EXPECT_FALSE(sector_is_unreadable(plain, 35, 16));
}

TEST(Bam, RefusesTracksAndSectorsOutsideTheMap) {
  const struct {
    int track;
    int sector;
  } cases[] = {
      {0, 0}, {36, 0}, {-1, 0}, {18, 19}, {18, -1}, {1, 21}, {35, 17}, {24, 19}, {25, 18},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "track " << c.track << " sector " << c.sector);
    const DiskImage before = format_blank_image();
    DiskImage image = before;
    EXPECT_THROW((void)bam_sector_is_free(image, c.track, c.sector), std::out_of_range);
    EXPECT_THROW(bam_allocate_sector(image, c.track, c.sector), std::out_of_range);
    EXPECT_EQ(image.bytes, before.bytes);
  }
}

// The test images themselves: every other test relies on them looking like a
// disk that a drive has just formatted.
TEST(BlankImage, HasTheFreshlyFormattedLayout) {
  const struct {
    int tracks;
    bool error_bytes;
    std::size_t size;
    std::size_t sectors;
  } layouts[] = {
      {35, false, 174848, 683},
      {35, true, 175531, 683},
      {40, false, 196608, 768},
      {40, true, 197376, 768},
  };
  for (const auto& layout : layouts) {
    SCOPED_TRACE(::testing::Message()
                 << layout.tracks << " tracks, error bytes " << layout.error_bytes);
    const DiskImage image = format_blank_image(layout.tracks, layout.error_bytes, "DISK", "ID");
    ASSERT_EQ(image.bytes.size(), layout.size);
    const auto& b = image.bytes;

    // Directory pointer and DOS version at the head of the BAM sector.
    EXPECT_EQ(b[kTrack18 + 0], 18);
    EXPECT_EQ(b[kTrack18 + 1], 1);
    EXPECT_EQ(b[kTrack18 + 2], 0x41);

    // Track 18: sectors 0 and 1 in use, 17 free, no bits past sector 18.
    EXPECT_EQ(b[kTrack18FreeCount], 17);
    EXPECT_EQ(b[91465], 0xFC);
    EXPECT_EQ(b[91466], 0xFF);
    EXPECT_EQ(b[91467], 0x07);

    // Whole tracks free elsewhere: 21 sectors on track 1, 17 on track 35.
    EXPECT_EQ(b[91396], 21);
    EXPECT_EQ(b[91399], 0x1F);
    EXPECT_EQ(b[91532], 17);
    EXPECT_EQ(b[91535], 0x01);
    int free_elsewhere = 0;
    for (int track = 1; track <= 35; ++track) {
      if (track != 18) free_elsewhere += b[kTrack18 + 4 * static_cast<std::size_t>(track)];
    }
    EXPECT_EQ(free_elsewhere, 664);

    // Disk name padded with $A0, ID, DOS type "2A".
    EXPECT_EQ(b[kTrack18 + 0x90], 'D');
    EXPECT_EQ(b[kTrack18 + 0x94], 0xA0);
    EXPECT_EQ(b[kTrack18 + 0x9F], 0xA0);
    EXPECT_EQ(b[kTrack18 + 0xA2], 'I');
    EXPECT_EQ(b[kTrack18 + 0xA3], 'D');
    EXPECT_EQ(b[kTrack18 + 0xA5], '2');
    EXPECT_EQ(b[kTrack18 + 0xA6], 'A');

    // Empty first directory sector ending the chain.
    EXPECT_EQ(b[91648], 0x00);
    EXPECT_EQ(b[91649], 0xFF);
    for (std::size_t i = 91650; i < 91648 + 256; ++i) EXPECT_EQ(b[i], 0) << "offset " << i;

    // One "no error" byte per sector after the data.
    const std::size_t data_end = layout.sectors * 256;
    for (std::size_t i = data_end; i < b.size(); ++i) EXPECT_EQ(b[i], 0x01) << "offset " << i;
  }
}

}  // namespace
}  // namespace namequilt
