/*
 * Tests how the directory's chain of sectors is walked, checked and extended. Each test writes
 * links into a blank image, whose directory is 18/1 alone, and compares the sectors visited with
 * an expected list. A walk reports a broken link beside the sectors it had already reached, while
 * the plain chain function stops with a message instead. Two rules are covered: one confines the
 * chain to track 18, the other follows it across tracks as the drive does. The growth tests check
 * the order in which sectors are tried and that a new one is linked and allocated.
 */
#include "disk/directory_chain.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "case_names.h"
#include "disk/directory_growth.h"
#include "disk_builder.h"
#include "failure_matchers.h"

namespace namequilt {
namespace {

std::vector<TrackSector> on_track18(const std::vector<int>& sectors) {
  std::vector<TrackSector> where;
  for (const int s : sectors) where.push_back({18, s});
  return where;
}

using testing::format_blank_image;
using testing::mark_used;
using testing::set_link;

// Builds the expected text from the link's target, not from the sector that holds the link. The
// newline is part of what is compared.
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
  // The result is in link order, not sorted: 18/4 comes before 18/2.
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
  // The first link is good, so the fault is met only in the second sector, 18/4. That lets one
  // case link 18/4 to itself and another link back to 18/1.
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

// As the drive walks it, the chain follows a link to any sector of tracks 1
// to 35 but sector 0, which ends it, and stops at one it cannot read or at a
// loop, wherever the loop closes.
TEST(DirectoryChainWalk, AsTheDriveFollowsLinksOffTheTrackAndStopsWhereTheDriveWould) {
  // Reaching sector 0 ends the chain before that sector is read: in the third case 19/0 links on
  // to 19/1, yet only 18/1 is listed. The track is checked first, so 36/0 is a bad link and not an
  // end. In the faults with a limit, the last number is the highest value allowed: 35 for the
  // track, or the track's last sector, such as 18 on track 19 and 20 on track 17.
  const struct {
    std::vector<std::array<int, 4>> links;  // track, sector, link track, link sector
    std::vector<TrackSector> sectors;
    std::optional<BadChainLink> bad_link;
  } cases[] = {
      {{{18, 1, 19, 0}, {19, 0, 0, 0xFF}}, {{18, 1}}, std::nullopt},
      {{{18, 1, 19, 1}, {19, 1, 19, 0}}, {{18, 1}, {19, 1}}, std::nullopt},
      {{{18, 1, 19, 0}, {19, 0, 19, 1}}, {{18, 1}}, std::nullopt},
      {{{18, 1, 1, 0}}, {{18, 1}}, std::nullopt},
      {{{18, 1, 35, 0}}, {{18, 1}}, std::nullopt},
      {{{18, 1, 19, 18}, {19, 18, 17, 20}, {17, 20, 17, 0}},
       {{18, 1}, {19, 18}, {17, 20}},
       std::nullopt},
      {{{18, 1, 1, 20}, {1, 20, 35, 16}, {35, 16, 0, 0}},
       {{18, 1}, {1, 20}, {35, 16}},
       std::nullopt},
      {{{18, 1, 36, 0}},
       {{18, 1}},
       BadChainLink{{18, 1}, 36, 0, ChainFault::TrackPastDrive, 0, 0, 35}},
      {{{18, 1, 19, 19}},
       {{18, 1}},
       BadChainLink{{18, 1}, 19, 19, ChainFault::SectorPastTrack, 0, 0, 18}},
      {{{18, 1, 17, 21}},
       {{18, 1}},
       BadChainLink{{18, 1}, 17, 21, ChainFault::SectorPastTrack, 0, 0, 20}},
      {{{18, 1, 19, 2}, {19, 2, 18, 0}}, {{18, 1}, {19, 2}}, std::nullopt},
      {{{18, 1, 19, 2}, {19, 2, 18, 1}}, {{18, 1}, {19, 2}}, BadChainLink{{19, 2}, 18, 1}},
      {{{18, 1, 19, 2}, {19, 2, 20, 3}, {20, 3, 19, 2}},
       {{18, 1}, {19, 2}, {20, 3}},
       BadChainLink{{20, 3}, 19, 2}},
  };
  for (const auto& c : cases) {
    DiskImage image = format_blank_image();
    for (const auto& link : c.links) {
      // Links are written straight into bytes 0 and 1 of each sector, since these chains leave
      // track 18.
      const Sector sector = sector_at(image, {link[0], link[1]});
      sector[0] = static_cast<std::uint8_t>(link[2]);
      sector[1] = static_cast<std::uint8_t>(link[3]);
    }
    // A bad link does not discard the walk: the sectors before it are still returned, and the link
    // names the sector it was found in.
    const DirectoryChain chain = walk_directory_chain(image, ChainRule::Drive);
    EXPECT_EQ(chain.sectors, c.sectors);
    EXPECT_EQ(chain.bad_link, c.bad_link);
  }
}

TEST(GrowthOrder, TakesEverySectorOnceInterleaveOnAndOneFurtherWhereTaken) {
  // Each step adds the interleave and wraps at the track's sector count: after 16 comes 19 - 19 =
  // 0, and after 18 comes 21 - 19 = 2.
  EXPECT_EQ(growth_order(19, 3, 1),
            (std::vector<int>{1, 4, 7, 10, 13, 16, 0, 3, 6, 9, 12, 15, 18, 2, 5, 8, 11, 14, 17}));
  // With 21 sectors a step of 3 returns to its start: 19 + 3 wraps to 1, which is taken, so the
  // order goes on at 2. Sector 0 is in the list as well, here as the last one.
  EXPECT_EQ(growth_order(21, 3, 1), (std::vector<int>{1,  4,  7,  10, 13, 16, 19, 2,  5,  8, 11,
                                                      14, 17, 20, 3,  6,  9,  12, 15, 18, 0}));
  EXPECT_EQ(growth_order(40, 1, 3).front(), 3);
  EXPECT_EQ(growth_order(40, 1, 3).back(), 2);
  EXPECT_EQ(growth_order(40, 1, 3).size(), 40u);
}

TEST(DirectoryChain, GrowsByInterleaveThreePassingUsedSectors) {
  DiskImage image = format_blank_image();
  // From 18/1 the first choice is 1 + 3 = 4. With that in use the next step gives 7, not the
  // nearest free sector, 5.
  mark_used(image, 4);
  ChainWalk walk = start_chain_walk(image);
  grow_chain(image, walk);
  // Growing moves the walk on to the new sector, links it behind 18/1 and marks it used in the
  // BAM. The three checks cover one of these each.
  EXPECT_EQ(walk.current, (TrackSector{18, 7}));
  EXPECT_EQ(directory_chain(image), (std::vector<int>{1, 7}));
  EXPECT_FALSE(bam_sector_is_free(image, 18, 7));
}

TEST(DirectoryChain, DirectoryEntryIsTheSlotsThirtyTwoBytes) {
  DiskImage image = format_blank_image();
  // Writing through the returned entry changes the image itself: byte 5 of slot 2 is byte 2 * 32 +
  // 5 = 69 of the sector.
  directory_entry(image, 1, 2)[5] = 0x41;
  EXPECT_EQ(track18_sector(image, 1)[2 * 32 + 5], 0x41);
}

TEST(DirectoryChainWalk, FollowsLinksUntilTrackZero) {
  DiskImage image = format_blank_image();
  set_link(image, 1, 18, 4);
  // 18/18 is the track's last sector and still a valid target; only the link to track 0 ends this
  // chain.
  set_link(image, 4, 18, 18);
  set_link(image, 18, 0, 0xFF);
  const DirectoryChain chain = walk_directory_chain(image);
  EXPECT_EQ(chain.sectors, on_track18({1, 4, 18}));
  EXPECT_FALSE(chain.bad_link);
}

// Under this rule a link to sector 0 is not an end but a fault: 19/0 and 18/0 are both reported
// here, while the drive's rule ends the chain there without one.
TEST(DirectoryChainWalk, OnItsTrackStopsAtTheFirstLinkOffTheTrackToTheBamOrBackIntoTheChain) {
  const struct {
    std::vector<std::array<int, 3>> links;  // sector, link track, link sector
    std::vector<int> sectors;
    BadChainLink bad_link;
    std::string message;
  } cases[] = {
      {{{1, 19, 0}}, {1}, {{18, 1}, 19, 0}, "Directory contains invalid T/S link to 19/0\n"},
      {{{1, 17, 3}}, {1}, {{18, 1}, 17, 3}, "Directory contains invalid T/S link to 17/3\n"},
      {{{1, 18, 19}}, {1}, {{18, 1}, 18, 19}, "Directory contains invalid T/S link to 18/19\n"},
      {{{1, 18, 255}}, {1}, {{18, 1}, 18, 255}, "Directory contains invalid T/S link to 18/255\n"},
      {{{1, 18, 0}}, {1}, {{18, 1}, 18, 0}, "Directory contains invalid T/S link to 18/0\n"},
      {{{1, 18, 1}}, {1}, {{18, 1}, 18, 1}, "Directory contains invalid T/S link to 18/1\n"},
      {{{1, 18, 4}, {4, 18, 7}, {7, 18, 4}},
       {1, 4, 7},
       {{18, 7}, 18, 4},
       "Directory contains invalid T/S link to 18/4\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    DiskImage image = format_blank_image();
    for (const auto& link : c.links) {
      set_link(image, link[0], static_cast<std::uint8_t>(link[1]),
               static_cast<std::uint8_t>(link[2]));
    }
    const DirectoryChain chain = walk_directory_chain(image, ChainRule::DirectoryTrack);
    EXPECT_EQ(chain.sectors, on_track18(c.sectors));
    // Has to stop the test when no bad link was found, because the next lines read the optional's
    // value.
    ASSERT_TRUE(chain.bad_link);
    EXPECT_EQ(*chain.bad_link, c.bad_link);
    EXPECT_EQ(bad_chain_link_message(*chain.bad_link), c.message);
  }
}

}  // namespace
}  // namespace namequilt
