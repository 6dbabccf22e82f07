/*
 * Checks which sectors the disk's chains reach, and which sectors of track 18 are therefore left
 * over for the directory to take. Most tests start from an editor's disk, add a directory entry or
 * change sector bytes, and then ask for the unreached sectors. A sector is offered only if the BAM
 * has it in use, no chain reaches it, it can be read and it holds nothing. The table of variants
 * breaks these conditions in different ways, while the last tests cover the byte checks on a
 * single sector, the header's link and 1581 partitions.
 */
#include "disk/chain_reach.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "disk/blank_disk.h"
#include "disk/directory_chain.h"
#include "disk_builder.h"

namespace namequilt {
namespace {

using testing::editor_exported_image;
using testing::format_blank_image;
using testing::place_file;
using testing::write_chain;

// The sectors an editor's disk of 32 art rows (chain 1, 4, 7, 10) leaves
// unused on track 18.
const std::vector<int> kEditorUnused{2, 3, 5, 6, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18};

// The list is taken by value and keeps its order, so the result compares directly with the
// ascending list of offered sectors.
std::vector<int> without(std::vector<int> sectors, const std::vector<int>& taken_out) {
  std::erase_if(sectors, [&](int s) {
    return std::find(taken_out.begin(), taken_out.end(), s) != taken_out.end();
  });
  return sectors;
}

// Sets byte `offset` of entry `slot` of track 18 sector `sector`.
void set_entry(DiskImage& image, int sector, int slot, std::size_t offset, std::uint8_t value) {
  directory_track_sector(image, sector)[static_cast<std::size_t>(slot) * kEntrySize + offset] =
      value;
}

TEST(ChainReach, AnEditorsDiskReachesItsDirectoryAndTheBamOnly) {
  const DiskImage image = editor_exported_image();
  const SectorSet reached = sectors_reached_by_chains(image);
  std::vector<int> on_track;
  for (int s = 0; s < 19; ++s) {
    if (contains(reached, *image.format, {18, s})) on_track.push_back(s);
  }
  // The directory's four sectors hold 4 * 8 = 32 entries, one per art row, and 18/0 is reached as
  // well.
  EXPECT_EQ(on_track, (std::vector<int>{0, 1, 4, 7, 10}));
  const UnreachedDirectorySectors unreached = unreached_directory_sectors(image);
  EXPECT_EQ(unreached.empty, kEditorUnused);
  EXPECT_EQ(unreached.holding_bytes, 0u);
}

// A variant of the editor's disk, and the sectors of track 18 that must then
// stay out of reach of the directory.
struct ReachCase {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores and must
  // be unique.
  const char* name;
  std::function<void(DiskImage&)> change;
  std::vector<int> never_taken;
  // Counts the sectors kept back only because they hold bytes. A sector that a file's chain
  // reaches is kept back too but is not counted, so the file cases leave this at 0.
  std::size_t holding_bytes = 0;
};

const std::vector<ReachCase> kReachCases = {
    {"UnreferencedSectorHoldingBytes",
     [](DiskImage& image) { directory_track_sector(image, 5)[200] = 0x4C; },
     {5},
     1},
    {"FreshDirectorySectorHoldsNothing",
     [](DiskImage& image) { directory_track_sector(image, 5)[1] = 0xFF; },
     {},
     0},
    {"LinkBytesAloneAreBytes",
     [](DiskImage& image) { directory_track_sector(image, 5)[0] = 0x12; },
     {5},
     1},
    {"FileThroughTrack18",
     [](DiskImage& image) {
       place_file(image, 1, 0, {.first_track = 17, .first_sector = 0});
       // The last sector looks like a fresh directory sector: only the chain protects it.
       write_chain(image, {{17, 0}, {18, 8}, {18, 11}}, 1);
       auto last = directory_track_sector(image, 11);
       std::fill(last.begin(), last.end(), std::uint8_t{0});
       last[1] = 0xFF;
     },
     {8, 11}},
    {"RelSideSectorOnTrack18",
     [](DiskImage& image) {
       place_file(image, 1, 2, {.type = testing::kRel, .first_track = 19, .first_sector = 0});
       write_chain(image, {{19, 0}}, 2);
       // Sector 18/2 is all zeros and no data chain leads to it, so the entry's side sector link
       // alone keeps it from being offered.
       set_entry(image, 1, 2, kEntrySideSectorTrackOffset, 18);
       set_entry(image, 1, 2, kEntrySideSectorSectorOffset, 2);
       set_entry(image, 1, 2, kEntryStructureOffset, 254);
       // An empty side sector (a REL file without records) is still the file's.
     },
     {2}},
    {"GeosInfoBlockAndVlirRecords",
     [](DiskImage& image) {
       place_file(image, 4, 7, {.first_track = 20, .first_sector = 0});
       // In a GEOS entry these two bytes, which a REL file uses for its side sector, point to the
       // info block, here 18/15.
       set_entry(image, 4, 7, kEntrySideSectorTrackOffset, 18);
       set_entry(image, 4, 7, kEntrySideSectorSectorOffset, 15);
       set_entry(image, 4, 7, kEntryStructureOffset, kVlirStructure);
       write_chain(image, {{20, 0}}, 3);
       const Sector index = sector_at(image, {20, 0});
       // Clears the index after the chain is written, but from byte 2 on, so that the sector's own
       // link in bytes 0 and 1 survives. The record links follow as track and sector pairs, record
       // n at byte 2 + 2 * n.
       std::fill(index.begin() + 2, index.end(), std::uint8_t{0});
       index[2] = 18, index[3] = 14;   // record 0 starts on track 18
       index[4] = 0, index[5] = 0xFF;  // record 1 is empty
       index[6] = 21, index[7] = 3;    // record 2 runs on into track 18
       write_chain(image, {{21, 3}, {18, 17}}, 4);
     },
     {14, 15, 17}},
    {"RelFileIndexIsNoVlirIndex",
     [](DiskImage& image) {
       place_file(image, 1, 3, {.type = testing::kRel, .first_track = 20, .first_sector = 0});
       set_entry(image, 1, 3, kEntrySideSectorTrackOffset, 0);
       // The same byte is the record length in a REL entry and the structure in a GEOS one, so the
       // file type has to be looked at before the first sector is read as an index. Otherwise
       // 18/14 would be withheld here.
       set_entry(image, 1, 3, kEntryStructureOffset, kVlirStructure);  // a record length of 1
       write_chain(image, {{20, 0}}, 0);
       const Sector first = sector_at(image, {20, 0});
       std::fill(first.begin() + 2, first.end(), std::uint8_t{0});
       first[2] = 18, first[3] = 14;  // record bytes, not a link
     },
     {}},
    {"LoopProtectsWhatItReached",
     [](DiskImage& image) {
       place_file(image, 7, 1, {.first_track = 17, .first_sector = 3});
       write_chain(image, {{17, 3}, {18, 3}, {18, 6}}, 5);
       // Replaces the link after the chain is written, which closes the loop 17/3, 18/3, 18/6,
       // 17/3. The walk has to end there and still keep both sectors of track 18.
       directory_track_sector(image, 6)[0] = 17;  // back to 17/3
       directory_track_sector(image, 6)[1] = 3;
     },
     {3, 6}},
    {"LinkOffTheDiskProtectsWhatItReached",
     [](DiskImage& image) {
       place_file(image, 7, 1, {.first_track = 18, .first_sector = 9});
       write_chain(image, {{18, 9}}, 6);
       // Track 36 does not exist on a 35-track disk, so the chain breaks off after 18/9, which
       // stays protected.
       directory_track_sector(image, 9)[0] = 36;
       directory_track_sector(image, 9)[1] = 0;
     },
     {9}},
    {"ScratchedEntriesAreNotListed",
     [](DiskImage& image) {
       // The entry still points to 18/9, but nothing is withheld: a scratched file has no claim to
       // its old sectors.
       place_file(image, 10, 0,
                  {.type = testing::kScratched, .first_track = 18, .first_sector = 9});
     },
     {}},
    {"UnclosedFilesAreListed",
     [](DiskImage& image) {
       place_file(image, 10, 0,
                  {.type = testing::kUnclosedPrg, .first_track = 18, .first_sector = 9});
     },
     {9}},
};

class ReachedSectors : public ::testing::TestWithParam<ReachCase> {};

// Applies one variant to a new editor's disk, then expects the full list of unused sectors less
// those the variant must protect. Comparing the whole list also catches a sector withheld without
// need.
TEST_P(ReachedSectors, AreNeverOfferedToTheDirectory) {
  DiskImage image = editor_exported_image();
  GetParam().change(image);
  const UnreachedDirectorySectors unreached = unreached_directory_sectors(image);
  EXPECT_EQ(unreached.empty, without(kEditorUnused, GetParam().never_taken));
  EXPECT_EQ(unreached.holding_bytes, GetParam().holding_bytes);
}

INSTANTIATE_TEST_SUITE_P(Variants, ReachedSectors, ::testing::ValuesIn(kReachCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChainReach, FreeAndUnreadableSectorsAreNeverOffered) {
  DiskImage image = editor_exported_image();
  // A sector that the BAM shows as free is left out of this list, which holds only allocated
  // sectors that nothing reaches.
  bam_free_sector(image, 18, 2);
  DiskImage with_errors = format_blank_image(35, true);
  // The error bytes lie behind the sector data, so the editor's disk can be copied over the front
  // of an image that has them, and codes then set for single sectors.
  std::copy(image.bytes.begin(), image.bytes.end(), with_errors.bytes.begin());
  // Code 0x05 marks a sector that fails to read, so 18/3 is left out, while 18/5 with code 0x01
  // stays in the list.
  with_errors.bytes[*error_byte_offset(with_errors, 18, 3)] = 0x05;
  with_errors.bytes[*error_byte_offset(with_errors, 18, 5)] = 0x01;  // reads fine
  EXPECT_EQ(unreached_directory_sectors(with_errors).empty, without(kEditorUnused, {2, 3}));
}

TEST(ChainReach, WalksEveryDirectorySectorTheDosLists) {
  // 144 art rows: the whole track is the directory, and nothing is left.
  const DiskImage image = editor_exported_image(144);
  // Eight entries fit a sector, so 144 rows fill 144 / 8 = 18 sectors, 18/1 to 18/18, and 18/0 is
  // the BAM.
  EXPECT_EQ(unreached_directory_sectors(image).empty, std::vector<int>{});
}

TEST(ChainReach, FollowsChainsOnEveryTrackOfAFortyTrackDisk) {
  DiskImage image = format_blank_image(40);
  place_file(image, 1, 0, {.first_track = 40, .first_sector = 16});
  write_chain(image, {{40, 16}, {18, 12}}, 7);
  // On a blank disk most of track 18 is free and would be left out for that reason alone. Marking
  // it all used leaves reachability to decide.
  for (int s = 0; s < 19; ++s) testing::mark_used(image, s);
  const std::vector<int> empty = unreached_directory_sectors(image).empty;
  EXPECT_EQ(std::count(empty.begin(), empty.end(), 12), 0);
  EXPECT_EQ(empty.size(), 16u);  // all but 18/0, 18/1 and 18/12
}

TEST(SectorHoldsNothing, OnlyZerosOrAFreshDirectorySector) {
  std::array<std::uint8_t, kSectorSize> bytes{};
  // A view of the array, not a copy: each change to the bytes below is seen by the next check.
  const ConstSector sector(bytes);
  EXPECT_TRUE(sector_holds_nothing(sector));
  bytes[1] = 0xFF;
  EXPECT_TRUE(sector_holds_nothing(sector));
  // With byte 1 still 0xFF, a link track other than 0 makes it a link to another sector, which
  // counts as content.
  bytes[0] = 0x12;
  EXPECT_FALSE(sector_holds_nothing(sector));
  bytes = {};
  bytes[1] = 0x01;
  EXPECT_FALSE(sector_holds_nothing(sector));
  bytes = {};
  bytes[255] = 0x01;
  EXPECT_FALSE(sector_holds_nothing(sector));
  bytes = {};
  bytes[2] = 0x80;
  EXPECT_FALSE(sector_holds_nothing(sector));
}

TEST(SectorIsBlank, ZerosOrTheFormatFillAndNothingElse) {
  std::array<std::uint8_t, kSectorSize> bytes{};
  const ConstSector sector(bytes);
  EXPECT_TRUE(sector_is_blank(sector));
  // The accepted fill is 0x4B followed by 255 bytes of 0x01. Changing either the first byte or the
  // last one is enough to break the pattern.
  bytes.fill(0x01);
  bytes[0] = 0x4B;  // the 1541's format fill
  EXPECT_TRUE(sector_is_blank(sector));
  EXPECT_TRUE(sector_holds_nothing(sector));
  bytes[255] = 0x00;
  EXPECT_FALSE(sector_is_blank(sector));
  bytes[255] = 0x01;
  bytes[0] = 0x01;
  EXPECT_FALSE(sector_is_blank(sector));
  bytes = {};
  bytes[1] = 0xFF;  // a fresh directory sector holds nothing, but is written
  EXPECT_FALSE(sector_is_blank(sector));
  EXPECT_TRUE(sector_holds_nothing(sector));
}

// The header's link is followed as a validate follows it, its sectors'
// entries too; a 1581 partition holds its blocks.
TEST(ChainReach, TheHeadersLinkAndA1581PartitionAreReached) {
  DiskImage image = format_blank_image();
  sector_at(image, {18, 0})[0] = 18;
  sector_at(image, {18, 0})[1] = 9;
  // 0x82 is a closed PRG file. Its start at 18/12 can be found only by following the header's link
  // to 18/9 and reading the entries there.
  set_entry(image, 9, 0, kEntryTypeOffset, 0x82);
  set_entry(image, 9, 0, kEntryFirstTrackOffset, 18);
  set_entry(image, 9, 0, kEntryFirstSectorOffset, 12);
  const SectorSet reached = sectors_reached_by_chains(image);
  EXPECT_TRUE(contains(reached, *image.format, {18, 9}));
  EXPECT_TRUE(contains(reached, *image.format, {18, 12}));

  DiskImage d81 = format_blank_disk(kD81, false, "", "00");
  const auto entry = directory_entry(d81, TrackSector{40, 3}, 0);
  entry[kEntryTypeOffset] = 0x85;
  entry[kEntryFirstTrackOffset] = 10;
  entry[kEntryFirstSectorOffset] = 0;
  // A partition is a run of blocks, not a linked chain: 120 blocks from 10/0 at 40 a track end at
  // 12/39. The checks below look at both ends and at the sector just outside each.
  entry[kEntryBlocksOffset] = 120;  // tracks 10-12
  const SectorSet in_d81 = sectors_reached_by_chains(d81);
  EXPECT_TRUE(contains(in_d81, kD81, {10, 0}));
  EXPECT_TRUE(contains(in_d81, kD81, {12, 39}));
  EXPECT_FALSE(contains(in_d81, kD81, {13, 0}));
  EXPECT_FALSE(contains(in_d81, kD81, {9, 39}));
  // Type 5 is no partition to a 1541.
  DiskImage d64 = format_blank_image();
  set_entry(d64, 1, 0, kEntryTypeOffset, 0x85);
  set_entry(d64, 1, 0, kEntryFirstTrackOffset, 10);
  set_entry(d64, 1, 0, kEntryBlocksOffset, 40);
  // Read as a partition, 40 blocks from 10/0 would take in 10/5. On a D64 the entry is followed as
  // a chain instead, and that does not lead to 10/5.
  EXPECT_FALSE(contains(sectors_reached_by_chains(d64), kD64, {10, 5}));
}

}  // namespace
}  // namespace namequilt
