/*
 * Pins down how option names are compared, suggested and picked out. The edit distance is checked
 * by itself, and the nearest-option lookup against names registered on a CLI11 app. The
 * wanted-options tests work on raw arguments with no app; only the last test parses one, since it
 * asks for a count.
 */
#include "tools/options/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace namequilt {
namespace {

// Swapping two neighbouring letters costs two edits, as in hedaer to header.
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

// The length limit counts characters after the dashes: --ix is one edit from --id and two long, so
// 1 < 2 matches, while --i gives 1 < 1 and does not.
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

// The vector is gone once the call is over, but its views point at string literals, so any the
// result keeps stay valid.
OptionsWanted wanted_for(std::vector<std::string_view> args) {
  return options_wanted(args);
}

TEST(OptionsWanted, NamesTheLongOptionsGivenUpToTheEndOfOptions) {
  // The name is cut at "=", and "art" is skipped as a path. Reading stops at "--", otherwise the
  // "-h" after it would set all.
  const OptionsWanted wanted =
      wanted_for({"--format=typed", "art", "--blank=40", "--dry-run", "--", "--lower", "-h"});
  EXPECT_FALSE(wanted.all);
  EXPECT_EQ(wanted.named, (std::vector<std::string_view>{"--format", "--blank", "--dry-run"}));
  EXPECT_TRUE(wanted("--format"));
  EXPECT_TRUE(wanted("--blank{35}"));  // CLI11's default value is not part of the name
  EXPECT_FALSE(wanted("--lower"));     // a path after "--"
  EXPECT_FALSE(wanted("--dry"));
  EXPECT_FALSE(wanted("-h,-?,--help"));
  EXPECT_TRUE(wanted_for({"--help"})("--lower"));
}

TEST(OptionsWanted, HelpAndShortOptionsWantTheWholeTable) {
  // The first element spells out its type because the list's type is deduced from it; bare braces
  // give nothing to deduce from.
  for (const std::vector<std::string_view>& args :
       {std::vector<std::string_view>{"disk.d64", "--help"},
        {"-h"},
        {"-?", "disk.d64"},
        {"--png", "x.png", "-x"},
        {"-disk.d64"}}) {
    const OptionsWanted wanted = wanted_for(args);
    EXPECT_TRUE(wanted.all) << args.front();
    EXPECT_TRUE(wanted("--screen")) << args.front();
  }
  // A lone dash is a path, not an option.
  EXPECT_FALSE(wanted_for({"-"}).all);
}

TEST(OptionsWanted, MatchesAnyOfAnOptionsNames) {
  const OptionsWanted wanted = wanted_for({"--png", "out.png", "--color"});
  EXPECT_TRUE(wanted("-p,--png"));
  EXPECT_TRUE(wanted("--colour,--color{always}"));
  EXPECT_FALSE(wanted("-c,--colour"));
}

TEST(GivenCount, CountsAnOptionGivenAndIsZeroForOneNotInTheTable) {
  CLI::App app;
  bool lower = false;
  app.add_flag("--lower", lower);
  app.allow_extras(true);
  app.parse(std::vector<std::string>{"--lower"});
  EXPECT_EQ(given_count(app, "--lower"), 1u);
  // CLI11's own count throws for an unregistered name, so the zero here has to come from
  // given_count.
  EXPECT_EQ(given_count(app, "--screen"), 0u);
}

}  // namespace
}  // namespace namequilt
