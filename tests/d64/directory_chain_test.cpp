#include "d64/directory_chain.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "disk_builder.h"

namespace namequilt {
namespace {

using testing::format_blank_image;
using testing::set_link;

TEST(DirectoryChain, FollowsLinksUntilTrackZero) {
  DiskImage image = format_blank_image();
  set_link(image, 1, 18, 4);
  set_link(image, 4, 18, 18);
  set_link(image, 18, 0, 0xFF);
  const DirectoryChain chain = walk_directory_chain(image);
  EXPECT_EQ(chain.sectors, (std::vector<int>{1, 4, 18}));
  EXPECT_FALSE(chain.bad_link);
}

TEST(DirectoryChain, StopsAtTheFirstLinkOffTheTrackToTheBamOrBackIntoTheChain) {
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
