// Directory growth never takes a sector that a chain reaches, whatever the
// BAM says: disks whose BAM calls a file's sectors free, each with another
// kind of chain, grown by namequilt's writer and by compose's with every
// way of growing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "disk/blank_disk.h"
#include "disk/chain_reach.h"
#include "disk/directory_chain.h"
#include "disk/directory_entries.h"
#include "disk/directory_writer.h"
#include "disk_builder.h"
#include "failure_matchers.h"

namespace namequilt {
namespace {

using testing::write_chain;

// Sets `bytes` into entry `slot` of directory sector `where` from `offset` on.
void set_entry(DiskImage& image, TrackSector where, int slot, std::size_t offset,
               std::initializer_list<std::uint8_t> bytes) {
  const auto entry = directory_entry(image, where, static_cast<std::size_t>(slot));
  std::copy(bytes.begin(), bytes.end(), entry.begin() + static_cast<std::ptrdiff_t>(offset));
}

// A closed file of `type` in entry `slot` of `where`, first sector `first`.
void put_file(DiskImage& image, TrackSector where, int slot, std::uint8_t type, TrackSector first) {
  set_entry(
      image, where, slot, kEntryTypeOffset,
      {type, static_cast<std::uint8_t>(first.track), static_cast<std::uint8_t>(first.sector), 'F',
       'I', 'L', 'E', 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0});
}

// Writes `sectors` as a chain and then frees them in the BAM, as a BAM that
// does not match the disk has them.
void write_free_chain(DiskImage& image, const std::vector<TrackSector>& sectors,
                      std::uint8_t fill) {
  write_chain(image, sectors, fill);
  for (const TrackSector where : sectors) {
    // Tracks 36-40 of a 40-track D64 are in no BAM entry.
    if (where.track <= kD64.tracks) bam_free_sector(image, where.track, where.sector);
  }
}

// One sector filled with `fill`, not linked on, freed in the BAM.
void write_free_sector(DiskImage& image, TrackSector where, std::uint8_t fill) {
  const Sector sector = sector_at(image, where);
  std::fill(sector.begin(), sector.end(), fill);
  sector[kLinkTrackOffset] = 0;
  sector[kLinkSectorOffset] = 0xFF;
  bam_free_sector(image, where.track, where.sector);
}

struct ProtectedCase {
  const char* name;
  const DiskFormat* format;
  std::function<void(DiskImage&)> build;
  std::vector<TrackSector> kept;  // sectors of the directory track a chain reaches
  bool namequilt = true;          // namequilt's own rule walks this directory too
};

const std::vector<ProtectedCase> kCases = {
    {"AFileOnTrack18",
     &kD64,
     [](DiskImage& image) {
       put_file(image, {18, 1}, 0, testing::kPrg, {18, 4});
       write_free_chain(image, {{18, 4}, {18, 7}}, 0x10);
     },
     {{18, 4}, {18, 7}}},
    {"AFileOnTrack18OfAFortyTrackDisk",
     &kD64FortyTracks,
     [](DiskImage& image) {
       put_file(image, {18, 1}, 0, testing::kPrg, {18, 4});
       write_free_chain(image, {{18, 4}, {18, 7}}, 0x10);
     },
     {{18, 4}, {18, 7}}},
    {"AFileThroughSectorsADriveCannotReadAndASectorZero",
     &kD64FortyTracks,
     [](DiskImage& image) {
       put_file(image, {18, 1}, 0, testing::kPrg, {17, 3});
       write_free_chain(image, {{17, 3}, {36, 1}, {19, 0}, {18, 4}, {18, 7}}, 0x20);
     },
     {{18, 4}, {18, 7}}},
    {"RelSideSectorsTheirGroupAndRecordBlocks",
     &kD64,
     [](DiskImage& image) {
       put_file(image, {18, 1}, 0, testing::kRel, {17, 1});
       write_free_chain(image, {{17, 1}}, 0x30);
       set_entry(image, {18, 1}, 0, kEntrySideSectorTrackOffset, {18, 4, 254});
       // Side sector 0 ends the side chain; its group names a second one,
       // and its record blocks a block the data chain does not reach.
       write_free_sector(image, {18, 4}, 0);
       const Sector side = sector_at(image, {18, 4});
       side[2] = 0, side[3] = 254;
       side[4] = 18, side[5] = 4, side[6] = 18, side[7] = 7;
       side[16] = 17, side[17] = 1, side[18] = 18, side[19] = 10;
       write_free_sector(image, {18, 7}, 0);
       sector_at(image, {18, 7})[2] = 1;
       write_free_sector(image, {18, 10}, 0x31);
     },
     {{18, 4}, {18, 7}, {18, 10}}},
    {"A1581SuperSideSectorsGroups",
     &kD81,
     [](DiskImage& image) {
       put_file(image, {40, 3}, 0, testing::kRel, {1, 1});
       write_free_chain(image, {{1, 1}}, 0x40);
       set_entry(image, {40, 3}, 0, kEntrySideSectorTrackOffset, {40, 4, 254});
       write_free_sector(image, {40, 4}, 0);
       const Sector super = sector_at(image, {40, 4});
       super[2] = 0xFE;
       super[3] = 40, super[4] = 5;  // group 0
       super[5] = 40, super[6] = 6;  // group 1
       write_free_sector(image, {40, 5}, 0);
       write_free_sector(image, {40, 6}, 0);
       sector_at(image, {40, 6})[2] = 6;
     },
     {{40, 4}, {40, 5}, {40, 6}},
     false},
    {"GeosInfoBlockAndVlirRecords",
     &kD64,
     [](DiskImage& image) {
       put_file(image, {18, 1}, 0, testing::kUsr, {17, 5});
       set_entry(image, {18, 1}, 0, kEntrySideSectorTrackOffset, {18, 4, kVlirStructure});
       write_free_sector(image, {18, 4}, 0x50);
       write_free_sector(image, {17, 5}, 0);
       const Sector index = sector_at(image, {17, 5});
       index[2] = 18, index[3] = 7;    // record 0
       index[4] = 0, index[5] = 0xFF;  // record 1: empty
       index[6] = 18, index[7] = 10;   // record 2
       write_free_chain(image, {{18, 7}}, 0x51);
       write_free_chain(image, {{18, 10}, {18, 13}}, 0x52);
     },
     {{18, 4}, {18, 7}, {18, 10}, {18, 13}}},
    {"TheGeosBorderBlockAndItsFiles",
     &kD64,
     [](DiskImage& image) {
       const Sector header = sector_at(image, {18, 0});
       constexpr std::string_view kSignature = "GEOS format V1.0";
       header[0xAB] = 18, header[0xAC] = 4;
       std::copy(kSignature.begin(), kSignature.end(), header.begin() + 0xAD);
       write_free_sector(image, {18, 4}, 0);
       put_file(image, {18, 4}, 1, testing::kPrg, {18, 7});
       write_free_chain(image, {{18, 7}}, 0x60);
     },
     {{18, 4}, {18, 7}}},
    {"EntriesPastALinkToASectorZero",
     &kD64,
     [](DiskImage& image) {
       // 18/1 -> 19/0 -> 19/5: a drive lists 18/1 only, but 19/5 holds a
       // file whose chain runs on track 18.
       testing::set_link(image, 1, 19, 0);
       write_chain(image, {{19, 0}, {19, 5}}, 0);
       std::fill(sector_at(image, {19, 0}).begin() + 2, sector_at(image, {19, 0}).end(), 0);
       std::fill(sector_at(image, {19, 5}).begin() + 2, sector_at(image, {19, 5}).end(), 0);
       put_file(image, {19, 5}, 3, testing::kPrg, {18, 4});
       write_free_chain(image, {{18, 4}, {18, 7}, {18, 8}, {18, 10}, {18, 11}}, 0x70);
     },
     {{18, 4}, {18, 7}, {18, 8}, {18, 10}, {18, 11}},
     false},
};

class ProtectedSectors : public ::testing::TestWithParam<ProtectedCase> {
 protected:
  DiskImage disk() const {
    DiskImage image = format_blank_disk(*GetParam().format, false, "", "00");
    GetParam().build(image);
    return image;
  }

  // The kept sectors hold what they held, and none is in the directory.
  void expect_kept(const DiskImage& before, const DiskImage& after) const {
    const DirectoryChain chain = walk_directory_chain(after, ChainRule::Drive);
    for (const TrackSector where : GetParam().kept) {
      SCOPED_TRACE(std::to_string(where.track) + "/" + std::to_string(where.sector));
      const ConstSector was = sector_at(before, where);
      const ConstSector is = sector_at(after, where);
      EXPECT_TRUE(std::equal(was.begin(), was.end(), is.begin()));
      EXPECT_EQ(std::count(chain.sectors.begin(), chain.sectors.end(), where), 0);
    }
  }

  const std::vector<TrackSector>& kept() const { return GetParam().kept; }
};

TEST_P(ProtectedSectors, AreReachedByTheWalkThatProtects) {
  const DiskImage image = disk();
  const SectorSet reached = sectors_reached_by_chains(image);
  for (const TrackSector where : kept()) {
    EXPECT_TRUE(contains(reached, *image.format, where)) << where.track << "/" << where.sector;
  }
}

TEST_P(ProtectedSectors, AreNeverTakenByCompose) {
  const SlotWriting ways[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (const SlotWriting how : ways) {
    SCOPED_TRACE(std::string("reclaim ") + (how.reclaim ? "on" : "off") + ", extend " +
                 (how.extend ? "on" : "off"));
    DiskImage image = disk();
    const DiskImage before = image;
    std::vector<EntryBytes> entries = read_directory_slots(image).entries;
    EntryBytes row{};
    row[kEntryTypeOffset] = kClosedDelType;
    entries.resize(entries.size() + 6 * kEntriesPerSector, row);
    const TakenSectors taken = write_directory_slots(image, entries, how);
    expect_kept(before, image);
    // The growth names what it passed over, and only sectors a chain reaches.
    EXPECT_FALSE(taken.passed_over.empty());
    for (const TrackSector where : taken.passed_over) {
      EXPECT_EQ(std::count(kept().begin(), kept().end(), where), 1)
          << where.track << "/" << where.sector;
    }
  }
}

// namequilt's own rule keeps the directory on a D64's track 18.
class NamequiltsProtectedSectors : public ProtectedSectors {};

TEST_P(NamequiltsProtectedSectors, AreNeverTakenByNamequilt) {
  for (const bool reclaim : {false, true}) {
    SCOPED_TRACE(reclaim ? "reclaim" : "no reclaim");
    DiskImage image = disk();
    const DiskImage before = image;
    write_directory_art(image, testing::numbered_rows(48), reclaim);
    expect_kept(before, image);
  }
}

const auto kCaseName = [](const auto& info) { return std::string(info.param.name); };

INSTANTIATE_TEST_SUITE_P(Disks, ProtectedSectors, ::testing::ValuesIn(kCases), kCaseName);

const std::vector<ProtectedCase> kNamequiltCases = [] {
  std::vector<ProtectedCase> cases;
  std::copy_if(kCases.begin(), kCases.end(), std::back_inserter(cases),
               [](const ProtectedCase& c) { return c.namequilt; });
  return cases;
}();

INSTANTIATE_TEST_SUITE_P(Disks, NamequiltsProtectedSectors, ::testing::ValuesIn(kNamequiltCases),
                         kCaseName);

// Where the BAM is true, namequilt's growth is what it always was.
TEST(ProtectedSectors, WhereTheBamIsTrueNamequiltGrowsAsBefore) {
  DiskImage image = format_blank_disk(kD64, false, "", "00");
  put_file(image, {18, 1}, 0, testing::kPrg, {18, 4});
  write_chain(image, {{18, 4}, {18, 7}}, 0x10);  // marked used, as a DOS leaves them
  write_directory_art(image, testing::numbered_rows(9 + 8));
  EXPECT_EQ(walk_directory_chain(image, ChainRule::DirectoryTrack).sectors,
            (std::vector<TrackSector>{{18, 1}, {18, 10}, {18, 13}}));
}

// Off the directory track too, --extend passes over a free sector a chain
// reaches and names it, and only those it came past.
TEST(ProtectedSectors, ExtendNamesTheFreeSectorsAChainReachesThatItPassed) {
  DiskImage image = testing::editor_exported_image(144);  // track 18 full
  put_file(image, {18, 1}, 1, testing::kPrg, {17, 1});
  write_free_chain(image, {{17, 1}, {17, 4}}, 0x20);
  write_free_chain(image, {{17, 13}}, 0x21);
  put_file(image, {18, 1}, 2, testing::kPrg, {17, 13});
  std::vector<EntryBytes> entries = read_directory_slots(image).entries;
  EntryBytes row{};
  row[kEntryTypeOffset] = kClosedDelType;
  entries.resize(entries.size() + kEntriesPerSector, row);
  const DiskImage before = image;
  const TakenSectors taken = write_directory_slots(image, entries, SlotWriting{false, true});
  EXPECT_EQ(taken.extended, (std::vector<TrackSector>{{17, 7}}));
  EXPECT_EQ(taken.passed_over, (std::vector<TrackSector>{{17, 1}, {17, 4}}));
  for (const TrackSector where : {TrackSector{17, 1}, TrackSector{17, 4}, TrackSector{17, 13}}) {
    EXPECT_TRUE(std::equal(sector_at(before, where).begin(), sector_at(before, where).end(),
                           sector_at(image, where).begin()));
  }
}

// --reclaim never takes the GEOS border block, which holds nothing on a disk
// whose border is empty, and takes such a sector on a disk without the
// signature.
TEST(ProtectedSectors, ReclaimNeverTakesTheGeosBorderBlock) {
  DiskImage image = testing::editor_exported_image();
  const Sector header = sector_at(image, {18, 0});
  header[0xAB] = 18, header[0xAC] = 2;
  DiskImage geos = image;
  constexpr std::string_view kSignature = "GEOS format V1.1";
  std::copy(kSignature.begin(), kSignature.end(), sector_at(geos, {18, 0}).begin() + 0xAD);
  sector_at(geos, {18, 2})[1] = 0xFF;  // an empty border block: 00 FF, zeros
  sector_at(image, {18, 2})[1] = 0xFF;
  const std::vector<int> plain = unreached_directory_sectors(image).empty;
  const std::vector<int> with_border = unreached_directory_sectors(geos).empty;
  EXPECT_EQ(std::count(plain.begin(), plain.end(), 2), 1);
  EXPECT_EQ(std::count(with_border.begin(), with_border.end(), 2), 0);
  // The chain's 4 sectors and the 13 others that hold nothing.
  const std::vector<TrackSector> reclaimed =
      write_directory_art(geos, testing::numbered_rows(17 * 8), true);
  EXPECT_EQ(reclaimed.size(), 13u);
  EXPECT_EQ(std::count(reclaimed.begin(), reclaimed.end(), TrackSector{18, 2}), 0);
}

}  // namespace
}  // namespace namequilt
