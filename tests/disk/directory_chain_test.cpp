#include "disk/directory_chain.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "case_names.h"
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
  set_link(image, 2, 0, 0xFF);
  EXPECT_EQ(directory_chain(image), (std::vector<int>{1, 4, 2}));
}

struct BadLinkCase {
  const char* what;
  int track;
  int sector;
};

class RefusedChainLink : public ::testing::TestWithParam<BadLinkCase> {};

TEST_P(RefusedChainLink, IsRefusedWithItsTrackAndSector) {
  const BadLinkCase& bad = GetParam();
  DiskImage image = format_blank_image();
  set_link(image, 1, 18, 4);
  set_link(image, 4, static_cast<std::uint8_t>(bad.track), static_cast<std::uint8_t>(bad.sector));
  SCOPED_TRACE(bad.what);
  EXPECT_STOPS_WITH(directory_chain(image), Stream::Out, invalid_link(bad.track, bad.sector));
}

INSTANTIATE_TEST_SUITE_P(Links, RefusedChainLink,
                         ::testing::Values(BadLinkCase{"another track", 19, 0},
                                           BadLinkCase{"past the track's end", 18, 19},
                                           BadLinkCase{"the BAM sector", 18, 0},
                                           BadLinkCase{"back to the first sector", 18, 1},
                                           BadLinkCase{"to itself", 18, 4}),
                         namequilt::testing::NamedByWhat{});

TEST(DirectoryChain, GrowsByInterleaveThreePassingUsedSectors) {
  DiskImage image = format_blank_image();
  mark_used(image, 4);
  ChainWalk walk;
  grow_chain(image, walk);
  EXPECT_EQ(walk.current, 7);
  EXPECT_EQ(directory_chain(image), (std::vector<int>{1, 7}));
  EXPECT_FALSE(bam_sector_is_free(image, 18, 7));
}

TEST(DirectoryChain, DirectoryEntryIsTheSlotsThirtyTwoBytes) {
  DiskImage image = format_blank_image();
  directory_entry(image, 1, 2)[5] = 0x41;
  EXPECT_EQ(track18_sector(image, 1)[2 * 32 + 5], 0x41);
}

TEST(DirectoryChainWalk, FollowsLinksUntilTrackZero) {
  DiskImage image = format_blank_image();
  set_link(image, 1, 18, 4);
  set_link(image, 4, 18, 18);
  set_link(image, 18, 0, 0xFF);
  const DirectoryChain chain = walk_directory_chain(image);
  EXPECT_EQ(chain.sectors, (std::vector<int>{1, 4, 18}));
  EXPECT_FALSE(chain.bad_link);
}

TEST(DirectoryChainWalk, StopsAtTheFirstLinkOffTheTrackToTheBamOrBackIntoTheChain) {
  const struct {
    std::vector<std::array<int, 3>> links;  // sector, link track, link sector
    std::vector<int> sectors;
    BadChainLink bad_link;
    std::string message;
  } cases[] = {
      {{{1, 19, 0}}, {1}, {1, 19, 0}, "Directory contains invalid T/S link to 19/0\n"},
      {{{1, 17, 3}}, {1}, {1, 17, 3}, "Directory contains invalid T/S link to 17/3\n"},
      {{{1, 18, 19}}, {1}, {1, 18, 19}, "Directory contains invalid T/S link to 18/19\n"},
      {{{1, 18, 255}}, {1}, {1, 18, 255}, "Directory contains invalid T/S link to 18/255\n"},
      {{{1, 18, 0}}, {1}, {1, 18, 0}, "Directory contains invalid T/S link to 18/0\n"},
      {{{1, 18, 1}}, {1}, {1, 18, 1}, "Directory contains invalid T/S link to 18/1\n"},
      {{{1, 18, 4}, {4, 18, 7}, {7, 18, 4}},
       {1, 4, 7},
       {7, 18, 4},
       "Directory contains invalid T/S link to 18/4\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    DiskImage image = format_blank_image();
    for (const auto& link : c.links) {
      set_link(image, link[0], static_cast<std::uint8_t>(link[1]),
               static_cast<std::uint8_t>(link[2]));
    }
    const DirectoryChain chain = walk_directory_chain(image);
    EXPECT_EQ(chain.sectors, c.sectors);
    ASSERT_TRUE(chain.bad_link);
    EXPECT_EQ(*chain.bad_link, c.bad_link);
    EXPECT_EQ(bad_chain_link_message(*chain.bad_link), c.message);
  }
}

}  // namespace
}  // namespace namequilt
