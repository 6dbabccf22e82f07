#include "tools/compose/compose_run.h"

#include <gtest/gtest.h>

#include <vector>

#include "disk/directory_writer.h"
#include "disk_builder.h"

namespace namequilt {
namespace {

using testing::FileEntry;
using testing::format_blank_image;
using testing::place_file;
using testing::set_link;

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
  EXPECT_TRUE(colours_wanted(automatic, true, "xterm", "")) << "NO_COLOR empty";
}

TEST(ComposeColours, AGivenColorOptionWinsOverNoColor) {
  EXPECT_TRUE(colours_wanted(colour(ColorWhen::Auto, true), true, "xterm", "1"));
  EXPECT_TRUE(colours_wanted(colour(ColorWhen::Always, true), false, "dumb", "1"));
  EXPECT_FALSE(colours_wanted(colour(ColorWhen::Never, true), true, "xterm", nullptr));
}

TEST(ComposeDirectory, FirstEntryAfterFilesAlongTheWholeChain) {
  DiskImage image = format_blank_image();
  EXPECT_EQ(first_entry_after_files(image), 0u);
  place_file(image, 1, 0, FileEntry{.name = "LOADER"});
  place_file(image, 1, 1, FileEntry{.type = testing::kDel, .first_track = 0, .name = "ART"});
  EXPECT_EQ(first_entry_after_files(image), 1u) << "an art row holds no data";
  set_link(image, 1, 18, 4);
  place_file(image, 4, 2, FileEntry{.name = "LATE"});
  set_link(image, 4, 0, 0xFF);
  EXPECT_EQ(first_entry_after_files(image), 11u);
}

TEST(ComposeDirectory, PrgArtRowsBeforeTheFirstRealProgram) {
  DiskImage image = format_blank_image();
  const FileEntry prg_art{.type = testing::kPrg, .first_track = 0, .name = "ART", .blocks = 1};
  place_file(image, 1, 0, FileEntry{.type = testing::kDel, .first_track = 0, .name = "DEL ART"});
  place_file(image, 1, 1, prg_art);
  place_file(image, 1, 2, FileEntry{.name = "GAME"});
  place_file(image, 1, 3, prg_art);
  EXPECT_EQ(art_programs_before_first_program(image), std::vector<std::size_t>{2});
  place_file(image, 1, 0, FileEntry{.name = "LOADER"});
  EXPECT_TRUE(art_programs_before_first_program(image).empty());
}

}  // namespace
}  // namespace namequilt
