#include "tools/options/command_line.h"

#include <gtest/gtest.h>

#include <string>

namespace namequilt {
namespace {

TEST(EditDistance, CountsInsertionsDeletionsAndReplacements) {
  const struct {
    std::string_view from;
    std::string_view to;
    std::size_t distance;
  } cases[] = {
      {"", "", 0},
      {"color", "color", 0},
      {"colour", "color", 1},
      {"after-file", "after-files", 1},
      {"dryrun", "dry-run", 1},
      {"hedaer", "header", 2},
      {"", "png", 3},
      {"kitten", "sitting", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + std::string(c.to));
    EXPECT_EQ(edit_distance(c.from, c.to), c.distance);
    EXPECT_EQ(edit_distance(c.to, c.from), c.distance);
  }
}

TEST(NearestOption, IsALongOptionWithinTwoEditsAndNearerThanTheNameIsLong) {
  CLI::App app;
  prepare_command_line(app, "tool", "");
  bool flag = false;
  app.add_flag("--after-files", flag);
  app.add_flag("--screen", flag);
  app.add_flag("--id", flag);
  const struct {
    std::string_view typed;
    std::optional<std::string> nearest;
  } cases[] = {
      {"--after-file", "--after-files"},
      {"--after-file=x", "--after-files"},
      {"--scren", "--screen"},
      {"--help-me", std::nullopt},  // three edits from --help
      {"--hlep", "--help"},
      {"--verison", "--version"},
      {"--x", std::nullopt},  // two edits from --id, but only one character typed
      {"--i", std::nullopt},  // one edit, but the whole name
      {"--ix", "--id"},
      {"-scren", std::nullopt},  // not a long option
      {"--", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed));
    EXPECT_EQ(nearest_option(app, c.typed), c.nearest);
  }
}

}  // namespace
}  // namespace namequilt
