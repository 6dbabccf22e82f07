/*
 * Checks how the list tool turns its arguments into settings, how it words refusals, and when its
 * output is styled. Most tests are tables run through one loop, with a trace that names the
 * failing row. Parsing has three outcomes here: settings for a run, a message that ends the run
 * with help or version text, or a thrown Failure carrying stream, status and text. The styling and
 * escaping tests call their functions directly, without a command line.
 */
#include "tools/list/list_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "failure_matchers.h"

namespace namequilt::list {
namespace {

// Lets a test pass a braced list of arguments, without the program's name.
ListSettings scanned(std::vector<std::string_view> args) {
  return scan_list_command_line(args);
}

TEST(ListCommandLine, ColorTakesAutoAlwaysNeverAndPlainIsNever) {
  const struct {
    std::vector<std::string_view> args;
    // Stays empty when neither --color nor --plain is given, which styled_output treats
    // differently from a given Auto.
    std::optional<ColorWhen> color;
  } cases[] = {
      {{"disk.d64"}, std::nullopt},
      {{"--color", "disk.d64"}, ColorWhen::Always},
      {{"--color=always", "disk.d64"}, ColorWhen::Always},
      {{"--color=never", "disk.d64"}, ColorWhen::Never},
      {{"--color=auto", "disk.d64"}, ColorWhen::Auto},
      {{"--plain", "disk.d64"}, ColorWhen::Never},
      // The last one given counts.
      {{"--plain", "--color=always", "disk.d64"}, ColorWhen::Always},
      {{"--color", "--plain", "disk.d64"}, ColorWhen::Never},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const ListSettings settings = scanned(c.args);
    EXPECT_EQ(settings.color, c.color);
    // Also shows that a bare --color doesn't swallow the next argument: disk.d64 remains the disk.
    EXPECT_EQ(settings.disk_path, "disk.d64");
  }
}

TEST(ListCommandLine, ScreenChoosesTheMachinesView) {
  const struct {
    std::vector<std::string_view> args;
    ListingView view;
  } cases[] = {
      {{"disk.d64"}, ListingView::WholeListing},
      {{"--screen", "disk.d64"}, ListingView::MachineScreen},
      {{"disk.d64", "--png", "out.png", "--screen"}, ListingView::MachineScreen},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const ListSettings settings = scanned(c.args);
    EXPECT_EQ(settings.job.view, c.view);
    EXPECT_EQ(settings.disk_path, "disk.d64");
  }
  // Repeating the flag is accepted and changes nothing.
  EXPECT_EQ(scanned({"--screen", "--screen", "d"}).job.view, ListingView::MachineScreen);
}

TEST(ListCommandLine, PngAndGifTakeTheirFilesAndGoTogether) {
  // A file name that starts with dashes is given after an equals sign.
  const ListSettings settings =
      scanned({"--gif=--png", "disk.d64", "--png", "out.png", "--screen"});
  // The equals sign makes --png the value of --gif, while the separate --png later still takes
  // out.png as its own file.
  EXPECT_EQ(settings.gif_path, "--png");
  EXPECT_EQ(settings.png_path, "out.png");
  EXPECT_EQ(settings.disk_path, "disk.d64");
  EXPECT_EQ(scanned({"disk.d64"}).gif_path, std::nullopt);
}

// Arguments are echoed with bytes outside printable ASCII as \xNN, so a typed escape sequence
// can't act on the terminal. The backslash is escaped too, as \x5c, which keeps it distinct from
// the escapes: the bytes C3 A9 5C become \xc3\xa9\x5c.
TEST(ListCommandLine, RefusalsAreCommandLineErrorsWithArgumentsEscaped) {
  const struct {
    std::vector<std::string_view> args;
    // Only the first line; the loop appends the hint to --help that every refusal ends with.
    std::string message;
  } cases[] = {
      {{"--color=sometimes", "d"}, "--color: sometimes not in {auto,always,never}"},
      {{"--color=", "d"}, "--color= needs a value after it"},
      {{"--art=", "d"}, "--art= needs a value after it"},
      {{"--\x1b[31m", "d"}, "unknown option --\\x1b[31m"},
      {{"--\xC3\xA9\\", "d"}, "unknown option --\\xc3\\xa9\\x5c"},
      {{"-\x7F", "d"}, "unknown option -\\x7f"},
      {{"d", "e"}, "expected: namequilt-list [options] disk"},
      {{}, "expected: namequilt-list [options] disk"},
      {{"--lower"}, "expected: namequilt-list [options] disk"},
      {{"--screen"}, "expected: namequilt-list [options] disk"},
      {{"d", "--png"}, "--png: 1 required FILE missing"},
      {{"d", "--gif"}, "--gif: 1 required FILE missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // The settings are dropped, as only the Failure thrown by the scan matters.
    const Failure failure = testing::failure_of([&] { scanned(c.args); });
    EXPECT_EQ(failure.stream, Stream::Err);
    EXPECT_EQ(failure.status, kCommandLineStatus);
    EXPECT_EQ(failure.text, c.message + "\nTry 'namequilt-list --help' for more information.\n");
  }
}

TEST(ListCommandLine, HelpAndVersionEndTheRunWithTheirText) {
  EXPECT_EQ(scanned({"--help"}).message, list_usage_text());
  // Help is answered even after a disk has been named, and the next case shows that it needs no
  // disk.
  EXPECT_EQ(scanned({"d", "-h"}).message, list_usage_text());
  EXPECT_EQ(scanned({"-?"}).message, list_usage_text());
  // Only the start is compared, so a new version number doesn't break the test.
  EXPECT_TRUE(scanned({"--version"}).message->starts_with("namequilt-list "));
  // No message means that the run goes on to list the disk.
  EXPECT_FALSE(scanned({"d"}).message.has_value());
}

TEST(StyledOutput, ColorOptionThenNoColorThenATerminalThatIsNotDumb) {
  const struct {
    // No option and a given Auto part ways only over NO_COLOR: with it set to 1 on an xterm
    // terminal, the first gives plain output and the second styled. Auto still gives way to a dumb
    // TERM.
    std::optional<ColorWhen> color;
    const char* no_color;
    const char* term;
    bool terminal;
    bool styled;
  } cases[] = {
      {std::nullopt, nullptr, "xterm", true, true},
      {std::nullopt, nullptr, nullptr, true, true},
      {std::nullopt, nullptr, "xterm", false, false},
      {std::nullopt, nullptr, "dumb", true, false},
      {std::nullopt, "1", "xterm", true, false},
      {std::nullopt, "", "xterm", true, true},  // NO_COLOR set but empty
      {ColorWhen::Auto, "1", "xterm", true, true},
      {ColorWhen::Auto, nullptr, "dumb", true, false},
      {ColorWhen::Always, "1", "dumb", false, true},
      {ColorWhen::Never, nullptr, "xterm", true, false},
  };
  for (const auto& c : cases) {
    // Missing values are printed as -1 or (unset), which keeps an unset NO_COLOR apart from an
    // empty one in the trace.
    SCOPED_TRACE(::testing::Message()
                 << "color " << (c.color ? static_cast<int>(*c.color) : -1) << " NO_COLOR "
                 << (c.no_color ? c.no_color : "(unset)") << " TERM "
                 << (c.term ? c.term : "(unset)") << " terminal " << c.terminal);
    EXPECT_EQ(styled_output(c.color, c.no_color, c.term, c.terminal), c.styled);
  }
}

TEST(PrintableArgument, EscapesEverythingButPrintableAscii) {
  EXPECT_EQ(printable_text("--png", Shown::Ascii), "--png");
  // The length 5 is given because the text holds a zero byte; without it the view would end after
  // the first letter.
  EXPECT_EQ(printable_text(std::string_view("a\0b\n\t", 5), Shown::Ascii), "a\\x00b\\x0a\\x09");
}

}  // namespace
}  // namespace namequilt::list
