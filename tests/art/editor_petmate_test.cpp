/*
 * Checks the reading of Petmate workspaces: what screens and cells come out of the JSON, and with
 * which message a broken one is refused. Small builders put together the text of frames and
 * workspaces, read turns it into an EditorFile, and some tests pass that on to select_editor_art.
 * Codes and colours that no C64 screen holds are noted while reading, and a run stops on them only
 * when a selection covers their cell.
 */
#include "art/editor_petmate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor_test_support.h"
#include "failure_matchers.h"

namespace namequilt {
namespace {

using testing::bytes_of;

// The messages expected below start with the file name given here.
EditorFile read(const std::string& json) {
  return read_petmate(bytes_of(json), "art.petmate");
}

// One framebuf of `width` x `height` cells; cell (x, y) has code
// `first_code + y * width + x` (mod 256) and colour `(x + y) % 16`.
std::string framebuf_json(int width, int height, int first_code, const std::string& extra_keys,
                          const std::string& cell_extra = "") {
  // In a frame 16 wide with first_code 65, cell (2, 1) gets code 65 + 16 + 2 = 83 and colour 3.
  // Both extra texts are pasted in right after a value, so they must be empty or begin with a
  // comma.
  std::string json = "{\"width\":" + std::to_string(width) +
                     ",\"height\":" + std::to_string(height) + extra_keys + ",\"framebuf\":[";
  for (int y = 0; y < height; ++y) {
    json += y ? ",[" : "[";
    for (int x = 0; x < width; ++x) {
      if (x) json += ",";
      json += "{\"code\":" + std::to_string((first_code + y * width + x) % 256) +
              ",\"color\":" + std::to_string((x + y) % 16) + cell_extra + "}";
    }
    json += "]";
  }
  return json + "]}";
}

// Joins finished frames into one workspace. The extra keys go between the version and the list of
// frames and must begin with a comma, like those of framebuf_json.
std::string workspace(int version, const std::vector<std::string>& framebufs,
                      const std::string& extra_keys = "") {
  std::string json = "{\"version\":" + std::to_string(version) + extra_keys + ",\"framebufs\":[";
  for (std::size_t i = 0; i < framebufs.size(); ++i) json += (i ? "," : "") + framebufs[i];
  return json + "]}";
}

// Expects the pattern that framebuf_json writes, with the cells stored row after row. The size is
// asserted before the cells are indexed; a failed ASSERT leaves only this helper, and the calling
// test goes on.
void expect_cells(const EditorScreen& screen, int width, int height, int first_code) {
  ASSERT_EQ(screen.width, width);
  ASSERT_EQ(screen.height, height);
  ASSERT_EQ(screen.cells.size(), static_cast<std::size_t>(width * height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const EditorCell& cell = screen.cells[static_cast<std::size_t>(y * width + x)];
      EXPECT_EQ(cell.code, (first_code + y * width + x) % 256) << "x " << x << ", y " << y;
      EXPECT_EQ(cell.colour, (x + y) % 16) << "x " << x << ", y " << y;
    }
  }
}

// One version of the workspace format, with the keys it may carry as text for the builders. The
// keys of version 1 name no character set, and such a frame must be read as upper.
struct VersionCase {
  int version;
  std::string workspace_keys;
  std::string framebuf_keys;  // besides width, height and framebuf
  std::string cell_keys;
  EditorCharset charset;
  std::string charset_name;
};

// What each version added, and keys the reader has no use for.
const VersionCase kVersions[] = {
    {1, "", ",\"backgroundColor\":6,\"borderColor\":14", "", EditorCharset::Upper, "upper"},
    {2, ",\"screens\":[0,1]",
     ",\"backgroundColor\":6,\"borderColor\":14,\"charset\":\"lower\",\"name\":\"logo\"", "",
     EditorCharset::Lower, "lower"},
    {3, ",\"screens\":[0,1],\"customFonts\":{}",
     ",\"charset\":\"upper\",\"borderOn\":true,\"zoom\":{\"zoomLevel\":2,\"alignment\":\"left\"}",
     "", EditorCharset::Upper, "upper"},
    {4, ",\"screens\":[0,1],\"customFonts\":{}", ",\"charset\":\"lower\",\"borderOn\":false",
     ",\"attr\":0", EditorCharset::Lower, "lower"},
};

TEST(ReadPetmate, ReadsEveryScreenOfVersionsOneToFour) {
  for (const VersionCase& c : kVersions) {
    SCOPED_TRACE(c.version);
    // Two frames of different size show that each screen keeps its own width and height. The
    // larger one has 1000 cells, so its codes run past 255 and start again at 0.
    const EditorFile file =
        read(workspace(c.version,
                       {framebuf_json(16, 3, 0x41, c.framebuf_keys, c.cell_keys),
                        framebuf_json(40, 25, 7, c.framebuf_keys, c.cell_keys)},
                       c.workspace_keys));
    EXPECT_EQ(file.file_name, "art.petmate");
    ASSERT_EQ(file.screens.size(), 2u);
    expect_cells(file.screens[0], 16, 3, 0x41);
    expect_cells(file.screens[1], 40, 25, 7);
    for (const EditorScreen& screen : file.screens) {
      EXPECT_EQ(screen.charset, c.charset);
      EXPECT_EQ(screen.charset_name, c.charset_name);
    }
    // The keys that the reader does not use are passed over without a notice.
    EXPECT_TRUE(file.notices.empty());
  }
}

TEST(ReadPetmate, TakesADirectoryArtWorkspaceOfFortyEightRowsWhole) {
  // The byte order mark in front must not count as broken JSON. The frame has 48 rows, more than
  // the 25 of a C64 screen, and must still come back as one screen.
  const EditorFile file =
      read("\xEF\xBB\xBF" + workspace(2, {framebuf_json(16, 48, 0x20, ",\"charset\":\"upper\"")}));
  ASSERT_EQ(file.screens.size(), 1u);
  expect_cells(file.screens[0], 16, 48, 0x20);
  EditorSelection plain;
  plain.reverse = ReverseCells::Plain;  // the 768 codes run through the reverse ones
  const EditorArt art = select_editor_art(file, plain);
  ASSERT_EQ(art.screen_codes.size(), 48u * 16u);
  for (std::size_t i = 0; i < art.screen_codes.size(); ++i) {
    const std::uint8_t code = static_cast<std::uint8_t>((0x20 + i) % 256);
    // Plain drops the top bit, which marks a reversed character: at i = 96 the code 0x80 becomes
    // 0x00, while 0x7F just before it stays.
    EXPECT_EQ(art.screen_codes[i], code & 0x80 ? code & 0x7F : code) << i;
  }
}

TEST(ReadPetmate, KeepsTheSetNameOfCustomAndOtherMachinesSets) {
  struct Case {
    std::string name;
    EditorCharset charset;
    std::string machine;
  };
  // The name of the set is kept as it stands in the file, known or not. The machine is filled in
  // only for the sets of other computers, and petGfx and petBiz share one.
  const Case cases[] = {
      {"custom_1", EditorCharset::Custom, ""},
      // A set this reader does not know still holds screen codes.
      {"dirart", EditorCharset::Custom, ""},
      {"c128Upper", EditorCharset::OtherMachine, "C128 80 columns"},
      {"vic20Lower", EditorCharset::OtherMachine, "VIC-20"},
      {"petGfx", EditorCharset::OtherMachine, "PET"},
      {"petBiz", EditorCharset::OtherMachine, "PET"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EditorFile file =
        read(workspace(4, {framebuf_json(2, 1, 1, ",\"charset\":\"" + c.name + "\"")}));
    ASSERT_EQ(file.screens.size(), 1u);
    EXPECT_EQ(file.screens[0].charset, c.charset);
    EXPECT_EQ(file.screens[0].charset_name, c.name);
    EXPECT_EQ(file.screens[0].machine, c.machine);
  }
}

// The reader takes the values as they come, but reads them as the whole
// object says: in any order, the last of a key given twice, and nothing of
// a key with the same name deeper down.
TEST(ReadPetmate, ReadsKeysInAnyOrderAndTheLastOfAKeyGivenTwice) {
  // Inside the cell the colour stands before the code, so this order is tested as well.
  const std::string cell = "{\"color\":1,\"code\":9}";
  // In the second case the earlier values would be refused by themselves: version 7, a frame that
  // is just a 5, and a width of 3 for one cell. The result is right only if nothing is judged
  // before the object has ended. In the third case the deeper keys carry values that would change
  // or break the frame if they were mistaken for its own.
  const struct {
    std::string what;
    std::string json;
  } cases[] = {
      {"framebufs before version, framebuf before the size", "{\"framebufs\":[{\"framebuf\":[[" +
                                                                 cell +
                                                                 "]],\"height\":1,\"width\":1}],"
                                                                 "\"version\":2}"},
      {"a key given twice",
       "{\"version\":7,\"framebufs\":[5],\"version\":2,\"framebufs\":[{\"width\":3,\"height\":1,"
       "\"framebuf\":[[{\"code\":1}]],\"width\":1,\"framebuf\":[[{\"code\":-4,\"color\":1,"
       "\"code\":9}]]}]}"},
      {"the same names deeper down",
       "{\"version\":2,\"x\":{\"version\":9,\"framebufs\":3},\"framebufs\":[{\"width\":1,"
       "\"height\":1,\"zoom\":{\"width\":5,\"framebuf\":1},\"framebuf\":[[{\"code\":9,"
       "\"color\":1,\"attr\":{\"code\":300}}]]}]}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const EditorFile file = read(c.json);
    ASSERT_EQ(file.screens.size(), 1u);
    const EditorScreen& screen = file.screens[0];
    EXPECT_EQ(screen.width, 1);
    EXPECT_EQ(screen.height, 1);
    ASSERT_EQ(screen.cells.size(), 1u);
    EXPECT_EQ(screen.cells[0].code, 9);
    EXPECT_EQ(screen.cells[0].colour, 1);
    // Neither the code -4, which a later one replaces, nor the 300 inside "attr" may be left
    // behind as a cell out of range.
    EXPECT_TRUE(screen.out_of_range.empty());
  }
}

struct BrokenCase {
  std::string what;
  std::string json;
  std::string message;
};

// Must stay above the tables that use it: they join it into their texts when the program starts,
// and objects of one source file are built in the order they are defined.
const std::string kCell = "{\"code\":1,\"color\":1}";

// The two texts with a NUL byte give their length, 38 and 14, because a string made from a plain
// literal would end at the NUL. In the messages frames, lines and columns count from 1, but rows
// and the x and y of a cell count from 0. A row that is no list counts as one of 0 cells.
const BrokenCase kBroken[] = {
    {"broken JSON", "{\"version\":2,\n \"framebufs\":[}",
     "art.petmate: broken JSON at line 2, column 15: syntax error while parsing value - "
     "unexpected '}'; expected '[', '{', or a literal\n"},
    {"empty file", "",
     "art.petmate: broken JSON at line 1, column 1: syntax error while parsing value - "
     "unexpected end of input; expected '[', '{', or a literal\n"},
    {"number beyond a double", "{\"version\":2,\"zoom\":1e999}",
     "art.petmate: broken JSON: number overflow parsing '1e999'\n"},
    {"a NUL byte and garbage after the value",
     std::string("{\"version\":2,\n\"framebufs\":[]} \0garbage", 38),
     "art.petmate: broken JSON at line 2, column 17: a NUL byte after the JSON value\n"},
    {"a NUL byte alone after the value", std::string("{\"version\":2}\0", 14),
     "art.petmate: broken JSON at line 1, column 14: a NUL byte after the JSON value\n"},
    {"not an object", "[1,2]", "art.petmate: not a Petmate workspace: no object\n"},
    {"no version", "{\"framebufs\":[]}", "art.petmate: the workspace has no \"version\"\n"},
    {"version as text", "{\"version\":\"2\"}",
     "art.petmate: the workspace: version is not a whole number\n"},
    {"newer version", "{\"version\":5,\"framebufs\":[]}",
     "art.petmate: workspace version 5 is not known (versions 1-4 are)\n"},
    {"version zero", "{\"version\":0,\"framebufs\":[]}",
     "art.petmate: workspace version 0 is not known (versions 1-4 are)\n"},
    {"no framebufs", "{\"version\":2}", "art.petmate: the workspace has no framebufs\n"},
    {"empty framebufs", "{\"version\":2,\"framebufs\":[]}",
     "art.petmate: framebufs holds no screens\n"},
    {"framebufs not a list", "{\"version\":2,\"framebufs\":{}}",
     "art.petmate: framebufs holds no screens\n"},
    {"framebuf not an object", "{\"version\":2,\"framebufs\":[3]}",
     "art.petmate: frame 1 is not an object\n"},
    {"missing framebuf",
     "{\"version\":2,\"framebufs\":[" + framebuf_json(1, 1, 0, "") +
         ",{\"width\":1,\"height\":1}]}",
     "art.petmate: frame 2 has no framebuf\n"},
    {"framebuf not a list",
     "{\"version\":2,\"framebufs\":[{\"width\":1,\"height\":1,\"framebuf\":7}]}",
     "art.petmate: frame 1: framebuf is not a list of rows\n"},
    {"no width", "{\"version\":2,\"framebufs\":[{\"height\":1,\"framebuf\":[]}]}",
     "art.petmate: frame 1 has no \"width\"\n"},
    {"zero width", "{\"version\":2,\"framebufs\":[{\"width\":0,\"height\":0,\"framebuf\":[]}]}",
     "art.petmate: frame 1: width 0 is outside 1-2147483647\n"},
    {"rows beyond a height of zero",
     "{\"version\":2,\"framebufs\":[{\"width\":1,\"height\":0,\"framebuf\":[[{\"code\":1,"
     "\"color\":1}]]}]}",
     "art.petmate: frame 1 is 1x0, but its framebuf has 1 row\n"},
    {"width as a fraction",
     "{\"version\":2,\"framebufs\":[{\"width\":1.5,\"height\":1,\"framebuf\":[]}]}",
     "art.petmate: frame 1: width is not a whole number\n"},
    {"too few rows",
     "{\"version\":2,\"framebufs\":[{\"width\":1,\"height\":2,\"framebuf\":[[" + kCell + "]]}]}",
     "art.petmate: frame 1 is 1x2, but its framebuf has 1 row\n"},
    {"short row",
     "{\"version\":2,\"framebufs\":[{\"width\":2,\"height\":2,\"framebuf\":[[" + kCell + "," +
         kCell + "],[" + kCell + "]]}]}",
     "art.petmate: frame 1 is 2x2, but row 1 of its framebuf has 1 cell\n"},
    {"row not a list",
     "{\"version\":2,\"framebufs\":[{\"width\":1,\"height\":1,\"framebuf\":[5]}]}",
     "art.petmate: frame 1 is 1x1, but row 0 of its framebuf has 0 cells\n"},
    {"code as text",
     "{\"version\":2,\"framebufs\":[{\"width\":1,\"height\":1,\"framebuf\":[[{\"code\":\"A\","
     "\"color\":1}]]}]}",
     "art.petmate: frame 1, x 0, y 0: code is not a whole number\n"},
    {"no code",
     "{\"version\":2,\"framebufs\":[{\"width\":1,\"height\":1,\"framebuf\":[[{\"color\":1}]]}]}",
     "art.petmate: frame 1, x 0, y 0 has no \"code\"\n"},
    {"cell not an object",
     "{\"version\":2,\"framebufs\":[{\"width\":1,\"height\":1,\"framebuf\":[[32]]}]}",
     "art.petmate: frame 1, x 0, y 0 is not a cell\n"},
    {"set not a name",
     "{\"version\":2,\"framebufs\":[{\"width\":1,\"height\":1,\"charset\":1,\"framebuf\":[[" +
         kCell + "]]}]}",
     "art.petmate: frame 1: charset is not a name\n"},
    // Sizes far beyond the data are refused by counting the rows that are
    // there, before any cell is stored.
    {"hostile height",
     "{\"version\":2,\"framebufs\":[{\"width\":2147483647,\"height\":2147483647,\"framebuf\":[[" +
         kCell + "]]}]}",
     "art.petmate: frame 1 is 2147483647x2147483647, but its framebuf has 1 row\n"},
    {"hostile width",
     "{\"version\":2,\"framebufs\":[{\"width\":2147483647,\"height\":1,\"framebuf\":[[" + kCell +
         "]]}]}",
     "art.petmate: frame 1 is 2147483647x1, but row 0 of its framebuf has 1 cell\n"},
    {"size beyond an int",
     "{\"version\":2,\"framebufs\":[{\"width\":4294967297,\"height\":1,\"framebuf\":[[" + kCell +
         "]]}]}",
     "art.petmate: frame 1: width 4294967297 is outside 1-2147483647\n"},
};

// The whole message is compared, not just the fact of a refusal. Among the sizes, 4294967297 is
// 2^32 + 1: cut down to 32 bits it would become 1 and fit the single cell, so the range must be
// checked on the full number.
TEST(ReadPetmate, RefusesMalformedWorkspacesNamingTheFileAndTheFault) {
  for (const BrokenCase& c : kBroken) {
    SCOPED_TRACE(c.what);
    EXPECT_STOPS_WITH(read(c.json), Stream::Out, c.message);
  }
}

// A workspace of more values than the reader takes (five million, a
// thousand 40x25 screens) is refused.
TEST(ReadPetmate, RefusesAWorkspaceOfMoreThanFiveMillionValues) {
  // The object, "version", 2, "framebufs" and the list are five values.
  const auto flat_workspace = [](std::size_t values) {
    std::string json = "{\"version\":2,\"framebufs\":[0";
    // The 0 already in the list is the sixth value, so the loop adds values - 6 more. For
    // 5,000,001 that is 4,999,995, one value above the limit in total.
    for (std::size_t i = 6; i < values; ++i) json += ",0";
    return json + "]}";
  };
  // The zeros are no frames either, but the message must be the one about the number of values and
  // not "frame 1 is not an object".
  EXPECT_STOPS_WITH(read(flat_workspace(5'000'001)), Stream::Out,
                    "art.petmate: the workspace holds more than 5000000 JSON values, more than is "
                    "read\n");
}

// Codes and colours no C64 screen holds stop a run only when the selection
// takes their cell: a workspace in an editor's own font may hold a code 256
// in cells the artist leaves out.
struct OutOfRangeCase {
  std::string what;
  std::string cell;  // the cell at x 2, y 1 of a 4x3 frame of code 1, colour 1
  std::string message;
};

// The first code is 257 because 256 is the editor's empty cell and is accepted. The huge code is
// 2^64 - 1, which would show as -1 if it were held as a signed number, so the message must print
// it in full.
const OutOfRangeCase kOutOfRange[] = {
    {"code above 256", "{\"code\":257,\"color\":1}",
     "art.petmate: frame 1, x 2, y 1: code 257 of the font \"dirart\" is not a C64 screen code: "
     "only codes 0-255 are\n"},
    {"negative code", "{\"code\":-1,\"color\":1}",
     "art.petmate: frame 1, x 2, y 1: code -1 of the font \"dirart\" is not a C64 screen code: "
     "only codes 0-255 are\n"},
    {"huge code", "{\"code\":18446744073709551615,\"color\":1}",
     "art.petmate: frame 1, x 2, y 1: code 18446744073709551615 of the font \"dirart\" is not a "
     "C64 screen code: only codes 0-255 are\n"},
    {"colour above 15", "{\"code\":1,\"color\":16}",
     "art.petmate: frame 1, x 2, y 1: color 16 is outside 0-15\n"},
};

std::string frame_with(const std::string& odd_cell) {
  std::string rows;
  for (int y = 0; y < 3; ++y) {
    rows += y ? ",[" : "[";
    // Only the cell at x 2, y 1 is the odd one; the other eleven are kCell. The set name "dirart"
    // in this frame is the font that the messages about codes quote.
    for (int x = 0; x < 4; ++x) rows += (x ? "," : "") + (x == 2 && y == 1 ? odd_cell : kCell);
    rows += "]";
  }
  return "{\"width\":4,\"height\":3,\"charset\":\"dirart\",\"framebuf\":[" + rows + "]}";
}

// Code 256 is the editor's empty cell: a blank, counted in one notice.
TEST(ReadPetmate, TheEditorsEmptyCellIsABlankSaidOnceWithItsCount) {
  const EditorFile file = read(workspace(
      2, {"{\"width\":3,\"height\":2,\"charset\":\"dirart\",\"framebuf\":[[{\"code\":256,"
          "\"color\":1},{\"code\":1,\"color\":1},{\"code\":256,\"color\":3}],[{\"code\":256,"
          "\"color\":1},{\"code\":2,\"color\":1},{\"code\":3,\"color\":1}]]}"}));
  const EditorArt art = select_editor_art(file, {});
  EXPECT_EQ(art.screen_codes[0], 0x20);
  EXPECT_EQ(art.screen_codes[1], 0x01);
  // The empty cell at index 2 has colour 3, unlike the other cells, so counting its colour would
  // make colours_dropped true below.
  EXPECT_EQ(art.screen_codes[2], 0x20);
  // Rows of the art are sixteen codes wide even though the frame has three, so the second row
  // starts at index 16 and not at 3.
  EXPECT_EQ(art.screen_codes[16], 0x20);
  EXPECT_FALSE(art.colours_dropped) << "an empty cell shows no colour";
  ASSERT_EQ(art.notices.size(), 2u);
  EXPECT_EQ(art.notices[0],
            "art.petmate: 3 cells are the editor's empty cell (code 256), taken as a blank ($20) "
            "as its exporters write it\n");
  // An area without them says nothing of them.
  EditorSelection selection;
  // The area starts at x 1, y 1 and is two cells wide and one high. It takes the codes 2 and 3 and
  // none of the three empty cells, so one notice is left of the two.
  selection.area = EditorArea{1, 1, 2, 1};
  EXPECT_EQ(select_editor_art(file, selection).notices.size(), 1u);
}

// A workspace of no rows, as an empty directory is exported, is empty art.
TEST(ReadPetmate, AFrameOfNoRowsIsNoArt) {
  // A height of 0 is accepted when the list of rows is empty too. A width of 0, or a row in a
  // frame of height 0, is refused, as the table of broken workspaces shows.
  const EditorFile file =
      read(workspace(2, {"{\"width\":16,\"height\":0,\"charset\":\"upper\",\"framebuf\":[]}"}));
  ASSERT_EQ(file.screens.size(), 1u);
  EXPECT_EQ(file.screens[0].height, 0);
  EXPECT_TRUE(select_editor_art(file, {}).screen_codes.empty());
}

TEST(ReadPetmate, CellsOutOfRangeStopOnlyASelectionThatTakesThem) {
  for (const OutOfRangeCase& c : kOutOfRange) {
    SCOPED_TRACE(c.what);
    // Reading succeeds in spite of the odd cell, which is recorded in the first screen. The second
    // frame holds valid cells only.
    const EditorFile file = read(workspace(2, {frame_with(c.cell), framebuf_json(4, 3, 1, "")}));
    ASSERT_EQ(file.screens.size(), 2u);
    ASSERT_EQ(file.screens[0].out_of_range.size(), 1u);
    // Frames are counted from 1 in a selection, so 1 is the frame with the odd cell.
    const auto select = [&](int frame, EditorArea area) {
      return select_editor_art(file, EditorSelection{frame, area, ReverseCells::Refuse});
    };
    // Left of, right of, above and below the cell, and another frame.
    for (const EditorArea& area : {EditorArea{0, 0, 2, 3}, EditorArea{3, 0, 1, 3},
                                   EditorArea{0, 0, 4, 1}, EditorArea{0, 2, 4, 1}}) {
      const EditorArt art = select(1, area);
      EXPECT_EQ(art.screen_codes[0], 1) << area.x << "," << area.y;
    }
    // Frame 2 can be taken whole although frame 1 has a bad cell. Its codes count up from 1, so
    // index 2 holds 3.
    EXPECT_EQ(select(2, EditorArea{0, 0, 4, 3}).screen_codes[2], 3);
    EXPECT_STOPS_WITH(select(1, (EditorArea{0, 0, 4, 3})), Stream::Out, c.message);
    // An area of just the bad cell gives the same message as the whole frame: the position named
    // is the one in the frame, not the one in the area.
    EXPECT_STOPS_WITH(select(1, (EditorArea{2, 1, 1, 1})), Stream::Out, c.message);
    // A selection left at its defaults takes in this cell of frame 1 as well and must stop in the
    // same way.
    EXPECT_STOPS_WITH(select_editor_art(file, EditorSelection{}), Stream::Out, c.message);
  }
}

}  // namespace
}  // namespace namequilt
