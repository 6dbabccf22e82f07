#include "disk/directory_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "disk_builder.h"
#include "failure_matchers.h"

namespace namequilt {
namespace {

using testing::entry_at;
using testing::FileEntry;
using testing::format_blank_image;
using testing::mark_used;
using testing::numbered_rows;
using testing::place_file;
using testing::set_link;

using Art = std::vector<std::uint8_t>;
using Entry = std::array<std::uint8_t, 32>;

// Literal image offsets of track 18 and its BAM entry.
constexpr std::size_t kTrack18 = 91392;
constexpr std::size_t kTrack18End = kTrack18 + 19 * 256;
constexpr std::size_t kTrack18FreeCount = 91464;
constexpr std::size_t kTrack18Bitmap = 91465;  // three bytes

const std::string kTrackFull = "Not enough free sectors on track 18\n";

std::string invalid_link(int track, int sector) {
  return "Directory contains invalid T/S link to " + std::to_string(track) + "/" +
         std::to_string(sector) + "\n";
}

std::size_t sector_offset(int sector) {
  return kTrack18 + 256 * static_cast<std::size_t>(sector);
}

std::array<std::uint8_t, 16> row_of(const Art& art, int row) {
  std::array<std::uint8_t, 16> name{};
  std::copy_n(art.begin() + 16 * row, 16, name.begin());
  return name;
}

// Directory sectors from sector 1 along the links, as far as they stay on
// track 18; stops at a repeated sector so that a broken chain cannot hang.
std::vector<int> chain_of(DiskImage& image) {
  std::vector<int> chain{1};
  while (chain.size() <= 19) {
    const Sector sector = track18_sector(image, chain.back());
    if (sector[0] != 18 || sector[1] > 18) break;
    if (std::find(chain.begin(), chain.end(), sector[1]) != chain.end()) break;
    chain.push_back(sector[1]);
  }
  return chain;
}

// Fills every byte of a sector with a pattern, as a sector that once held
// other data would be; nonzero everywhere, so a missed clear shows.
void fill_with_garbage(DiskImage& image, int sector) {
  const Sector bytes = track18_sector(image, sector);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>(0x5A ^ (i * 13) ^ static_cast<std::size_t>(sector));
    if (bytes[i] == 0) bytes[i] = 0xEE;
  }
}

// A new entry: a closed DEL file whose name is the row and whose other bytes
// are zero; in slot 0 the first two bytes are the sector's link.
void expect_del_entry(DiskImage& image, int sector, int slot, const Art& art, int row) {
  SCOPED_TRACE(::testing::Message() << "DEL entry in sector " << sector << " slot " << slot);
  Entry expected{};
  expected[2] = 0x80;
  const auto name = row_of(art, row);
  std::copy(name.begin(), name.end(), expected.begin() + 5);
  Entry actual = entry_at(image, sector, slot);
  if (slot == 0) actual[0] = actual[1] = 0;
  EXPECT_EQ(actual, expected);
}

// A kept entry: every byte as before except the 16 name bytes, which hold the row.
void expect_renamed(DiskImage& before, DiskImage& after, int sector, int slot, const Art& art,
                    int row) {
  SCOPED_TRACE(::testing::Message() << "renamed entry in sector " << sector << " slot " << slot);
  Entry expected = entry_at(before, sector, slot);
  const auto name = row_of(art, row);
  std::copy(name.begin(), name.end(), expected.begin() + 5);
  EXPECT_EQ(entry_at(after, sector, slot), expected);
}

void expect_unchanged_entry(DiskImage& before, DiskImage& after, int sector, int slot) {
  SCOPED_TRACE(::testing::Message() << "untouched entry in sector " << sector << " slot " << slot);
  EXPECT_EQ(entry_at(after, sector, slot), entry_at(before, sector, slot));
}

// Checks that the only bytes that changed are in the given track-18 sectors
// or the track-18 entry of the BAM.
void expect_changes_only_in(const DiskImage& before, const DiskImage& after,
                            const std::vector<int>& sectors) {
  ASSERT_EQ(after.bytes.size(), before.bytes.size());
  for (std::size_t i = 0; i < before.bytes.size(); ++i) {
    if (before.bytes[i] == after.bytes[i]) continue;
    const bool in_bam_entry = i >= kTrack18FreeCount && i < kTrack18Bitmap + 3;
    const bool in_sector = i >= kTrack18 && i < kTrack18End &&
                           std::find(sectors.begin(), sectors.end(),
                                     static_cast<int>((i - kTrack18) / 256)) != sectors.end();
    EXPECT_TRUE(in_bam_entry || in_sector) << "unexpected change at offset " << i;
  }
}

// Puts eight files into a sector; their names count on from `first_file_number`.
void fill_sector_with_files(DiskImage& image, int sector, int first_file_number) {
  for (int slot = 0; slot < 8; ++slot) {
    const std::string name = "FILE " + std::to_string(first_file_number + slot);
    place_file(image, sector, slot,
               FileEntry{.type = 0x82,
                         .first_track = static_cast<std::uint8_t>(1 + slot),
                         .first_sector = static_cast<std::uint8_t>(slot),
                         .name = name,
                         .blocks = static_cast<std::uint16_t>(300 + slot)});
  }
}

// A directory of two full sectors: files 1 to 8 in sector 1, linked to
// sector 4 (in use in the BAM) with files 9 to 16, the end of the chain.
DiskImage two_full_sectors() {
  DiskImage image = format_blank_image();
  fill_sector_with_files(image, 1, 1);
  set_link(image, 1, 18, 4);
  mark_used(image, 4);
  fill_sector_with_files(image, 4, 9);
  set_link(image, 4, 0, 0xFF);
  return image;
}

void mark_all_used_except(DiskImage& image, const std::vector<int>& free_sectors) {
  for (int s = 0; s < 19; ++s) {
    if (std::find(free_sectors.begin(), free_sectors.end(), s) == free_sectors.end()) {
      mark_used(image, s);
    }
  }
}

void mark_free(DiskImage& image, int sector) {
  image.bytes[kTrack18Bitmap + static_cast<std::size_t>(sector / 8)] |=
      static_cast<std::uint8_t>(1u << (sector % 8));
}

TEST(DirectoryWriter, NoRowsLeaveTheImageUntouched) {
  // Even a directory the writer would refuse stays as it is: nothing is read.
  DiskImage image = format_blank_image();
  fill_with_garbage(image, 1);
  set_link(image, 1, 19, 0);
  const DiskImage before = image;
  write_directory_art(image, Art{});
  EXPECT_EQ(image.bytes, before.bytes);
}

TEST(DirectoryWriter, EightRowsRenameEightFilesWithoutReadingTheLink) {
  // The link of a full sector matters only when a ninth row needs it.
  const struct {
    int track;
    int sector;
  } links[] = {{18, 4}, {19, 0}, {18, 19}, {18, 0}, {18, 1}, {0, 0}};
  for (const auto& link : links) {
    SCOPED_TRACE(::testing::Message() << "link " << link.track << "/" << link.sector);
    DiskImage image = format_blank_image();
    fill_sector_with_files(image, 1, 1);
    set_link(image, 1, static_cast<std::uint8_t>(link.track),
             static_cast<std::uint8_t>(link.sector));
    DiskImage before = image;
    const Art art = numbered_rows(8);

    write_directory_art(image, art);

    for (int slot = 0; slot < 8; ++slot) expect_renamed(before, image, 1, slot, art, slot);
    expect_changes_only_in(before, image, {1});
  }
}

TEST(DirectoryWriter, NinthRowFollowsTheLink) {
  DiskImage image = two_full_sectors();
  DiskImage before = image;
  const Art art = numbered_rows(9);

  write_directory_art(image, art);

  for (int slot = 0; slot < 8; ++slot) expect_renamed(before, image, 1, slot, art, slot);
  expect_renamed(before, image, 4, 0, art, 8);
  for (int slot = 1; slot < 8; ++slot) expect_unchanged_entry(before, image, 4, slot);
  // Nothing allocated: the BAM is as it was.
  expect_changes_only_in(before, image, {1, 4});
  EXPECT_EQ(image.bytes[kTrack18FreeCount], before.bytes[kTrack18FreeCount]);
}

TEST(DirectoryWriter, NinthRowInAFreeSlotOfTheNextSectorKeepsThatSectorsLink) {
  DiskImage image = format_blank_image();
  fill_sector_with_files(image, 1, 1);
  set_link(image, 1, 18, 10);
  mark_used(image, 10);
  fill_with_garbage(image, 10);
  track18_sector(image, 10)[2] = 0x00;  // slot 0 scratched
  set_link(image, 10, 18, 13);
  DiskImage before = image;
  const Art art = numbered_rows(9);

  write_directory_art(image, art);

  expect_del_entry(image, 10, 0, art, 8);
  EXPECT_EQ(track18_sector(image, 10)[0], 18);
  EXPECT_EQ(track18_sector(image, 10)[1], 13);
  for (int slot = 1; slot < 8; ++slot) expect_unchanged_entry(before, image, 10, slot);
  expect_changes_only_in(before, image, {1, 10});
}

TEST(DirectoryWriter, NinthRowOnAFreshImageTakesSector4) {
  DiskImage image = format_blank_image();
  fill_with_garbage(image, 4);
  const DiskImage before = image;
  const Art art = numbered_rows(9);

  write_directory_art(image, art);

  for (int slot = 0; slot < 8; ++slot) expect_del_entry(image, 1, slot, art, slot);
  EXPECT_EQ(image.bytes[91648], 18);
  EXPECT_EQ(image.bytes[91649], 4);

  // Sector 4 was cleared: its link ends the chain, its other entries are empty.
  expect_del_entry(image, 4, 0, art, 8);
  EXPECT_EQ(image.bytes[sector_offset(4)], 0);
  EXPECT_EQ(image.bytes[sector_offset(4) + 1], 0);
  for (int slot = 1; slot < 8; ++slot) EXPECT_EQ(entry_at(image, 4, slot), Entry{});

  EXPECT_EQ(image.bytes[kTrack18Bitmap], 0xFC & ~0x10);
  EXPECT_EQ(image.bytes[kTrack18FreeCount], 16);
  expect_changes_only_in(before, image, {1, 4});
}

TEST(DirectoryWriter, NewSectorPassesOverSectorsMarkedUnreadable) {
  // Sector 4 is free in the BAM; its error byte decides whether it is taken.
  const struct {
    int tracks;
    std::uint8_t error;
    int taken;
  } cases[] = {{35, 0x00, 4}, {35, 0x01, 4}, {35, 0x05, 7}, {40, 0x02, 7}, {40, 0xFF, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.tracks << " tracks, error byte " << int{c.error});
    DiskImage image = format_blank_image(c.tracks, true);
    const std::size_t error_of_sector_4 =
        static_cast<std::size_t>(c.tracks == 35 ? 683 : 768) * 256 + 357 + 4;
    image.bytes.at(error_of_sector_4) = c.error;
    fill_with_garbage(image, 4);
    const DiskImage before = image;
    const Art art = numbered_rows(9);

    write_directory_art(image, art);

    EXPECT_EQ(chain_of(image), (std::vector<int>{1, c.taken}));
    expect_del_entry(image, c.taken, 0, art, 8);
    EXPECT_EQ(image.bytes[kTrack18Bitmap], 0xFC & ~(1 << c.taken));
    EXPECT_EQ(image.bytes[kTrack18FreeCount], 16);
    expect_changes_only_in(before, image, {1, c.taken});
  }
}

TEST(DirectoryWriter, SectorsAlreadyInTheChainAreUsedWhateverTheirErrorByte) {
  DiskImage image = format_blank_image(35, true);
  fill_sector_with_files(image, 1, 1);
  set_link(image, 1, 18, 10);
  mark_used(image, 10);
  // Sectors 1 and 10 are marked unreadable, yet they are the directory.
  image.bytes.at(683 * 256 + 357 + 1) = 0x05;
  image.bytes.at(683 * 256 + 357 + 10) = 0x05;
  const Art art = numbered_rows(9);

  write_directory_art(image, art);

  EXPECT_EQ(chain_of(image), (std::vector<int>{1, 10}));
  expect_del_entry(image, 10, 0, art, 8);
}

TEST(DirectoryWriter, ChainGrowsOnlyWhenAFurtherRowNeedsIt) {
  const struct {
    int rows;
    std::vector<int> chain;
  } cases[] = {
      {1, {1}}, {8, {1}}, {9, {1, 4}}, {16, {1, 4}}, {17, {1, 4, 7}}, {24, {1, 4, 7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rows << " rows");
    DiskImage image = format_blank_image();
    const Art art = numbered_rows(c.rows);
    write_directory_art(image, art);
    EXPECT_EQ(chain_of(image), c.chain);
    EXPECT_EQ(std::size_t{image.bytes[kTrack18FreeCount]}, 17 - (c.chain.size() - 1));
  }
}

TEST(DirectoryWriter, FillsAllOfTrack18AtInterleave3) {
  DiskImage image = format_blank_image();
  for (int s = 2; s < 19; ++s) fill_with_garbage(image, s);
  const DiskImage before = image;
  const Art art = numbered_rows(144);

  write_directory_art(image, art);

  const std::vector<int> order{1, 4, 7, 10, 13, 16, 3, 6, 9, 12, 15, 18, 2, 5, 8, 11, 14, 17};
  EXPECT_EQ(chain_of(image), order);
  for (std::size_t i = 0; i < order.size(); ++i) {
    for (int slot = 0; slot < 8; ++slot) {
      expect_del_entry(image, order[i], slot, art, static_cast<int>(8 * i) + slot);
    }
  }
  // The last sector was cleared, so its link ends the chain.
  EXPECT_EQ(track18_sector(image, 17)[0], 0);
  EXPECT_EQ(track18_sector(image, 17)[1], 0);
  EXPECT_EQ(image.bytes[kTrack18FreeCount], 0);
  EXPECT_EQ(image.bytes[91465], 0);
  EXPECT_EQ(image.bytes[91466], 0);
  EXPECT_EQ(image.bytes[91467], 0);
  // The BAM sector keeps everything but the track-18 entry.
  expect_changes_only_in(before, image, order);
}

TEST(DirectoryWriter, RowBeyondAFullTrack18IsRefused) {
  DiskImage image = format_blank_image();
  EXPECT_STOPS_WITH(write_directory_art(image, numbered_rows(145)), Stream::Out, kTrackFull);
}

TEST(DirectoryWriter, AllocationTriesEveryOtherSectorOnce) {
  // With one free sector left, wherever it stands in the search order, the
  // chain takes it; the last candidate (17, from sector 1) included.
  for (int free_sector = 2; free_sector < 19; ++free_sector) {
    SCOPED_TRACE(::testing::Message() << "free sector " << free_sector);
    DiskImage image = format_blank_image();
    mark_all_used_except(image, {free_sector});
    write_directory_art(image, numbered_rows(9));
    EXPECT_EQ(chain_of(image), (std::vector<int>{1, free_sector}));
    EXPECT_EQ(image.bytes[kTrack18Bitmap] | image.bytes[kTrack18Bitmap + 1] |
                  image.bytes[kTrack18Bitmap + 2],
              0);
  }
}

TEST(DirectoryWriter, RefusesToGrowWhenOnlyTheCurrentSectorIsFree) {
  // The current sector's own bit is set (a damaged BAM); it is never a candidate.
  DiskImage image = format_blank_image();
  mark_all_used_except(image, {});
  mark_free(image, 1);
  EXPECT_STOPS_WITH(write_directory_art(image, numbered_rows(9)), Stream::Out, kTrackFull);

  // Likewise further down the chain.
  DiskImage longer = format_blank_image();
  fill_sector_with_files(longer, 1, 1);
  set_link(longer, 1, 18, 4);
  mark_all_used_except(longer, {4});
  EXPECT_STOPS_WITH(write_directory_art(longer, numbered_rows(17)), Stream::Out, kTrackFull);
}

TEST(DirectoryWriter, FreeSlotTurnsAppendingOnForTheRestOfTheRows) {
  // Leftovers in every byte, the unused first two of each entry included:
  // a new entry must not keep any of them.
  DiskImage image = format_blank_image();
  fill_with_garbage(image, 1);
  set_link(image, 1, 0, 0xFF);
  for (int slot = 0; slot < 3; ++slot) {
    place_file(image, 1, slot, FileEntry{.name = "KEPT"});
  }
  place_file(image, 1, 3, FileEntry{.type = 0x00, .name = "SCRATCHED"});
  place_file(image, 1, 5, FileEntry{.type = 0x81, .name = "AFTER GAP"});
  place_file(image, 1, 6, FileEntry{.type = 0x82, .name = "BEYOND ART"});
  DiskImage before = image;
  const Art art = numbered_rows(6);

  write_directory_art(image, art);

  for (int slot = 0; slot < 3; ++slot) expect_renamed(before, image, 1, slot, art, slot);
  for (int slot = 3; slot < 6; ++slot) expect_del_entry(image, 1, slot, art, slot);
  // Entries after the last row keep their contents.
  expect_unchanged_entry(before, image, 1, 6);
  expect_unchanged_entry(before, image, 1, 7);
  expect_changes_only_in(before, image, {1});
}

TEST(DirectoryWriter, AppendingCarriesOverIntoTheNextSector) {
  DiskImage image = two_full_sectors();
  place_file(image, 1, 7, FileEntry{.type = 0x00, .name = "SCRATCHED"});
  DiskImage before = image;
  const Art art = numbered_rows(10);

  write_directory_art(image, art);

  expect_del_entry(image, 1, 7, art, 7);
  expect_del_entry(image, 4, 0, art, 8);
  expect_del_entry(image, 4, 1, art, 9);
  EXPECT_EQ(track18_sector(image, 4)[0], 0);
  EXPECT_EQ(track18_sector(image, 4)[1], 0xFF);
  expect_unchanged_entry(before, image, 4, 2);
}

TEST(DirectoryWriter, ClosedBitDecidesWhetherAnEntryHoldsAFile) {
  const struct {
    std::uint8_t type;
    bool in_use;
  } cases[] = {
      {0x80, true},  {0x81, true},  {0x82, true},  {0x83, true},  {0x84, true},
      {0xC2, true},  {0xA1, true},  {0xFF, true},  {0x00, false}, {0x02, false},
      {0x42, false}, {0x7F, false}, {0x01, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type $" << std::hex << int{c.type});
    for (const int slot : {0, 3}) {
      SCOPED_TRACE(::testing::Message() << "slot " << slot);
      // Files before and after the entry under test; the one after shows
      // whether the entry turned appending on.
      DiskImage image = format_blank_image();
      for (int s = 0; s < 8; ++s) place_file(image, 1, s, FileEntry{.name = "FILE"});
      place_file(image, 1, slot, FileEntry{.type = c.type, .name = "ENTRY"});
      set_link(image, 1, 0x12, 0x34);  // slot 0's first bytes survive either way
      DiskImage before = image;
      const Art art = numbered_rows(slot + 2);

      write_directory_art(image, art);

      for (int s = 0; s < slot; ++s) expect_renamed(before, image, 1, s, art, s);
      if (c.in_use) {
        expect_renamed(before, image, 1, slot, art, slot);
        expect_renamed(before, image, 1, slot + 1, art, slot + 1);
      } else {
        expect_del_entry(image, 1, slot, art, slot);
        expect_del_entry(image, 1, slot + 1, art, slot + 1);
      }
      EXPECT_EQ(image.bytes[91648], 0x12);
      EXPECT_EQ(image.bytes[91649], 0x34);
    }
  }
}

TEST(DirectoryWriter, ScratchedFirstSlotTurnsEveryFileIntoArt) {
  DiskImage image = two_full_sectors();
  place_file(image, 1, 0, FileEntry{.type = 0x00, .name = "SCRATCHED"});
  DiskImage before = image;
  const Art art = numbered_rows(8);

  write_directory_art(image, art);

  for (int slot = 0; slot < 8; ++slot) expect_del_entry(image, 1, slot, art, slot);
  EXPECT_EQ(image.bytes[91648], 18);
  EXPECT_EQ(image.bytes[91649], 4);
  for (int slot = 0; slot < 8; ++slot) expect_unchanged_entry(before, image, 4, slot);
  expect_changes_only_in(before, image, {1});
}

TEST(DirectoryWriter, RefusesBadLinksWhenTheNextSectorIsNeeded) {
  const struct {
    const char* name;
    // Links of the chain from sector 1, each sector full of files.
    std::vector<std::array<int, 2>> links;
    int rows;
    std::string message;
  } cases[] = {
      {"track 19", {{19, 0}}, 9, invalid_link(19, 0)},
      {"sector 19", {{18, 19}}, 9, invalid_link(18, 19)},
      {"track 1", {{1, 5}}, 9, invalid_link(1, 5)},
      {"track 255", {{255, 255}}, 9, invalid_link(255, 255)},
      {"BAM sector", {{18, 0}}, 9, invalid_link(18, 0)},
      {"sector 1 to itself", {{18, 1}}, 9, invalid_link(18, 1)},
      {"sector 4 to itself", {{18, 4}, {18, 4}}, 17, invalid_link(18, 4)},
      {"back to sector 1", {{18, 4}, {18, 7}, {18, 1}}, 25, invalid_link(18, 1)},
      {"back to the middle", {{18, 4}, {18, 7}, {18, 4}}, 25, invalid_link(18, 4)},
      {"bad link further down", {{18, 4}, {19, 0}}, 17, invalid_link(19, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DiskImage image = format_blank_image();
    int sector = 1;
    for (const auto& [track, next] : c.links) {
      fill_sector_with_files(image, sector, 8 * sector);
      mark_used(image, sector);
      set_link(image, sector, static_cast<std::uint8_t>(track), static_cast<std::uint8_t>(next));
      if (track == 18 && next < 19) sector = next;
    }
    EXPECT_STOPS_WITH(write_directory_art(image, numbered_rows(c.rows)), Stream::Out, c.message);
  }
}

TEST(DirectoryWriter, BadLinkIsFineWhileNoRowNeedsIt) {
  DiskImage image = two_full_sectors();
  set_link(image, 4, 18, 1);  // a loop, reached only by a seventeenth row
  DiskImage before = image;
  const Art art = numbered_rows(16);

  write_directory_art(image, art);

  for (int slot = 0; slot < 8; ++slot) expect_renamed(before, image, 4, slot, art, 8 + slot);
  EXPECT_STOPS_WITH(write_directory_art(image, numbered_rows(17)), Stream::Out,
                    invalid_link(18, 1));
}

TEST(DirectoryWriter, AllocationPassesOverSectorsADamagedBamCallsFree) {
  // Chain 1 -> 17; from 17 the search runs 1, 4, 7, 10, ... The BAM wrongly
  // calls the BAM sector and sector 1 free; sector 4 is really in use.
  DiskImage image = format_blank_image();
  fill_sector_with_files(image, 1, 1);
  set_link(image, 1, 18, 17);
  mark_used(image, 17);
  fill_sector_with_files(image, 17, 9);
  set_link(image, 17, 0, 0xFF);
  mark_used(image, 4);
  mark_free(image, 0);
  mark_free(image, 1);
  DiskImage before = image;
  const Art art = numbered_rows(17);

  write_directory_art(image, art);

  EXPECT_EQ(chain_of(image), (std::vector<int>{1, 17, 7}));
  expect_del_entry(image, 7, 0, art, 16);
  for (int slot = 0; slot < 8; ++slot) expect_renamed(before, image, 1, slot, art, slot);
  EXPECT_TRUE(bam_sector_is_free(image, 18, 0));
  EXPECT_TRUE(bam_sector_is_free(image, 18, 1));
  EXPECT_FALSE(bam_sector_is_free(image, 18, 7));
  expect_changes_only_in(before, image, {1, 17, 7});
}

TEST(DirectoryWriter, BamSectorIsNeverTakenEvenWhenMarkedFree) {
  // From sector 16 the BAM sector is the first candidate.
  DiskImage image = format_blank_image();
  mark_free(image, 0);
  const DiskImage before = image;
  const Art art = numbered_rows(144);

  write_directory_art(image, art);

  const std::vector<int> order{1, 4, 7, 10, 13, 16, 3, 6, 9, 12, 15, 18, 2, 5, 8, 11, 14, 17};
  EXPECT_EQ(chain_of(image), order);
  EXPECT_TRUE(bam_sector_is_free(image, 18, 0));
  // Sector 0 changes only in its track-18 entry.
  expect_changes_only_in(before, image, order);

  // A nineteenth sector would have to be the BAM sector.
  DiskImage full = format_blank_image();
  mark_free(full, 0);
  EXPECT_STOPS_WITH(write_directory_art(full, numbered_rows(145)), Stream::Out, kTrackFull);
}

TEST(DirectoryWriter, TrackIsFullWhenOnlyTheBamAndChainSectorsLookFree) {
  DiskImage image = format_blank_image();
  fill_sector_with_files(image, 1, 1);
  set_link(image, 1, 18, 17);
  fill_sector_with_files(image, 17, 9);
  set_link(image, 17, 0, 0xFF);
  mark_all_used_except(image, {0, 1, 17});
  EXPECT_STOPS_WITH(write_directory_art(image, numbered_rows(17)), Stream::Out, kTrackFull);
}

TEST(DirectoryWriter, OtherImageSizesWorkTheSameAndKeepTheirExtraBytes) {
  // The same directory on a 35-track image gives the reference result.
  const auto prepare = [](DiskImage& image) {
    fill_sector_with_files(image, 1, 1);
    place_file(image, 1, 5, FileEntry{.type = 0x00, .name = "GAP"});
    for (int s = 2; s < 19; ++s) fill_with_garbage(image, s);
  };
  const Art art = numbered_rows(20);
  DiskImage reference = format_blank_image(35, false);
  prepare(reference);
  write_directory_art(reference, art);

  const struct {
    int tracks;
    bool error_bytes;
  } layouts[] = {{35, true}, {40, false}, {40, true}};
  for (const auto& layout : layouts) {
    SCOPED_TRACE(::testing::Message()
                 << layout.tracks << " tracks, error bytes " << layout.error_bytes);
    DiskImage image = format_blank_image(layout.tracks, layout.error_bytes);
    prepare(image);
    // Distinct bytes past track 35, so that any write shows; error bytes of
    // both codes that mean "reads fine", so that every sector may be taken.
    const std::size_t sector_data_end =
        static_cast<std::size_t>(layout.tracks == 35 ? 683 : 768) * 256;
    for (std::size_t i = 174848; i < image.bytes.size(); ++i) {
      image.bytes[i] = i < sector_data_end ? static_cast<std::uint8_t>(i * 31 + 7)
                                           : static_cast<std::uint8_t>(i % 2);
    }
    const DiskImage before = image;

    write_directory_art(image, art);

    EXPECT_TRUE(std::equal(image.bytes.begin() + kTrack18, image.bytes.begin() + kTrack18End,
                           reference.bytes.begin() + kTrack18));
    expect_changes_only_in(before, image, chain_of(image));
  }
}

}  // namespace
}  // namespace namequilt
