/*
 * Checks how the directory's chain of track 18 sectors is read, refused and extended. Each test
 * starts from a blank image and writes links or BAM bits by hand. directory_chain then either
 * returns the sectors in link order or stops at the first bad link, and grow_chain is checked by
 * walking its result again.
 */
#include "d64/directory_chain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disk_builder.h"
#include "failure_matchers.h"

namespace namequilt {
namespace {

using testing::format_blank_image;
using testing::mark_used;
using testing::set_link;

std::string invalid_link(int track, int sector) {
  return "Directory contains invalid T/S link to " + std::to_string(track) + "/" +
         std::to_string(sector) + "\n";
}

TEST(DirectoryChain, AFreshDiskHoldsSectorOneOnly) {
  DiskImage image = format_blank_image();
  EXPECT_EQ(directory_chain(image), std::vector<int>{1});
}

TEST(DirectoryChain, WalksTheLinksToTheEnd) {
  DiskImage image = format_blank_image();
  set_link(image, 1, 18, 4);
  set_link(image, 4, 18, 2);
  // Track 0 ends the chain; the second byte is then no sector number, so 0xFF is not followed.
  set_link(image, 2, 0, 0xFF);
  EXPECT_EQ(directory_chain(image), (std::vector<int>{1, 4, 2}));
}

struct BadLinkCase {
  const char* what;
  int track;
  int sector;
};

class BadChainLink : public ::testing::TestWithParam<BadLinkCase> {};

TEST_P(BadChainLink, IsRefusedWithItsTrackAndSector) {
  const BadLinkCase& bad = GetParam();
  DiskImage image = format_blank_image();
  set_link(image, 1, 18, 4);
  // The link from 1 to 4 is good, so the walk has to get past the first sector before it meets the
  // bad one. The message names the link's target, not the sector that holds it.
  set_link(image, 4, static_cast<std::uint8_t>(bad.track), static_cast<std::uint8_t>(bad.sector));
  SCOPED_TRACE(bad.what);
  EXPECT_STOPS_WITH(directory_chain(image), Stream::Out, invalid_link(bad.track, bad.sector));
}

INSTANTIATE_TEST_SUITE_P(Links, BadChainLink,
                         ::testing::Values(BadLinkCase{"another track", 19, 0},
                                           BadLinkCase{"past the track's end", 18, 19},
                                           BadLinkCase{"the BAM sector", 18, 0},
                                           BadLinkCase{"back to the first sector", 18, 1},
                                           BadLinkCase{"to itself", 18, 4}));

TEST(DirectoryChain, GrowsByInterleaveThreePassingUsedSectors) {
  DiskImage image = format_blank_image();
  // From sector 1 the first candidate is 1 + 3 = 4. With that one taken, another step of three
  // gives 7.
  mark_used(image, 4);
  ChainWalk walk;
  grow_chain(image, walk);
  EXPECT_EQ(walk.current, 7);
  EXPECT_EQ(directory_chain(image), (std::vector<int>{1, 7}));
  EXPECT_FALSE(bam_sector_is_free(image, 18, 7));
}

TEST(DirectoryChain, DirectoryEntryIsTheSlotsThirtyTwoBytes) {
  DiskImage image = format_blank_image();
  // The result refers to the image itself, so a write through it shows up in the sector at 2 * 32
  // + 5 = 69.
  directory_entry(image, 1, 2)[5] = 0x41;
  EXPECT_EQ(track18_sector(image, 1)[2 * 32 + 5], 0x41);
}

}  // namespace
}  // namespace namequilt
