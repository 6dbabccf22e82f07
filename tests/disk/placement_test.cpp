// The writer's placement and entry settings, which namequilt-compose uses.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "disk/directory_chain.h"
#include "disk/directory_writer.h"
#include "disk_builder.h"
#include "failure_matchers.h"

namespace namequilt {
namespace {

using testing::entry_at;
using testing::FileEntry;
using testing::format_blank_image;
using testing::name_at;
using testing::numbered_rows;
using testing::padded_name;
using testing::place_file;
using testing::set_link;

using Entry = std::array<std::uint8_t, 32>;

// An art row of an earlier run: a closed entry without data sectors.
FileEntry art_row(std::string_view name, std::uint8_t type = testing::kDel,
                  std::uint16_t blocks = 0) {
  // The zero first track is what marks the row as art. The type and block count may look like
  // those of a real file.
  return FileEntry{type, 0, 0, name, blocks};
}

// Rows lie end to end, 16 bytes each with no separator. The row must exist in full, as the copy is
// not checked.
std::array<std::uint8_t, 16> row_name(const std::vector<std::uint8_t>& art, int row) {
  std::array<std::uint8_t, 16> name{};
  std::copy_n(art.begin() + 16 * row, 16, name.begin());
  return name;
}

// The entry the writer should produce, whole, so that a comparison also catches bytes left over
// from an older entry. Bytes 0 and 1 are zero here, but in slot 0 of a sector they hold the chain
// link; tests of slot 0 therefore compare the name or single bytes instead.
Entry new_entry(const std::vector<std::uint8_t>& art, int row, std::uint8_t type = 0x80,
                std::uint16_t blocks = 0) {
  Entry entry{};
  entry[2] = type;
  const auto name = row_name(art, row);
  std::copy(name.begin(), name.end(), entry.begin() + 5);
  // The block count is stored low byte first: 0x0102 becomes 0x02 in byte 30 and 0x01 in byte 31.
  entry[30] = static_cast<std::uint8_t>(blocks & 0xFF);
  entry[31] = static_cast<std::uint8_t>(blocks >> 8);
  return entry;
}

// Here real files are protected and earlier art rows count as free. A default Placement, used in
// other tests below, does neither.
Placement compose_placement(std::size_t first_entry = 0) {
  Placement placement;
  placement.first_entry = first_entry;
  placement.keep_files = true;
  placement.reuse_art_rows = true;
  return placement;
}

TEST(Placement, EntriesBeforeTheStartStayAsTheyAre) {
  DiskImage image = format_blank_image();
  place_file(image, 1, 0, FileEntry{.name = "LOADER"});
  place_file(image, 1, 1, FileEntry{.first_track = 19, .name = "GAME"});
  // Not const, because entry_at wants an image it could change.
  DiskImage before = image;
  const auto art = numbered_rows(2);
  write_directory_art(image, art, compose_placement(2), EntrySettings{});
  EXPECT_EQ(entry_at(image, 1, 0), entry_at(before, 1, 0));
  EXPECT_EQ(entry_at(image, 1, 1), entry_at(before, 1, 1));
  EXPECT_EQ(entry_at(image, 1, 2), new_entry(art, 0));
  EXPECT_EQ(entry_at(image, 1, 3), new_entry(art, 1));
}

TEST(Placement, AStartPastTheChainGrowsItAndLeavesTheEntriesBetweenFree) {
  DiskImage image = format_blank_image();
  const auto art = numbered_rows(1);
  // With 8 entries per sector, entry 10 is slot 2 of the second sector. That sector is 18/4, three
  // on from 18/1, and the chain must be linked to it first.
  write_directory_art(image, art, compose_placement(10), EntrySettings{});
  EXPECT_EQ(track18_sector(image, 1)[0], 18);
  EXPECT_EQ(track18_sector(image, 1)[1], 4);
  EXPECT_EQ(entry_at(image, 4, 1), Entry{});
  EXPECT_EQ(entry_at(image, 4, 2), new_entry(art, 0));
  // The skipped slots must have type 0, or they would show up in a listing.
  for (int slot = 0; slot < 8; ++slot) EXPECT_EQ(entry_at(image, 1, slot)[2], 0) << slot;
}

TEST(Placement, AFileAfterAGapIsNeverTurnedIntoANewEntry) {
  DiskImage image = format_blank_image();
  place_file(image, 1, 0, FileEntry{.name = "LOADER"});
  // Slot 1 stays free between the two files. From the first free slot on, rows become new entries,
  // so row 3 would destroy this file. Its name holds quotes, a control code and a graphics
  // character to exercise the display form, and the message counts entries from 1.
  place_file(image, 1, 2, FileEntry{.first_track = 20, .name = "PART \"2\"\x0d\xc1"});
  // The name is shown in the typed form, as it would be typed to write it.
  EXPECT_STOPS_WITH(
      write_directory_art(image, numbered_rows(3), compose_placement(), EntrySettings{}),
      Stream::Out,
      "Entry 3 holds the file \"PART \"2\"{$0d}\u2660\", which row 3 would turn into a "
      "new entry; start the art elsewhere with --start or --after-files\n");
}

TEST(Placement, WithoutKeepingFilesTheSpecifiedRuleStands) {
  DiskImage image = format_blank_image();
  place_file(image, 1, 2, FileEntry{.name = "GONE"});
  const auto art = numbered_rows(3);
  write_directory_art(image, art, Placement{}, EntrySettings{});
  // Slot 0 is free, so all three rows become new entries and the file in slot 2 is replaced whole,
  // its start track included.
  EXPECT_EQ(entry_at(image, 1, 2), new_entry(art, 2));
}

TEST(Placement, ArtRowsOfAnEarlierRunAreWrittenOverLikeFreeEntries) {
  DiskImage image = format_blank_image();
  place_file(image, 1, 0, FileEntry{.name = "LOADER"});
  // Type and block count imitate a real program; with no start track it must still be taken for
  // art.
  place_file(image, 1, 1, art_row("OLD ART", testing::kPrg, 1));
  place_file(image, 1, 2, art_row("OLD ART 2"));
  const DiskImage before = image;
  const auto art = numbered_rows(3);
  write_directory_art(image, art, compose_placement(), EntrySettings{0x81, 0});
  EXPECT_EQ(name_at(image, 1, 0), row_name(art, 0)) << "a kept file takes the row as its name";
  // The file gets a new name and keeps its type. The 0x81 asked for applies to new entries alone.
  EXPECT_EQ(entry_at(image, 1, 0)[2], 0x82);
  EXPECT_EQ(entry_at(image, 1, 1), new_entry(art, 1, 0x81));
  EXPECT_EQ(entry_at(image, 1, 2), new_entry(art, 2, 0x81));

  // The specified rule keeps a closed entry as a file.
  DiskImage kept = before;
  // The same disk under the default placement: the row in slot 1 now passes for a file, so its
  // type 0x82 and block count 1 survive.
  write_directory_art(kept, art, Placement{}, EntrySettings{});
  EXPECT_EQ(entry_at(kept, 1, 1)[2], 0x82);
  EXPECT_EQ(entry_at(kept, 1, 1)[30], 1);
}

TEST(Placement, NewEntriesShowTheTypeAndBlockCountAsked) {
  DiskImage image = format_blank_image();
  const auto art = numbered_rows(2);
  write_directory_art(image, art, compose_placement(), EntrySettings{0xC2, 0x0102});
  EXPECT_EQ(entry_at(image, 1, 1), new_entry(art, 1, 0xC2, 0x0102));
  // Slot 0 is checked by its bytes, since its first two hold the link.
  EXPECT_EQ(entry_at(image, 1, 0)[30], 0x02);
  EXPECT_EQ(entry_at(image, 1, 0)[31], 0x01);
  // The count of 258 blocks is for show: the BAM is left as it was.
  EXPECT_EQ(bam_sector_is_free(image, 17, 0), true) << "no sectors are taken";
}

TEST(Placement, ClearRestScratchesOnlyEarlierArtRowsToTheChainsEnd) {
  DiskImage image = format_blank_image();
  for (int slot = 0; slot < 8; ++slot) place_file(image, 1, slot, art_row("OLD"));
  place_file(image, 1, 5, FileEntry{.name = "REAL"});
  // No start track, yet the entry is not closed, so it is no art row and must survive the
  // clearing.
  place_file(image, 1, 6,
             FileEntry{.type = testing::kUnclosedPrg, .first_track = 0, .name = "SPLAT"});
  set_link(image, 1, 18, 4);
  place_file(image, 4, 0, art_row("OLD 2", testing::kPrg));
  // Ends the chain at 18/4, so the clearing has a second sector to visit and a place to stop.
  set_link(image, 4, 0, 0xFF);
  const DiskImage before = image;
  const auto art = numbered_rows(2);
  Placement placement = compose_placement();
  placement.clear_rest = true;
  write_directory_art(image, art, placement, EntrySettings{});

  EXPECT_EQ(entry_at(image, 1, 1), new_entry(art, 1));
  // The two new rows take slots 0 and 1. These are the old rows after them, one of them in the
  // second sector.
  for (const auto& [sector, slot] : {std::pair{1, 2}, {1, 3}, {1, 4}, {1, 7}, {4, 0}}) {
    Entry expected = entry_at(const_cast<DiskImage&>(before), sector, slot);
    // Scratching changes the type byte alone; name and block count stay in place.
    expected[2] = 0x00;
    EXPECT_EQ(entry_at(image, sector, slot), expected) << sector << "/" << slot;
  }
  EXPECT_EQ(entry_at(image, 1, 5), entry_at(const_cast<DiskImage&>(before), 1, 5));
  EXPECT_EQ(entry_at(image, 1, 6), entry_at(const_cast<DiskImage&>(before), 1, 6));
  EXPECT_EQ(track18_sector(image, 4)[0], 0) << "the chain does not grow";
}

TEST(Placement, ClearRestRefusesABrokenChainPastTheArt) {
  DiskImage image = format_blank_image();
  // 18/0 is the header sector, which a directory chain may not enter. The single row fits in 18/1,
  // so it is the clearing that meets this link.
  set_link(image, 1, 18, 0);
  Placement placement = compose_placement();
  placement.clear_rest = true;
  EXPECT_STOPS_WITH(write_directory_art(image, numbered_rows(1), placement, EntrySettings{}),
                    Stream::Out, "Directory contains invalid T/S link to 18/0\n");
}

TEST(EntryKinds, DataArtRowsAndScratchedEntries) {
  DiskImage image = format_blank_image();
  place_file(image, 1, 0, FileEntry{.name = "FILE"});
  place_file(image, 1, 1, art_row("ART"));
  place_file(image, 1, 2, FileEntry{.type = testing::kScratched, .name = "GONE"});
  place_file(image, 1, 3, FileEntry{.type = testing::kUnclosedPrg, .name = "SPLAT"});
  const auto kind = [&](int slot) {
    const auto entry = directory_entry(image, 1, static_cast<std::size_t>(slot));
    // The two answers are not opposites: a scratched entry is neither data nor art. An unclosed
    // one counts as data.
    return std::pair{entry_holds_data(entry), is_art_row(entry)};
  };
  EXPECT_EQ(kind(0), std::pair(true, false));
  EXPECT_EQ(kind(1), std::pair(false, true));
  EXPECT_EQ(kind(2), std::pair(false, false));
  EXPECT_EQ(kind(3), std::pair(true, false));
}

}  // namespace
}  // namespace namequilt
