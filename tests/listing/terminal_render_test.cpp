/*
 * Checks the terminal text made from a screen, both plain and with SGR colour sequences, and the
 * UTF-8 encoding of single code points. The screens are built from short lists of cells, and the
 * whole output string is compared, so an extra escape sequence or a missing newline fails a test.
 * Nothing is shared between tests but constant strings.
 */
#include "listing/terminal_render.h"

#include <gtest/gtest.h>

#include <string>

#include "c64/charset.h"

namespace namequilt::list {
namespace {

// The SGR sequence of a cell in the usual light blue on the C64's blue.
const std::string kLightBlueOnBlue = "\x1b[0;38;2;108;94;181;48;2;53;40;121m";
const std::string kLightBlueOnBlueReversed = "\x1b[0;38;2;108;94;181;48;2;53;40;121;7m";
const std::string kRedOnBlue = "\x1b[0;38;2;104;55;43;48;2;53;40;121m";
const std::string kReset = "\x1b[0m";

// Screen codes for letters: 1 is A.
Screen screen_with(std::initializer_list<std::initializer_list<ScreenCell>> rows) {
  Screen screen;
  for (const auto& cells : rows) {
    ScreenRow row{};
    std::size_t i = 0;
    // Cells not listed keep their defaults, which the tests expect to show as blanks. A list must
    // not be longer than a row.
    for (const ScreenCell& cell : cells) row[i++] = cell;
    screen.rows.push_back(row);
  }
  return screen;
}

TEST(Utf8, EncodesEachLength) {
  const struct {
    char32_t code_point;
    std::string bytes;
  } cases[] = {
      {U'A', "A"},
      {0xA0, "\xC2\xA0"},
      {0x3C0, "\xCF\x80"},
      {0x2665, "\xE2\x99\xA5"},
      {0x1FB78, "\xF0\x9F\xAD\xB8"},
  };
  for (const auto& c : cases) {
    std::string out;
    append_utf8(out, c.code_point);
    EXPECT_EQ(out, c.bytes) << std::hex << unsigned{c.code_point};
  }
}

TEST(TerminalRender, PlainTrimsTrailingBlanksButKeepsReverseBlanks) {
  const Screen screen = screen_with({
      {{1}, {0x20}, {2}},
      {},
      {{3}, {0x20, true}},
  });
  EXPECT_EQ(render_terminal(screen, TerminalStyle::Plain), "A B\n\nC \n");
}

TEST(TerminalRender, PlainUsesTheScreensCharacterSet) {
  // The same two codes are rendered twice, as only the screen's set decides their characters.
  Screen screen = screen_with({{{0x01}, {0x41}}});
  EXPECT_EQ(render_terminal(screen, TerminalStyle::Plain), "A\xE2\x99\xA0\n");  // A, spade
  screen.character_set = CharacterSet::LowerUpper;
  EXPECT_EQ(render_terminal(screen, TerminalStyle::Plain), "aA\n");
}

TEST(TerminalRender, SgrShowsFullRowsWithColourAndReverse) {
  // A sequence is written only where the look changes, so A and B share one. The 36 blanks after D
  // fill the row to 40 and need light blue again; the reset comes before the newline.
  const Screen screen = screen_with({{{1}, {2}, {3, true}, {4, false, Colour::Red}}});
  const std::string expected = kLightBlueOnBlue + "AB" + kLightBlueOnBlueReversed + "C" +
                               kRedOnBlue + "D" + kLightBlueOnBlue + std::string(36, ' ') + kReset +
                               "\n";
  EXPECT_EQ(render_terminal(screen, TerminalStyle::Sgr), expected);
}

TEST(TerminalRender, NoRowsNoText) {
  EXPECT_EQ(render_terminal(Screen{}, TerminalStyle::Plain), "");
  EXPECT_EQ(render_terminal(Screen{}, TerminalStyle::Sgr), "");
}

}  // namespace
}  // namespace namequilt::list
