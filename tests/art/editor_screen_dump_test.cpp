/*
 * Builds raw screen dumps in memory, reads them with read_screen_dump and checks the one screen
 * that comes out, or the exact text of the refusal. The helper dump writes a predictable pattern
 * of codes and colours, and expect_screen recomputes the same pattern from the cell index, so the
 * two must be changed together. The tests turn on how a dump without a header is split: the file
 * name decides whether a load address comes first, and the width, height and byte count decide the
 * rows and whether colours follow. The empty dump is also passed on to select_editor_art.
 */
#include "art/editor_screen_dump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "failure_matchers.h"

namespace namequilt {
namespace {

using Bytes = std::vector<std::uint8_t>;

// `count` screen codes 0, 1, 2, ... (mod 256), then `colours` colour bytes
// whose low four bits count down from 15 and whose high four bits are noise,
// as colour memory reads.
Bytes dump(std::size_t count, std::size_t colours = 0, Bytes before = {}) {
  // The bytes in before go in front of the codes, which is how a test adds a load address.
  Bytes bytes = std::move(before);
  for (std::size_t i = 0; i < count; ++i) bytes.push_back(static_cast<std::uint8_t>(i));
  // The first colour byte is 0xD0 | 15 = 0xDF and must read as 15, so a reader that kept the high
  // four bits would fail.
  for (std::size_t i = 0; i < colours; ++i)
    bytes.push_back(static_cast<std::uint8_t>(0xD0 | (15 - i % 16)));
  return bytes;
}

// The ASSERT checks return from this helper only, not from the test that called it. They come
// first so that the loop does not run over a screen of the wrong size.
void expect_screen(const EditorFile& file, int width, int height, bool with_colours) {
  ASSERT_EQ(file.screens.size(), 1u);
  const EditorScreen& screen = file.screens[0];
  ASSERT_EQ(screen.width, width);
  ASSERT_EQ(screen.height, height);
  ASSERT_EQ(screen.cells.size(), static_cast<std::size_t>(width * height));
  EXPECT_EQ(screen.charset, EditorCharset::Upper);
  for (std::size_t i = 0; i < screen.cells.size(); ++i) {
    EXPECT_EQ(screen.cells[i].code, i % 256) << i;
    // A dump without colours must give each cell colour 0.
    EXPECT_EQ(screen.cells[i].colour, with_colours ? 15 - i % 16 : 0) << i;
  }
}

TEST(ReadScreenDump, WithoutAWidthReadsFortyCellsARowAndSaysSo) {
  const EditorFile file = read_screen_dump(dump(1000), "title.bin", std::nullopt);
  expect_screen(file, 40, 25, false);
  ASSERT_EQ(file.notices.size(), 1u);
  EXPECT_EQ(file.notices[0],
            "title.bin: no --width given: read as 40 cells a row, 25 rows, no colours\n");
}

TEST(ReadScreenDump, AProgramFileStartsWithItsLoadAddressAndMayCarryColours) {
  // After the two address bytes, 2000 bytes remain: 1000 codes and 1000 colours. If the address
  // were kept as screen data, the second cell would read 4 instead of 1.
  const EditorFile file =
      read_screen_dump(dump(1000, 1000, {0x00, 0x04}), "TITLE.PRG", std::nullopt);
  expect_screen(file, 40, 25, true);
  ASSERT_EQ(file.notices.size(), 1u);
  EXPECT_EQ(file.notices[0],
            "TITLE.PRG: no --width given: read as 40 cells a row, 25 rows, then their colours\n");
}

TEST(ReadScreenDump, AGivenWidthTakesAsManyRowsAsTheDumpHolds) {
  // These 768 bytes would also divide into 24 rows and their colours. With no height given they
  // are read as 48 rows of codes.
  const EditorFile file = read_screen_dump(dump(16 * 48), "logo.scr", 16);
  expect_screen(file, 16, 48, false);
  EXPECT_TRUE(file.notices.empty());
  // Twice 16 x 25 bytes is a screen of 25 rows and its colours.
  expect_screen(read_screen_dump(dump(16 * 25, 16 * 25), "logo.scr", 16), 16, 25, true);
}

TEST(ReadScreenDump, AGivenHeightDecidesWhetherColoursFollow) {
  // Both dumps are 768 bytes long at width 16, so the height alone makes the difference: 24 rows
  // use half the bytes and leave the rest as colours, 48 rows use them all.
  expect_screen(read_screen_dump(dump(16 * 24, 16 * 24), "logo.bin", 16, 24), 16, 24, true);
  expect_screen(read_screen_dump(dump(16 * 48), "logo.bin", 16, 48), 16, 48, false);
}

TEST(ReadScreenDump, RefusesDumpsOfNoWholeRow) {
  struct Case {
    std::string what;
    Bytes bytes;
    std::string name;
    std::optional<int> width, height;
    std::string message;
  };
  // Dividing decides several of these: 1024 bytes are 25 rows of 40 and 24 bytes over. For the
  // largest sizes the product must be worked out in 64 bits, where even the doubled value in the
  // message still fits.
  const Case cases[] = {
      {"no load address",
       {0x00},
       "a.prg",
       std::nullopt,
       std::nullopt,
       "a.prg: holds 1 byte, too few for a .prg's load address\n"},
      {"part of a row", dump(1024), "a.bin", std::nullopt, std::nullopt,
       "a.bin: holds 1024 bytes of screen, which is no whole number of rows of 40\n"},
      {"zero width", dump(16), "a.bin", 0, std::nullopt,
       "a.bin: a screen is at least 1 cell wide, not 0\n"},
      {"zero height", dump(16), "a.bin", 16, 0, "a.bin: a screen is at least 1 row tall, not 0\n"},
      {"height that does not match", dump(100), "a.bin", 10, 20,
       "a.bin: holds 100 bytes of screen, but 10x20 takes 200 (or 400 with colours)\n"},
      // A width and height far beyond the data are checked against its size.
      {"hostile size", dump(4), "a.bin", 2147483647, 2147483647,
       "a.bin: holds 4 bytes of screen, but 2147483647x2147483647 takes 4611686014132420609 (or "
       "9223372028264841218 with colours)\n"},
      {"hostile width", dump(4), "a.bin", 2147483647, std::nullopt,
       "a.bin: holds 4 bytes of screen, which is no whole number of rows of 2147483647\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_STOPS_WITH(read_screen_dump(c.bytes, c.name, c.width, c.height), Stream::Out, c.message);
  }
}

// The export of an empty directory: no bytes, or a load address alone.
TEST(ReadScreenDump, NoBytesAreAScreenOfNoRows) {
  for (const auto& [bytes, name] : {std::pair{std::vector<std::uint8_t>{}, "a.bin"},
                                    std::pair{std::vector<std::uint8_t>{0x00, 0x04}, "a.prg"}}) {
    // The two bytes of the .prg are its load address, so both files hold no screen data. The given
    // width is kept although there are no rows.
    const EditorFile file = read_screen_dump(bytes, name, 16, std::nullopt);
    ASSERT_EQ(file.screens.size(), 1u) << name;
    EXPECT_EQ(file.screens[0].height, 0) << name;
    EXPECT_EQ(file.screens[0].width, 16) << name;
    // Selecting from a screen of no rows gives empty art instead of a refusal.
    EXPECT_TRUE(select_editor_art(file, {}).screen_codes.empty()) << name;
  }
}

TEST(HasLoadAddress, OnlyProgramFilesInAnyCase) {
  EXPECT_TRUE(has_load_address("x.prg"));
  EXPECT_TRUE(has_load_address("dir/X.Prg"));
  EXPECT_FALSE(has_load_address("x.bin"));
  // The extension needs its dot, and in the next case only the last extension counts.
  EXPECT_FALSE(has_load_address("prg"));
  EXPECT_FALSE(has_load_address("x.prg.bin"));
}

}  // namespace
}  // namespace namequilt
