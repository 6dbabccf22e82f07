/*
 * Holds the namequilt command line to its exact texts and to its order of reading arguments from
 * left to right. Accepted lists give run settings, while help and errors both stop the scan with a
 * message on the Out stream, which EXPECT_STOPS_WITH compares. The expected usage text is built
 * from kUsageLines, so the usage test and the scan tests share one copy of it.
 */
#include "tools/namequilt/cli.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "failure_matchers.h"

namespace namequilt {
namespace {

using Args = std::vector<std::string_view>;

const std::vector<std::string> kUsageLines = {
    "namequilt by <namequilt@example.org>",
    "usage: namequilt [options] src disk outfile",
    "",
    "Options:",
    "  -t  Source file is a text file",
    "  -b  Source file is a binary file",
    "  -s  Source file is a list of screencodes",
    "  -p  Source file is a list of petscii codes",
};

// The message as shown ends in a line feed that usage_text leaves out, so the last line gets one
// here as well.
std::string expected_usage_message() {
  std::string text;
  for (const auto& line : kUsageLines) text += line + "\n";
  return text;
}

TEST(UsageText, HasTheEightLinesWithoutAFinalLineFeed) {
  const std::string text = usage_text();
  // This has to be ASSERT and not EXPECT: back() on an empty string is undefined, so the test must
  // stop first.
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.back(), '\n');  // the message line adds it

  // getline yields the same lines with or without a final line feed, so this comparison could not
  // notice one; the check of the last character does.
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  EXPECT_EQ(lines, kUsageLines);
}

struct SettingsCase {
  Args args;
  SourceMode source_mode;
  CodeMode code_mode;
  std::string source, disk, output;
};

// --help is the one longer option. -help and --helpx come close to it but do not match, so they
// stay paths. The first row shows the defaults, Text and Screencodes.
TEST(ScanCommandLine, ReadsOptionsAnywhereAndPathsInOrder) {
  const SettingsCase cases[] = {
      {{"a", "b", "c"}, SourceMode::Text, CodeMode::Screencodes, "a", "b", "c"},
      {{"-b", "a", "b", "c"}, SourceMode::Binary, CodeMode::Screencodes, "a", "b", "c"},
      {{"src", "-p", "disk", "out"}, SourceMode::Text, CodeMode::Petscii, "src", "disk", "out"},
      {{"x", "y", "z", "-b", "-p"}, SourceMode::Binary, CodeMode::Petscii, "x", "y", "z"},
      // A later option overrides an earlier one of the same setting.
      {{"-b", "-t", "a", "b", "c"}, SourceMode::Text, CodeMode::Screencodes, "a", "b", "c"},
      {{"-p", "a", "b", "c", "-s"}, SourceMode::Text, CodeMode::Screencodes, "a", "b", "c"},
      {{"-t", "a", "-b", "b", "-s", "c", "-p"},
       SourceMode::Binary,
       CodeMode::Petscii,
       "a",
       "b",
       "c"},
      // Only arguments of exactly two characters are options.
      {{"-", "-tb", "-help"}, SourceMode::Text, CodeMode::Screencodes, "-", "-tb", "-help"},
      {{"---", "-b-", "--helpx"}, SourceMode::Text, CodeMode::Screencodes, "---", "-b-", "--helpx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const RunSettings settings = scan_command_line(c.args);
    EXPECT_EQ(settings.source_mode, c.source_mode);
    EXPECT_EQ(settings.code_mode, c.code_mode);
    EXPECT_EQ(settings.source_path, c.source);
    EXPECT_EQ(settings.disk_path, c.disk);
    EXPECT_EQ(settings.output_path, c.output);
  }
}

// A request for help wins over three good paths, and fewer than three paths lead to the same text,
// whatever valid options stand beside them.
TEST(ScanCommandLine, ShowsUsageWhenAskedOrPathsAreMissing) {
  const Args cases[] = {
      {},
      {"-?"},
      {"--help"},
      {"--help", "a", "b", "c"},
      {"a", "b", "c", "-?"},
      {"-b", "-p", "a", "b"},
      {"a"},
      {"-t"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    EXPECT_STOPS_WITH(scan_command_line(args), Stream::Out, expected_usage_message());
  }
}

struct ScanFailureCase {
  Args args;
  std::string text;
};

// Help is only noted during the scan and shown at its end, so -? followed by -x reports -x. A
// fourth path is refused on the spot: with a b c d -x the scan stops at d and does not reach -x.
TEST(ScanCommandLine, StopsAtTheFirstBadArgument) {
  const ScanFailureCase cases[] = {
      {{"a", "b", "c", "-x"}, "Unrecognized option -x\n"},
      {{"-t", "-b", "-s", "-p", "a", "b", "c", "-x"}, "Unrecognized option -x\n"},
      {{"--"}, "Unrecognized option --\n"},
      {{"-B", "a", "b", "c"}, "Unrecognized option -B\n"},
      {{"-T"}, "Unrecognized option -T\n"},
      {{"-h"}, "Unrecognized option -h\n"},
      {{"a", "b", "c", "d"}, "Too many arguments\n"},
      // Reported where they occur: before later arguments, help or missing paths.
      {{"a", "b", "c", "d", "-x"}, "Too many arguments\n"},
      {{"a", "-x", "b", "c", "d"}, "Unrecognized option -x\n"},
      {{"-x", "-?"}, "Unrecognized option -x\n"},
      {{"-?", "-x"}, "Unrecognized option -x\n"},
      {{"--help", "a", "b", "c", "d"}, "Too many arguments\n"},
      {{"a", "b", "c", "d", "--help"}, "Too many arguments\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_STOPS_WITH(scan_command_line(c.args), Stream::Out, c.text);
  }
}

}  // namespace
}  // namespace namequilt
