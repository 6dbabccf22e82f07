// Every format of the table through the same code: the sizes each tool
// takes, a blank disk as its drive formats it, the growth off the directory
// track, and the listing where a drive lists differently.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "disk/blank_disk.h"
#include "disk/chain_reach.h"
#include "disk/directory_chain.h"
#include "disk/directory_entries.h"
#include "disk/directory_growth.h"
#include "disk/directory_writer.h"
#include "disk/disk_image.h"
#include "failure_matchers.h"
#include "listing/basic_program.h"

namespace namequilt {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Offsets written out here, apart from the format table.
constexpr std::size_t kD71Side1Bam = 0x41000;
// Track 40 sector 0: 39 tracks of 40 sectors lie before it, and 1560 x 256 = 399360 = 0x61800.
constexpr std::size_t kD81Header = 0x61800;

TEST(FormatSizes, CompositionAndListingTakeEveryFormatNamequiltTheD64sOnly) {
  const struct {
    std::size_t size;
    bool d64;
    bool any;
  } cases[] = {
      {174848, true, true},   {175531, true, true},   {196608, true, true},
      {197376, true, true},   {205312, false, true},  {206114, false, true},
      {205313, false, false}, {349696, false, true},  {351062, false, true},
      {819200, false, true},  {822400, false, true},  {349695, false, false},
      {351063, false, false}, {819201, false, false}, {822399, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(is_accepted_image_size(c.size, kD64Images), c.d64);
    EXPECT_EQ(is_accepted_image_size(c.size, kAllImages), c.any);
  }
  EXPECT_STOPS_WITH(disk_image_from_bytes(Bytes(349696), kD64Images), Stream::Out,
                    "Disk file is not a valid D64\n");
  EXPECT_STOPS_WITH(disk_image_from_bytes(Bytes(1000), kAllImages), Stream::Out,
                    "Disk file is not a valid D64, D71 or D81: 1000 bytes, not one of the sizes "
                    "taken: 174848, 175531, 196608, 197376, 205312, 206114 (D64); 349696, 351062 "
                    "(D71); 819200, 822400 (D81)\n");
  // A 42-track disk is read as its drive reads it: tracks 1 to 35.
  const DiskImage forty_two = disk_image_from_bytes(Bytes(205312), kAllImages);
  EXPECT_EQ(forty_two.format->tracks, 42);
  EXPECT_EQ(forty_two.format->sectors_in_track(42), 17);
  EXPECT_EQ(drive_track_limit(forty_two), 35);
  EXPECT_EQ(disk_image_from_bytes(Bytes(351062), kAllImages).format, &kD71);
  EXPECT_TRUE(disk_image_from_bytes(Bytes(822400), kAllImages).has_error_bytes);
}

// The places are found zone by zone; here, track by track.
TEST(FormatPlaces, EverySectorsIndexCountsTheSectorsOfEveryTrackBeforeIt) {
  // The loop runs one track past the last, where the expected value is the sector count of the
  // whole disk. On a 35-track D64, track 18 must give 17 x 21 = 357 and track 36 must give 683.
  for (const ImageKind& kind : kImageKinds) {
    const DiskFormat& format = *kind.format;
    std::size_t before = 0;
    for (int track = 1; track <= format.tracks + 1; ++track) {
      EXPECT_EQ(format.sectors_before_track(track), before)
          << format.tracks << " tracks, " << track;
      before += static_cast<std::size_t>(format.sectors_in_track(track));
    }
  }
}

TEST(BlankFormat, D81HasItsHeaderBamSignaturesAndTrackFortyInUse) {
  const DiskImage disk = format_blank_disk(kD81, false, "", "00");
  const Bytes& b = disk.bytes;
  // The header starts with the link to the first directory sector, 40/3, and then the format
  // letter.
  EXPECT_EQ((Bytes{b[kD81Header], b[kD81Header + 1], b[kD81Header + 2]}), (Bytes{40, 3, 'D'}));
  EXPECT_EQ((Bytes(b.begin() + kD81Header + 0x16, b.begin() + kD81Header + 0x1D)),
            (Bytes{'0', '0', 0xA0, '3', 'D', 0xA0, 0xA0}));
  // Sectors 40/1 and 40/2 hold the BAM. Each repeats the letter 'D' followed by its complement
  // (0x44 and 0xBB) and the disk ID, here "00".
  for (const std::size_t bam : {kD81Header + 0x100, kD81Header + 0x200}) {
    EXPECT_EQ((Bytes(b.begin() + bam + 2, b.begin() + bam + 8)),
              (Bytes{'D', 0xBB, '0', '0', 0xC0, 0x00}));
  }
  // The two BAM sectors form a chain of their own: 40/1 links to 40/2, whose 0/$FF ends it.
  EXPECT_EQ((Bytes{b[kD81Header + 0x100], b[kD81Header + 0x101]}), (Bytes{40, 2}));
  EXPECT_EQ((Bytes{b[kD81Header + 0x200], b[kD81Header + 0x201]}), (Bytes{0, 0xFF}));
  // Track 40's entry: 36 free, sectors 0-3 used.
  const std::size_t track40 = kD81Header + 0x100 + 0x10 + 6 * 39;
  // An entry is a free count and five bitmap bytes, lowest bit first, so 0xF0 clears the bits of
  // sectors 0 to 3. With six bytes per track from 0x10 on, the fortieth entry ends exactly at the
  // end of the sector.
  EXPECT_EQ((Bytes(b.begin() + track40, b.begin() + track40 + 6)),
            (Bytes{36, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(first_directory_sector(disk), (TrackSector{40, 3}));
  // The other 79 tracks give 79 x 40 = 3160; the 36 free sectors of the directory track are not
  // counted.
  EXPECT_EQ(list::free_blocks(disk), 3160u);
}

TEST(BlankFormat, D71IsFlaggedDoubleSidedWithTrack53Reserved) {
  const DiskImage disk = format_blank_disk(kD71, true, "", "00");
  EXPECT_EQ(disk.bytes.size(), 351062u);
  EXPECT_EQ(disk.bytes[kD64.sector_offset(18, 0) + 3], 0x80);
  EXPECT_EQ(bam_free_count(disk, 53), 0);
  EXPECT_FALSE(bam_sector_is_free(disk, 53, 5));
  EXPECT_EQ(bam_free_count(disk, 36), 21);
  EXPECT_EQ(disk.bytes[kD71Side1Bam], 0xFF);
  // A 1571 in 1541 mode counts side 0; in double-sided mode both sides.
  EXPECT_EQ(list::free_blocks(disk), 664u);
  DiskImage both = disk;
  both.double_sided_mode = true;
  EXPECT_EQ(list::free_blocks(both), 1328u);
}

// In double-sided mode the 1571 counts side 1 by the free bits of 53/0's
// bitmaps, every bit of a track's three bytes and track 53's too; side 0 by
// the counts in 18/0.
TEST(DriveListing, A1571CountsSideOneByItsBitmapsAndSideZeroByItsCounts) {
  DiskImage disk = format_blank_disk(kD71, false, "", "00");
  disk.double_sided_mode = true;
  const std::size_t bam = kD64.sector_offset(18, 0);
  const struct {
    std::size_t offset;
    std::uint8_t value;
    unsigned blocks_free;
  } cases[] = {
      {bam + 0xDD, 0, 1328},                    // track 36's count: not read
      {bam + 0xDD, 200, 1328},                  //
      {kD71Side1Bam + 0, 0x00, 1328 - 8},       // track 36's first bitmap byte
      {kD71Side1Bam + 2, 0xFF, 1328 + 3},       // its bits for sectors 21-23
      {kD71Side1Bam + 3 * 17, 0xFF, 1328 + 8},  // track 53's
      {bam + 4, 0, 1328 - 21},                  // track 1's count
      {bam + 4, 200, 1328 + 179},               //
      {bam + 5, 0x00, 1328},                    // track 1's bits: not counted
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    DiskImage changed = disk;
    changed.bytes[c.offset] = c.value;
    EXPECT_EQ(list::free_blocks(changed), c.blocks_free);
  }
}

TEST(FortyTrackBam, TheExtensionIsWhereItsDosKeepsItAndAStock1541CountsWithoutIt) {
  const struct {
    Bam40 layout;
    std::size_t offset;
  } cases[] = {{Bam40::SpeedDos, 0xC0}, {Bam40::DolphinDos, 0xAC}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    const DiskImage disk = format_blank_disk(kD64FortyTracks, false, "", "00", c.layout);
    const std::size_t bam = kD64.sector_offset(18, 0);
    for (std::size_t track = 0; track < 5; ++track) {
      const std::size_t entry = bam + c.offset + 4 * track;
      // 17 free sectors need 8 + 8 + 1 bits, hence 0xFF, 0xFF, 0x01.
      EXPECT_EQ((Bytes(disk.bytes.begin() + entry, disk.bytes.begin() + entry + 4)),
                (Bytes{17, 0xFF, 0xFF, 0x01}));
    }
    // Tracks 36 to 40 would add 5 x 17 = 85 blocks, but the count stays at that of 35 tracks.
    EXPECT_EQ(list::free_blocks(disk), 664u);
  }
  const DiskImage none = format_blank_disk(kD64FortyTracks, false, "", "00", Bam40::None);
  const std::size_t bam = kD64.sector_offset(18, 0);
  // The range from 0xAB to the end of the sector covers both extension places, so neither layout
  // may leave a trace when none is asked for.
  EXPECT_TRUE(std::all_of(none.bytes.begin() + bam + 0xAB, none.bytes.begin() + bam + 0x100,
                          [](std::uint8_t b) { return b == 0; }));
}

// The first sectors the directory grows into off its track, for each format:
// every free sector but a sector 0, where a link would end the directory.
TEST(ExtensionSectors, GoOutwardFromTheDirectoryTrackAndNeverWhereTheDriveCannotGo) {
  const auto no_sector_zero = [](const std::vector<TrackSector>& sectors) {
    return std::none_of(sectors.begin(), sectors.end(),
                        [](TrackSector where) { return where.sector == 0; });
  };
  const DiskImage d64 = format_blank_disk(kD64, false, "", "00");
  const std::vector<TrackSector> on_d64 = extension_sectors(d64);
  ASSERT_GE(on_d64.size(), 23u);
  EXPECT_EQ(std::vector<TrackSector>(on_d64.begin(), on_d64.begin() + 3),
            (std::vector<TrackSector>{{17, 1}, {17, 4}, {17, 7}}));
  // Track 17's order reaches sector 0 last, after 20 sectors.
  EXPECT_EQ(on_d64[19], (TrackSector{17, 18}));
  EXPECT_EQ(on_d64[20], (TrackSector{19, 1}));
  EXPECT_EQ(on_d64.size(), 664u - 34);
  EXPECT_TRUE(no_sector_zero(on_d64));

  const DiskImage forty = format_blank_disk(kD64FortyTracks, false, "", "00", Bam40::SpeedDos);
  const std::vector<TrackSector> on_forty = extension_sectors(forty);
  EXPECT_EQ(on_forty.size(), 664u - 34);
  EXPECT_TRUE(std::none_of(on_forty.begin(), on_forty.end(),
                           [](TrackSector where) { return where.track > 35; }));

  // A 1571 in 1541 mode reads side 0 alone; in double-sided mode both.
  DiskImage d71 = format_blank_disk(kD71, false, "", "00");
  const std::vector<TrackSector> on_side_zero = extension_sectors(d71);
  EXPECT_EQ(on_side_zero.size(), 664u - 34);
  EXPECT_TRUE(std::none_of(on_side_zero.begin(), on_side_zero.end(),
                           [](TrackSector where) { return where.track > 35; }));
  d71.double_sided_mode = true;
  const std::vector<TrackSector> on_d71 = extension_sectors(d71);
  EXPECT_EQ(on_d71.size(), 1328u - 68);
  EXPECT_TRUE(std::none_of(on_d71.begin(), on_d71.end(),
                           [](TrackSector where) { return where.track == 53; }));
  EXPECT_TRUE(no_sector_zero(on_d71));

  const DiskImage d81 = format_blank_disk(kD81, false, "", "00");
  const std::vector<TrackSector> on_d81 = extension_sectors(d81);
  EXPECT_EQ(on_d81.front(), (TrackSector{39, 3}));
  EXPECT_EQ(on_d81[38], (TrackSector{39, 2}));
  EXPECT_EQ(on_d81[39], (TrackSector{41, 3}));
  EXPECT_EQ(on_d81.size(), 3160u - 79);
  EXPECT_TRUE(no_sector_zero(on_d81));

  // A sector that holds a byte, or that a file reaches, is left alone.
  DiskImage used = format_blank_disk(kD64, false, "", "00");
  sector_at(used, {17, 1})[100] = 1;
  directory_entry(used, 1, 0)[kEntryTypeOffset] = 0x82;
  directory_entry(used, 1, 0)[kEntryFirstTrackOffset] = 17;
  directory_entry(used, 1, 0)[kEntryFirstTrackOffset + 1] = 4;
  EXPECT_EQ(extension_sectors(used).front(), (TrackSector{17, 7}));
}

TEST(ExtendedWriting, TakesTheReclaimedSectorsFirstThenGrowsOffTheTrackMarkingThemUsed) {
  DiskImage disk = format_blank_disk(kD64, false, "", "00");
  // Sector 18/4 marked used but empty: reclaimable, taken before track 17.
  bam_allocate_sector(disk, 18, 4);
  // 150 entries need 19 sectors of 8. Track 18 has 18 besides its header, room for 144, so exactly
  // one sector must come from elsewhere.
  std::vector<EntryBytes> entries(150);
  for (EntryBytes& entry : entries) entry[kEntryTypeOffset] = kClosedDelType;
  // A copy takes the write that must fail, so the second write starts from the untouched disk.
  DiskImage without = disk;
  EXPECT_STOPS_WITH(write_directory_slots(without, entries, SlotWriting{true, false}), Stream::Out,
                    "Not enough free sectors on track 18\n");
  const TakenSectors taken = write_directory_slots(disk, entries, SlotWriting{true, true});
  EXPECT_EQ(taken.reclaimed, (std::vector<TrackSector>{{18, 4}}));
  EXPECT_EQ(taken.extended, (std::vector<TrackSector>{{17, 1}}));
  EXPECT_FALSE(bam_sector_is_free(disk, 17, 1));
  EXPECT_EQ(bam_free_count(disk, 17), 20);
  const DirectoryChain chain = walk_directory_chain(disk);
  EXPECT_FALSE(chain.bad_link);
  EXPECT_EQ(chain.sectors.back(), (TrackSector{17, 1}));
  // Whole sectors are read back: 19 x 8 = 152, two slots more than were written.
  EXPECT_EQ(read_directory_slots(disk).entries.size(), 152u);
}

TEST(ExtendedWriting, NamequiltsRuleKeepsTheDirectoryOnItsTrack) {
  DiskImage disk = format_blank_disk(kD64, false, "", "00");
  sector_at(disk, {18, 1})[0] = 19;
  sector_at(disk, {18, 1})[1] = 0;
  // Nine rows are one more than 18/1 holds, so the writer has to follow the link. Sector 19/0
  // exists on the disk but is off the directory track, and this writer refuses it.
  EXPECT_STOPS_WITH(write_directory_art(disk, Bytes(16 * 9, 0x41)), Stream::Out,
                    "Directory contains invalid T/S link to 19/0\n");
}

std::array<std::uint8_t, kEntrySize> entry_of_type(std::uint8_t type) {
  std::array<std::uint8_t, kEntrySize> entry{};
  entry[kEntryTypeOffset] = type;
  std::fill(entry.begin() + kEntryNameOffset, entry.begin() + kEntryNameOffset + 16, 0xA0);
  entry[kEntryNameOffset] = 'A';
  return entry;
}

// The three letters after the opening quote, the name, the byte after it
// and the unclosed mark's place.
std::string type_field(const std::vector<std::uint8_t>& text) {
  const auto quote = std::find(text.begin(), text.end(), '"');
  // The quote, 16 name bytes, the byte after them and the mark make 19. The text must contain a
  // quote and at least 21 bytes after it, since nothing is checked here.
  return std::string(quote + 19, quote + 22);
}

TEST(DriveListing, The1581HasItsOwnTypeTableAndNoDigitForThePadding) {
  // Bit 7 of 0x85 says the file is closed; the low bits, 5, select the type.
  EXPECT_EQ(type_field(list::entry_line_text(entry_of_type(0x85), Drive::Cbm1581)), "CBM");
  EXPECT_EQ(type_field(list::entry_line_text(entry_of_type(0x82), Drive::Cbm1581)), "PRG");
  // Index 6 reads past the tables: "EL" and the $00 that follows them.
  EXPECT_EQ(type_field(list::entry_line_text(entry_of_type(0x86), Drive::Cbm1581)),
            std::string("EL\0", 3));
  // The 1541's index 5 reads its ROM bytes.
  EXPECT_NE(type_field(list::entry_line_text(entry_of_type(0x85), Drive::Cbm1541)), "CBM");

  DiskImage d81 = format_blank_disk(kD81, false, "", "00");
  // This replaces the last character of the DOS version in the header with shifted-space padding.
  // A 1581 shows it as a space, whereas the 1541 case below shows a '1'.
  sector_at(d81, {40, 0})[0x1A] = 0xA0;
  const std::vector<std::uint8_t> header = list::header_line_text(d81);
  EXPECT_EQ(header.back(), ' ');
  DiskImage d64 = format_blank_disk(kD64, false, "", "00");
  sector_at(d64, {18, 0})[0xA6] = 0xA0;
  EXPECT_EQ(list::header_line_text(d64).back(), '1');
}

TEST(DriveListing, BlocksFreeAsEachDriveCountsThem) {
  DiskImage d81 = format_blank_disk(kD81, false, "", "00");
  sector_at(d81, {40, 2})[3] = 0x00;  // a BAM sector without its signature
  // One damaged BAM sector voids the whole count. Counting the intact 40/1 alone would still give
  // 39 x 40 = 1560.
  EXPECT_EQ(list::free_blocks(d81), 0u);

  DiskImage single = format_blank_disk(kD71, false, "", "00");
  sector_at(single, {18, 0})[3] = 0x00;  // not flagged double-sided: side 0 alone
  EXPECT_EQ(list::free_blocks(single), 664u);
}

// The double-sided flag means something to a 1571 only: on a 1541 disk with
// error bytes, which has no track 53, the flag set in the header must not
// send the free count looking for 53/0's error byte.
TEST(DriveListing, TheDoubleSidedFlagOfA1541DiskWithErrorBytesIsNotLookedAt) {
  struct Case {
    const DiskFormat* format;
    unsigned blocks_free;
  };
  for (const Case& c : {Case{&kD64, 664u}, Case{&kD64FortyTracks, 664u}}) {
    SCOPED_TRACE(c.format->tracks);
    DiskImage disk = format_blank_disk(*c.format, true, "", "00");
    // The bit is set after formatting, whatever the formatter put in that byte, and its other bits
    // stay.
    sector_at(disk, {18, 0})[kDoubleSidedFlagOffset] |= kDoubleSidedFlag;
    EXPECT_EQ(drive_track_limit(disk), c.format->drive_tracks);
    EXPECT_EQ(list::free_blocks(disk), c.blocks_free);
  }
}

// A 1571 reads side 1 only of a disk flagged double-sided whose 53/0 reads:
// otherwise a link there ends the chain and nothing grows there.
TEST(DriveListing, A1571ReadsSideOneOnlyOfADoubleSidedDisk) {
  const auto link_to_side_one = [](DiskImage& disk) {
    sector_at(disk, {18, 1})[0] = 36;
    sector_at(disk, {18, 1})[1] = 0;
  };
  DiskImage both = format_blank_disk(kD71, true, "", "00");
  link_to_side_one(both);
  EXPECT_EQ(walk_directory_chain(both).bad_link,
            (BadChainLink{{18, 1}, 36, 0, ChainFault::SideOneIn1541Mode}));
  both.double_sided_mode = true;
  EXPECT_FALSE(walk_directory_chain(both).bad_link);
  // Every free sector but each track's sector 0 (36/0 among them).
  EXPECT_EQ(extension_sectors(both).size(), 1328u - 68);

  DiskImage single = both;
  sector_at(single, {18, 0})[3] = 0x00;
  EXPECT_EQ(walk_directory_chain(single).bad_link,
            (BadChainLink{{18, 1}, 36, 0, ChainFault::SideOneNotRead}));
  DiskImage unreadable = both;
  unreadable.bytes[1366 * 256 + kD71.sector_index(53, 0)] = 0x05;  // 53/0's error byte
  EXPECT_EQ(walk_directory_chain(unreadable).bad_link,
            (BadChainLink{{18, 1}, 36, 0, ChainFault::SideOneNotRead}));
  EXPECT_EQ(list::free_blocks(unreadable), 664u);
  const std::vector<TrackSector> on_side_zero = extension_sectors(unreadable);
  EXPECT_TRUE(std::none_of(on_side_zero.begin(), on_side_zero.end(),
                           [](TrackSector where) { return where.track > 35; }));
}

// The 1581 walks its directory as the 1541 does: a link to sector 0 of any
// track ends it, a track past 80 is refused; a sector past 39 stays an
// invalid link (what the drive does there is not known), as does a link to
// a BAM sector.
TEST(DriveListing, A1581EndsItsDirectoryAtASectorZeroAndRefusesWhatItCannotRead) {
  const struct {
    TrackSector link;
    std::vector<TrackSector> sectors;
    std::optional<BadChainLink> bad_link;
  } cases[] = {
      {{41, 0}, {{40, 3}}, std::nullopt},
      {{40, 0}, {{40, 3}}, std::nullopt},
      {{41, 1}, {{40, 3}, {41, 1}}, std::nullopt},
      {{39, 40}, {{40, 3}}, BadChainLink{{40, 3}, 39, 40}},
      {{40, 1}, {{40, 3}}, BadChainLink{{40, 3}, 40, 1}},
      {{81, 1}, {{40, 3}}, BadChainLink{{40, 3}, 81, 1, ChainFault::TrackPastDrive, 0, 0, 80}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.link.track) + "/" + std::to_string(c.link.sector));
    DiskImage disk = format_blank_disk(kD81, false, "", "00");
    sector_at(disk, {40, 3})[0] = static_cast<std::uint8_t>(c.link.track);
    sector_at(disk, {40, 3})[1] = static_cast<std::uint8_t>(c.link.sector);
    const DirectoryChain chain = walk_directory_chain(disk);
    EXPECT_EQ(chain.sectors, c.sectors);
    EXPECT_EQ(chain.bad_link, c.bad_link);
  }
}

}  // namespace
}  // namespace namequilt
