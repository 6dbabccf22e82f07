/*
 * Checks the decisions around writing a directory: whether output is coloured, where new rows can
 * start, which art rows come before the first program, and the exact wording of refusals and
 * notices. The directory tests build a blank image in memory, place entries by sector and slot,
 * and change the same image between expectations, so their steps depend on their order. The
 * refusal and notice tests need no image: they pass plain figures or sector lists and compare the
 * whole text.
 */
#include "tools/compose/compose_run.h"

#include <gtest/gtest.h>

#include <vector>

#include "disk/directory_entries.h"
#include "disk/directory_writer.h"
#include "disk_builder.h"

namespace namequilt {
namespace {

using testing::FileEntry;
using testing::format_blank_image;
using testing::place_file;
using testing::set_link;

// `given` records that the option was on the command line, which Auto alone can't show: only a
// given Auto outranks NO_COLOR.
ComposeSettings colour(ColorWhen when, bool given) {
  ComposeSettings settings;
  settings.color = when;
  settings.color_given = given;
  return settings;
}

TEST(ComposeColours, AutoMeansATerminalThatIsNotDumbAndNoColorTurnsThemOff) {
  const ComposeSettings automatic = colour(ColorWhen::Auto, false);
  EXPECT_TRUE(colours_wanted(automatic, true, "xterm-256color", nullptr));
  EXPECT_FALSE(colours_wanted(automatic, false, "xterm", nullptr)) << "not a terminal";
  EXPECT_FALSE(colours_wanted(automatic, true, "dumb", nullptr));
  EXPECT_TRUE(colours_wanted(automatic, true, nullptr, nullptr)) << "no TERM is no dumb terminal";
  EXPECT_FALSE(colours_wanted(automatic, true, "xterm", "1"));
  // An empty NO_COLOR counts as unset, so only a value with characters turns colours off.
  EXPECT_TRUE(colours_wanted(automatic, true, "xterm", "")) << "NO_COLOR empty";
}

TEST(ComposeColours, AGivenColorOptionWinsOverNoColor) {
  EXPECT_TRUE(colours_wanted(colour(ColorWhen::Auto, true), true, "xterm", "1"));
  // Always has to beat all three objections at once: no terminal, a dumb TERM and NO_COLOR.
  EXPECT_TRUE(colours_wanted(colour(ColorWhen::Always, true), false, "dumb", "1"));
  EXPECT_FALSE(colours_wanted(colour(ColorWhen::Never, true), true, "xterm", nullptr));
}

TEST(ComposeDirectory, FirstEntryAfterFilesAlongTheWholeChain) {
  DiskImage image = format_blank_image();
  EXPECT_EQ(first_slot_after_files(read_directory_slots(image), *image.format), 0u);
  place_file(image, 1, 0, FileEntry{.name = "LOADER"});
  place_file(image, 1, 1, FileEntry{.type = testing::kDel, .first_track = 0, .name = "ART"});
  EXPECT_EQ(first_slot_after_files(read_directory_slots(image), *image.format), 1u)
      << "an art row holds no data";
  // Sector 1 now links to 18/4, so slots there count on from the 8 of sector 1.
  set_link(image, 1, 18, 4);
  place_file(image, 4, 2, FileEntry{.name = "LATE"});
  // Track 0 in the link ends the chain at this sector.
  set_link(image, 4, 0, 0xFF);
  // 8 slots in sector 1, then slot 2 of sector 4 is index 10, so the first slot after it is 11.
  // The empty slots between don't matter; the last file does.
  EXPECT_EQ(first_slot_after_files(read_directory_slots(image), *image.format), 11u);
}

TEST(ComposeDirectory, PrgArtRowsBeforeTheFirstRealProgram) {
  DiskImage image = format_blank_image();
  const FileEntry prg_art{.type = testing::kPrg, .first_track = 0, .name = "ART", .blocks = 1};
  place_file(image, 1, 0, FileEntry{.type = testing::kDel, .first_track = 0, .name = "DEL ART"});
  place_file(image, 1, 1, prg_art);
  place_file(image, 1, 2, FileEntry{.name = "GAME"});
  place_file(image, 1, 3, prg_art);
  // Positions count from 1 over all entries: the DEL row is 1 and is not reported, the PRG art in
  // slot 1 is 2. The PRG art after GAME is left out because a real program already precedes it.
  EXPECT_EQ(art_programs_before_first_program(image), std::vector<std::size_t>{2});
  // Overwriting slot 0 puts a real program ahead of both art rows, which empties the result.
  place_file(image, 1, 0, FileEntry{.name = "LOADER"});
  EXPECT_TRUE(art_programs_before_first_program(image).empty());
}

struct RefusalCase {
  const char* what;
  // Filled by position: slots that fit now, sectors reclaimable, rows those add (8 a sector), used
  // sectors that hold bytes, slots gained by extending, free sectors that aren't empty, and the
  // off-track tracks searched.
  DirectoryRoom room;
  std::size_t rows;
  // Slots before this one are taken, so it comes off the room: 32 with a start of 20 leaves 12,
  // and 16 with a start of 20 gives 0, not a negative count.
  std::size_t first_entry;
  // When set, the reclaimable rows count as fitting (32 + 104 = 136); otherwise they are only
  // offered as an addition.
  bool reclaim;
  std::string text;
  // Last and defaulted, so cases without --extend can leave it out.
  bool extend = false;
};

TEST(ComposeDirectory, RefusalsSayWhatFitsAndWhatReclaimingWouldAdd) {
  const RefusalCase cases[] = {
      {"an editor's disk",
       {32, 14, 112, 0},
       60,
       0,
       false,
       "Not enough room on track 18 for 60 rows: 32 fit; --reclaim would make room for 112 more "
       "(14 sectors marked used hold nothing)\n"},
      {"after the files",
       {32, 1, 8, 0},
       30,
       20,
       false,
       "Not enough room on track 18 for 30 rows: 12 fit; --reclaim would make room for 8 more "
       "(1 sector marked used holds nothing)\n"},
      {"nothing to reclaim",
       {144, 0, 0, 0},
       1,
       143,
       false,
       "Not enough room on track 18 for 1 row: 1 fits\n"},
      {"a start past the room",
       {16, 0, 0, 2},
       3,
       20,
       false,
       "Not enough room on track 18 for 3 rows: 0 fit; 2 sectors marked used that no file "
       "reaches hold bytes, and are never taken\n"},
      {"reclaiming is not enough",
       {32, 13, 104, 1},
       200,
       0,
       true,
       "Not enough room on track 18 for 200 rows: 136 fit with --reclaim (13 sectors marked used "
       "hold nothing, all taken); 1 sector marked used that no file reaches holds bytes, and is "
       "never taken\n"},
      {"reclaiming finds nothing",
       {40, 0, 0, 0},
       41,
       0,
       true,
       "Not enough room on track 18 for 41 rows: 40 fit with --reclaim\n"},
      // Each option's figure stands on its own: what fits with the one given,
      // what the other would add.
      {"extending is not enough",
       {0, 13, 104, 0, 16},
       200,
       2,
       false,
       "Not enough room on track 18 for 200 rows: 14 fit with --extend; --reclaim would make "
       "room for 104 more (13 sectors marked used hold nothing)\n",
       true},
      {"extending finds no free sector",
       {144, 0, 0, 0, 0, 0, {17, 19, 16, 20, 1, 2, 3}},
       150,
       0,
       true,
       "Not enough room on track 18 for 150 rows: 144 fit with --reclaim and --extend; --extend "
       "found no sector off track 18: none on tracks 1-3, 16-17 and 19-20 is free\n",
       true},
      {"extending finds no empty sector",
       {144, 0, 0, 0, 0, 12, {39, 41}},
       150,
       0,
       false,
       "Not enough room on track 18 for 150 rows: 144 fit with --extend; --extend found no "
       "sector off track 18: no free sector on tracks 39 and 41 is empty (all zeros or the "
       "format's fill) and unused by any file\n",
       true},
      {"extending finds nothing on its one track",
       {144, 0, 0, 0, 0, 0, {17}},
       150,
       0,
       false,
       "Not enough room on track 18 for 150 rows: 144 fit with --extend; --extend found no "
       "sector off track 18: none on track 17 is free\n",
       true},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Whole strings are compared, so singular and plural forms count too, as do track lists: 17,
    // 19, 16, 20, 1, 2, 3 must come out sorted and joined as 1-3, 16-17 and 19-20.
    EXPECT_EQ(directory_room_refusal(c.room, 18, c.rows, c.first_entry, c.reclaim, c.extend),
              c.text);
  }
}

TEST(ComposeDirectory, ReclaimedSectorsAreNamedInTheOrderTaken) {
  const std::vector<TrackSector> one{{18, 2}};
  EXPECT_EQ(reclaimed_notice(one), "reclaimed 18/2 (marked used, unused by any file)\n");
  // 13 comes before 5 on purpose: a notice that sorted its sectors would fail here.
  const std::vector<TrackSector> two{{18, 13}, {18, 5}};
  EXPECT_EQ(reclaimed_notice(two), "reclaimed 18/13, 18/5 (marked used, unused by any file)\n");
}

}  // namespace
}  // namespace namequilt
