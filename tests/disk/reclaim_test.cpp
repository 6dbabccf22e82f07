// The directory growing into sectors of track 18 that the BAM marks used but
// that hold nothing and that no chain reaches, and the room it has.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "disk/blank_disk.h"
#include "disk/chain_reach.h"
#include "disk/directory_chain.h"
#include "disk/directory_entries.h"
#include "disk/directory_growth.h"
#include "disk/directory_writer.h"
#include "disk_builder.h"
#include "failure_matchers.h"

namespace namequilt {

// GoogleTest finds a printer by argument-dependent lookup, so this one stands in the namespace of
// DirectoryRoom itself, outside the unnamed one. The extension's free sectors and its track list
// are left out of the text.
void PrintTo(const DirectoryRoom& room, std::ostream* out) {
  *out << "{entries " << room.entries << ", reclaimable " << room.reclaimable_sectors << " ("
       << room.reclaimable_entries << " entries), holding bytes " << room.unreached_holding_bytes
       << ", extension " << room.extension_entries << "}";
}

namespace {

using testing::editor_exported_image;
using testing::numbered_rows;
using testing::place_file;
using testing::write_chain;

// Track 18 begins after 17 tracks of 21 sectors of 256 bytes, at 0x16500. Its sector 0 holds the
// BAM, whose four-byte entries start at byte 4 with track 1, so 17 entries come before this one.
constexpr std::size_t kTrack18Entry = 0x16500 + 4 + 17 * 4;  // count, then three bitmap bytes

std::vector<std::uint8_t> track18_bam(const DiskImage& image) {
  return {image.bytes.begin() + kTrack18Entry, image.bytes.begin() + kTrack18Entry + 4};
}

// Rows written as new entries from `first_entry` on, the entries before
// kept, as namequilt-compose writes a directory; returns the sectors
// reclaimed.
std::vector<TrackSector> write_rows(DiskImage& image, const std::vector<std::uint8_t>& rows,
                                    std::size_t first_entry, bool reclaim = true) {
  std::vector<EntryBytes> entries = read_directory_slots(image).entries;
  const std::size_t count = rows.size() / kEntryNameLength;
  // The list only ever grows here: 28 rows from entry 32 on make 60 entries, while rows written
  // inside the existing range leave the entries after them in place.
  entries.resize(std::max(entries.size(), first_entry + count));
  for (std::size_t r = 0; r < count; ++r) {
    EntryBytes& entry = entries[first_entry + r];
    // The entry is cleared first, so that nothing of an earlier one, such as its start sector or
    // size, stays beside the new name.
    entry = EntryBytes{};
    entry[kEntryTypeOffset] = kClosedDelType;
    std::copy_n(rows.begin() + static_cast<std::ptrdiff_t>(r * kEntryNameLength), kEntryNameLength,
                entry.begin() + kEntryNameOffset);
  }
  return write_directory_slots(image, entries, reclaim);
}

std::vector<TrackSector> on_track18(const std::vector<int>& sectors) {
  std::vector<TrackSector> where;
  for (const int s : sectors) where.push_back({18, s});
  return where;
}

TEST(Reclaim, AFullLookingTrackGrowsIntoItsEmptySectorsInTheUsualOrder) {
  DiskImage image = editor_exported_image();
  const std::vector<std::uint8_t> bam = track18_bam(image);
  const std::vector<TrackSector> reclaimed = write_rows(image, numbered_rows(28), 32);
  // 32 old and 28 new entries need eight sectors of eight, four more than the chain has. They
  // follow sector 10 in steps of three, 13 and 16, and then wrap round to 3 and 6.
  EXPECT_EQ(reclaimed, on_track18({13, 16, 3, 6}));
  EXPECT_EQ(directory_chain(image), (std::vector<int>{1, 4, 7, 10, 13, 16, 3, 6}));
  EXPECT_EQ(track18_bam(image), bam) << "reclaimed sectors stay marked used";
  // The 28th row is the fourth of the last sector: 13, 16 and 3 take 24 rows, and slots count from
  // 0.
  EXPECT_EQ(testing::name_at(image, 6, 3), testing::padded_name("ROW 028 ABCDEFGH"));
}

TEST(Reclaim, FreeSectorsAreTakenFirst) {
  DiskImage image = editor_exported_image();
  bam_free_sector(image, 18, 5);
  const std::vector<TrackSector> reclaimed = write_rows(image, numbered_rows(16), 32);
  // Two sectors are needed. Sector 5 comes from the BAM and so is missing from the returned list;
  // the search then goes on three further, at 8.
  EXPECT_EQ(reclaimed, on_track18({8}));
  EXPECT_EQ(directory_chain(image), (std::vector<int>{1, 4, 7, 10, 5, 8}));
  EXPECT_FALSE(bam_sector_is_free(image, 18, 5));
  // Only taking the free sector lowers the count. Were the reclaimed one subtracted too, the byte
  // would wrap from 0 to 255.
  EXPECT_EQ(image.bytes[kTrack18Entry], 0);
}

TEST(Reclaim, SectorsThatHoldBytesOrThatAChainReachesAreNeverTaken) {
  DiskImage image = editor_exported_image();
  directory_track_sector(image, 13)[77] = 1;  // what a loader may read by track and sector
  place_file(image, 1, 0, {.first_track = 17, .first_sector = 0});
  write_chain(image, {{17, 0}, {18, 16}}, 9);
  auto end = directory_track_sector(image, 16);  // ends the file, and holds nothing else
  // The two link bytes stay as the chain wrote them. With the rest zero, only the file that leads
  // here can keep sector 16 from being taken.
  std::fill(end.begin() + 2, end.end(), std::uint8_t{0});
  const DiskImage before = image;
  const std::vector<TrackSector> reclaimed = write_rows(image, numbered_rows(16), 32);
  // Sectors 13 and 16 would come first in the usual order, so getting 3 and 6 shows that both were
  // passed over.
  EXPECT_EQ(reclaimed, on_track18({3, 6}));
  for (const int kept : {13, 16}) {
    EXPECT_TRUE(std::equal(directory_track_sector(image, kept).begin(),
                           directory_track_sector(image, kept).end(),
                           directory_track_sector(before, kept).begin()))
        << kept;
  }
}

TEST(Reclaim, WithoutItTheTrackIsFullAsBefore) {
  DiskImage image = editor_exported_image();
  // The chain's 32 slots are all used, so even a single row needs a fifth sector.
  EXPECT_STOPS_WITH(write_rows(image, numbered_rows(1), 32, false), Stream::Out,
                    "Not enough free sectors on track 18\n");
}

TEST(Reclaim, WhenEverySectorIsTakenTheTrackIsFull) {
  DiskImage image = editor_exported_image();
  // The 14 reclaimable sectors hold 112 entries, so the 113th row is the first without room.
  EXPECT_STOPS_WITH(write_rows(image, numbered_rows(113), 32), Stream::Out,
                    "Not enough free sectors on track 18\n");
}

struct RoomCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table must not capture anything.
  void (*change)(DiskImage&);
  DirectoryRoom room;
};

// The tracks a D64's directory extends onto: 17, 19, 16, 20, ... 1, 35.
const std::vector<int> kOffTrack18 = [] {
  std::vector<int> tracks;
  for (int distance = 1; distance <= 17; ++distance) {
    tracks.push_back(18 - distance);
    tracks.push_back(18 + distance);
  }
  return tracks;
}();

// On the editor's disk, 19 sectors less the BAM's and four in the chain leave 14 to reclaim, or
// 112 entries. Off the track, 664 less 34 sectors give 630, or 5040 entries. A fresh disk can use
// 18 sectors of track 18, hence 144.
const RoomCase kRoomCases[] = {
    // Off track 18, every free sector of tracks 1-35 holds nothing: 664 less
    // each track's sector 0, where a link would end the directory, 8 entries
    // each.
    {"EditorsDisk", [](DiskImage&) {}, {32, 14, 112, 0, 5040, 630, kOffTrack18}},
    {"OneFreeAndOneHoldingBytes",
     [](DiskImage& image) {
       // The freed sector moves from the reclaimable ones to the room: 32 entries become 40. The
       // byte in sector 6 rules out another, so 14 falls to 12.
       bam_free_sector(image, 18, 5);
       directory_track_sector(image, 6)[9] = 0xEA;
     },
     {40, 12, 96, 1, 5040, 630, kOffTrack18}},
    {"FreshDisk",
     [](DiskImage& image) { image = testing::format_blank_image(); },
     {144, 0, 0, 0, 5040, 630, kOffTrack18}},
    {"WholeTrackInTheChain",
     [](DiskImage& image) { image = editor_exported_image(144); },
     {144, 0, 0, 0, 5040, 630, kOffTrack18}},
};

class DirectoryRoomOf : public ::testing::TestWithParam<RoomCase> {};

TEST_P(DirectoryRoomOf, CountsTheChainTheFreeAndTheReclaimableSectors) {
  DiskImage image = editor_exported_image();
  GetParam().change(image);
  const DiskImage before = image;
  // Comparing optionals makes an empty result a plain failure instead of a dereference of nothing.
  EXPECT_EQ(directory_room(image), std::optional(GetParam().room));
  // Without the sectors off the track, the rest is the same.
  DirectoryRoom on_track = GetParam().room;
  on_track.extension_entries = 0;
  on_track.extension_free_sectors = 0;
  on_track.extension_tracks.clear();
  EXPECT_EQ(directory_room(image, ExtensionRoom::Skipped), std::optional(on_track));
  EXPECT_EQ(image.bytes, before.bytes);
}

// GoogleTest puts the case name into the test's name, so it must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Disks, DirectoryRoomOf, ::testing::ValuesIn(kRoomCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DirectoryRoomOf, ABrokenChainHasNone) {
  DiskImage image = editor_exported_image();
  // The last sector links back to the first, a loop; further down the link names track 36, past
  // the 35 tracks of this image.
  testing::set_link(image, 10, 18, 1);
  EXPECT_FALSE(directory_room(image).has_value());
  testing::set_link(image, 10, 36, 1);
  EXPECT_FALSE(directory_room(image).has_value());
}

// The room is found without growing a copy; it must be what growing a copy
// finds, on every format, also where a damaged BAM calls its own sectors
// and the header free, and with sectors to reclaim.
TEST(DirectoryRoomOf, IsWhatGrowingACopyFindsOnEveryFormat) {
  for (const DiskFormat* format : {&kD64, &kD64FortyTracks, &kD71, &kD81}) {
    DiskImage fresh = format_blank_disk(*format, false, "", "00");
    DiskImage damaged = fresh;
    for (const TrackSector system : format->system_sectors()) {
      bam_free_sector(damaged, system.track, system.sector);
    }
    for (const DiskImage* image : {&fresh, &damaged}) {
      SCOPED_TRACE(std::string(format->name) + (image == &damaged ? ", damaged BAM" : ""));
      const std::optional<DirectoryRoom> room = directory_room(*image);
      ASSERT_TRUE(room.has_value());
      DiskImage copy = *image;
      const DirectoryChain chain = walk_directory_chain(copy, ChainRule::Drive);
      ChainWalk walk = start_chain_walk(copy, ChainRule::Drive);
      // Growing starts from the end of the chain. With no sources given, the loop counts free
      // sectors only, added to those the chain already has.
      walk.current = chain.sectors.back();
      std::size_t sectors = chain.sectors.size();
      while (try_grow_chain(copy, walk, {}) == Growth::Free) ++sectors;
      EXPECT_EQ(room->entries, sectors * kEntriesPerSector);
      EXPECT_EQ(room->reclaimable_sectors, 0u);
    }
  }
  DiskImage image = editor_exported_image();
  bam_free_sector(image, 18, 0);
  DiskImage copy = image;
  const UnreachedDirectorySectors unreached = unreached_directory_sectors(copy);
  ChainWalk walk = start_chain_walk(copy, ChainRule::Drive);
  // The walk is brought to the state it has at the chain's end: every sector of the chain visited,
  // the last one current.
  for (const TrackSector sector : walk_directory_chain(copy, ChainRule::Drive).sectors) {
    walk.visited[kD64.sector_index(sector.track, sector.sector)] = true;
    walk.current = sector;
  }
  const GrowthSources sources{unreached.empty, {}};
  std::size_t reclaimed = 0;
  // Free sectors are taken on the way as well, but only the reclaimed ones count. The loop must go
  // on past both kinds until nothing is left.
  for (Growth growth = try_grow_chain(copy, walk, sources); growth != Growth::None;
       growth = try_grow_chain(copy, walk, sources)) {
    reclaimed += growth == Growth::Reclaimed;
  }
  EXPECT_EQ(directory_room(image)->reclaimable_sectors, reclaimed);
  // Without this, the comparison above would also pass if both sides found nothing to reclaim.
  EXPECT_GT(reclaimed, 0u);
}

}  // namespace
}  // namespace namequilt
