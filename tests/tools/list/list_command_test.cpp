#include "tools/list/list_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "failure_matchers.h"

namespace namequilt::list {
namespace {

ListSettings scanned(std::vector<std::string_view> args) {
  return scan_list_command_line(args);
}

TEST(ListCommandLine, ColorTakesAutoAlwaysNeverAndPlainIsNever) {
  const struct {
    std::vector<std::string_view> args;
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
    EXPECT_EQ(settings.view, c.view);
    EXPECT_EQ(settings.disk_path, "disk.d64");
  }
  EXPECT_EQ(scanned({"--screen", "--screen", "d"}).view, ListingView::MachineScreen);
  EXPECT_STOPS_WITH(scanned({"--screen"}), Stream::Err, list_usage_text() + "\n");
}

TEST(ListCommandLine, PngAndGifTakeTheirFilesAndGoTogether) {
  const ListSettings settings =
      scanned({"--gif", "--png", "disk.d64", "--png", "out.png", "--screen"});
  EXPECT_EQ(settings.gif_path, "--png");
  EXPECT_EQ(settings.png_path, "out.png");
  EXPECT_EQ(settings.disk_path, "disk.d64");
  EXPECT_EQ(scanned({"disk.d64"}).gif_path, std::nullopt);
}

TEST(ListCommandLine, RefusalsGoToStandardErrorWithArgumentsEscaped) {
  const struct {
    std::vector<std::string_view> args;
    std::string message;
  } cases[] = {
      {{"--color=sometimes", "d"},
       "Option --color takes auto, always or never, not \"sometimes\"\n"},
      {{"--color=", "d"}, "Option --color takes auto, always or never, not \"\"\n"},
      {{"--\x1b[31m", "d"}, "Unrecognized option --\\x1b[31m\n"},
      {{"--\xC3\xA9\\", "d"}, "Unrecognized option --\\xc3\\xa9\\x5c\n"},
      {{"-\x7F"}, "Unrecognized option -\\x7f\n"},
      {{"d", "e"}, "Too many arguments\n"},
      {{"d", "--png"}, "Option --png needs a file name\n"},
      {{"d", "--gif"}, "Option --gif needs a file name\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_STOPS_WITH(scanned(c.args), Stream::Err, c.message);
  }
  EXPECT_STOPS_WITH(scanned({}), Stream::Err, list_usage_text() + "\n");
  EXPECT_STOPS_WITH(scanned({"--lower"}), Stream::Err, list_usage_text() + "\n");
}

TEST(StyledOutput, ColorOptionThenNoColorThenATerminalThatIsNotDumb) {
  const struct {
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
    SCOPED_TRACE(::testing::Message()
                 << "color " << (c.color ? static_cast<int>(*c.color) : -1) << " NO_COLOR "
                 << (c.no_color ? c.no_color : "(unset)") << " TERM "
                 << (c.term ? c.term : "(unset)") << " terminal " << c.terminal);
    EXPECT_EQ(styled_output(c.color, c.no_color, c.term, c.terminal), c.styled);
  }
}

TEST(PrintableArgument, EscapesEverythingButPrintableAscii) {
  EXPECT_EQ(printable_text("--png", Shown::Ascii), "--png");
  EXPECT_EQ(printable_text(std::string_view("a\0b\n\t", 5), Shown::Ascii), "a\\x00b\\x0a\\x09");
}

}  // namespace
}  // namespace namequilt::list
