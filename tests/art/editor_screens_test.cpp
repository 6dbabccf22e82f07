/*
 * Builds editor files in memory and checks how select_editor_art turns a chosen frame or area into
 * rows of 16 screen codes, and how editor_art_to_petscii turns those into the bytes of names. The
 * helpers screen_of, file_of and row_file make the input, with codes computed from the cell
 * position so that a misplaced cell shows up. Control passes from the selection, which settles
 * frame, area, reverse cells and notices, to the conversion, which takes the selected art.
 * Refusals arrive as a thrown Failure whose text is compared word for word and whose places are
 * checked as well. The last test covers the parser for areas given as text.
 */
#include "art/editor_screens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "failure_matchers.h"

namespace namequilt {
namespace {

// A screen whose cell (x, y) has code `code_of(x, y)` and colour `colour`.
template <typename CodeOf>
EditorScreen screen_of(int width, int height, CodeOf code_of, std::uint8_t colour = 1,
                       EditorCharset charset = EditorCharset::Upper) {
  EditorScreen screen;
  screen.width = width;
  screen.height = height;
  screen.charset = charset;
  // Cells are added row by row, so cell (x, y) has index y * width + x, the order the tests rely
  // on.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      screen.cells.push_back(EditorCell{static_cast<std::uint8_t>(code_of(x, y)), colour});
    }
  }
  return screen;
}

EditorFile file_of(std::vector<EditorScreen> screens) {
  EditorFile file;
  // The refusals and notices start with this name, so the expected texts below depend on it.
  file.file_name = "art.petmate";
  file.screens = std::move(screens);
  return file;
}

// Gives codes 1 to 26, which are neither blanks nor reverse cells, so these screens raise no
// refusal for reverse cells and differ visibly from padding. Cell (30, 20) gets 1 + 50 % 26 = 25.
int letters(int x, int y) {
  return 1 + (x + y) % 26;
}

TEST(SelectEditorArt, TakesAScreenOfSixteenWhole) {
  const EditorArt art = select_editor_art(file_of({screen_of(16, 3, letters)}), {});
  ASSERT_EQ(art.screen_codes.size(), 48u);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 16; ++x) EXPECT_EQ(art.screen_codes[y * 16 + x], letters(x, y));
  // Frames are numbered from 1, and a selection left at its defaults takes the first.
  EXPECT_EQ(art.frame, 1);
  EXPECT_FALSE(art.colours_dropped);
  EXPECT_TRUE(art.notices.empty());
}

TEST(SelectEditorArt, PadsNarrowRowsWithBlanksAndMapsEachByteToItsCell) {
  const EditorArt art = select_editor_art(file_of({screen_of(5, 2, letters)}), {});
  // Two rows of five cells still take 2 * 16 codes, because each row is filled up to the width of
  // a name.
  ASSERT_EQ(art.screen_codes.size(), 32u);
  for (std::size_t i = 0; i < art.screen_codes.size(); ++i) {
    const int x = static_cast<int>(i % 16), y = static_cast<int>(i / 16);
    // Leads from an index in the padded codes back to the cell in the editor. Index 17 is row 1, x
    // 1; index 5 is padding and has no cell.
    const auto position = editor_cell_position(art, i);
    if (x < 5) {
      EXPECT_EQ(art.screen_codes[i], letters(x, y));
      ASSERT_TRUE(position);
      EXPECT_EQ(position->x, x);
      EXPECT_EQ(position->y, y);
    } else {
      EXPECT_EQ(art.screen_codes[i], kBlankScreencode);
      EXPECT_FALSE(position);
    }
  }
  // Index 32 is the first one past the end and gives no position, like the padding.
  EXPECT_FALSE(editor_cell_position(art, 32));
}

TEST(SelectEditorArt, AnAreaIsInTheEditorsCoordinatesOfTheChosenFrame) {
  EditorSelection selection;
  selection.frame = 2;
  // Ends exactly at the corner of the 40x25 screen, 30 + 10 and 20 + 5, so it also checks that the
  // last column and row can be reached.
  selection.area = EditorArea{30, 20, 10, 5};
  const EditorArt art = select_editor_art(
      file_of({screen_of(40, 25, [](int, int) { return 0; }), screen_of(40, 25, letters)}),
      selection);
  ASSERT_EQ(art.screen_codes.size(), 5u * 16u);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 16; ++x) {
      EXPECT_EQ(art.screen_codes[y * 16 + x], x < 10 ? letters(30 + x, 20 + y) : kBlankScreencode);
    }
  }
  // Index 73 is row 4, column 9 of the area. Adding the area's corner gives x 39, y 24 in the
  // editor's own coordinates.
  const auto position = editor_cell_position(art, 16 * 4 + 9);
  ASSERT_TRUE(position);
  EXPECT_EQ(position->x, 39);
  EXPECT_EQ(position->y, 24);
  EXPECT_EQ(art.frame, 2);
}

// One row of screen codes, 16 wide, as a file.
EditorFile row_file(std::vector<int> codes) {
  // Short lists are filled up with blanks to the 16 cells of a name; a longer list would be cut.
  codes.resize(16, 0x20);
  // The lambda holds codes by reference. That works because screen_of calls it before returning
  // and keeps only the cells.
  return file_of(
      {screen_of(16, 1, [&](int x, int) { return codes[static_cast<std::size_t>(x)]; })});
}

TEST(SelectEditorArt, AReverseCellInsideTheQuotesIsTheControlCodeThatShowsIt) {
  struct Case {
    std::vector<int> codes;
    std::vector<int> bytes;  // the name's first bytes
  };
  // Two ranges are at work: $81 to $9F lose $80, as $92 becomes $12, and $C0 to $DF lose $40, as
  // $D3 becomes $93. The position matters too, since these cells are accepted only before the
  // quote that closes the name.
  const Case cases[] = {
      // reverse R is reverse on, reverse Q cursor down, reverse £ red
      {{0x92, 0x01, 0x91, 0x9C}, {0x12, 0x41, 0x11, 0x1C}},
      // the shifted controls: reverse heart is clear, reverse of $40 shifted $80
      {{0xD3, 0xC0, 0xDF}, {0x93, 0x80, 0x9F}},
      // the insert code shows inside quotes
      {{0xD4}, {0x94}},
      // before a quote the glyph shows; $60 is the padding and closes the quote too
      {{0x92, 0x22, 0x01}, {0x12, 0x22, 0x41}},
      {{0x01, 0x92, 0x60, 0x60}, {0x41, 0x12, 0xA0, 0xA0}},
  };
  for (const Case& c : cases) {
    const EditorFile file = row_file(c.codes);
    const ArtBuffer name = editor_art_to_petscii(select_editor_art(file, {}), file.file_name);
    // Only the listed bytes are compared; the blanks that row_file adds after them are not looked
    // at.
    for (std::size_t i = 0; i < c.bytes.size(); ++i) {
      EXPECT_EQ(name[i], c.bytes[i]) << "cell " << i << " of case " << c.codes.front();
    }
  }
}

TEST(SelectEditorArt, EveryCellNoNameShowsIsRefusedInOneRunWithItsCell) {
  // x 1: no byte shows reverse blank; x 2: $80 would end the BASIC line;
  // x 3: reverse M is a return; x 4: reverse T is DEL, which acts; x 6: after
  // the quote of x 5 reverse on acts.
  const EditorFile file = row_file({0x01, 0xA0, 0x80, 0x8D, 0x94, 0x22, 0x92});
  // Caught by hand instead of with EXPECT_STOPS_WITH because the places carried by the failure are
  // checked along with its text.
  try {
    select_editor_art(file, {});
    // Reached only if nothing was thrown, so a selection that wrongly succeeds fails the test.
    FAIL() << "not refused";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.text,
              "art.petmate: frame 1, x 1, y 0: reverse cell (screen code $a0) cannot stand in a "
              "name: no byte shows this glyph in a name (only the reverse glyphs $81-$9f and "
              "$c0-$df, but $8d, $94 and $cd); --reverse=plain takes it as its plain character\n"
              "art.petmate: frame 1, x 2, y 0: reverse cell (screen code $80) cannot stand in a "
              "name: it would be $00, which ends the BASIC line; --reverse=plain takes it as its "
              "plain character\n"
              "art.petmate: frame 1, x 3, y 0: reverse cell (screen code $8d) cannot stand in a "
              "name: it would be a return ($0d), which ends the line; --reverse=plain takes it "
              "as its plain character\n"
              "art.petmate: frame 1, x 4, y 0: reverse cell (screen code $94) cannot stand in a "
              "name: it would be DEL ($14), which acts inside quotes too; --reverse=plain takes "
              "it as its plain character\n"
              "art.petmate: frame 1, x 6, y 0: reverse cell (screen code $92) stands after the "
              "name's closing quote, where a control code acts instead of showing; "
              "--reverse=plain takes it as its plain character\n");
    // One place for each refused cell, in the order of the lines. The quote at x 5 is not among
    // them, as it may stand in a name.
    ASSERT_EQ(failure.places.size(), 5u);
    EXPECT_EQ(failure.places[4].row, 1u);
    // Places count from 1 while the text counts x and y from 0, so x 6 is cell 7. The single place
    // below is that of the first refused cell, x 1.
    EXPECT_EQ(failure.places[4].cell, 7u);
    EXPECT_EQ(failure.place.cell, 2u);
  }
}

TEST(SelectEditorArt, ARefusalListsTwentyCellsThenCountsTheRestAndKeepsEveryPlace) {
  EditorSelection selection;
  // Covers x 2 to 17 and y 1 to 3. The odd columns 3 to 17 hold $E1, 8 in a row and 24 in all, so
  // 20 are listed and 4 are left for the summary line.
  selection.area = EditorArea{2, 1, 16, 3};
  const EditorFile file = file_of({screen_of(40, 4, [](int x, int) { return x % 2 ? 0xE1 : 1; })});
  try {
    select_editor_art(file, selection);
    FAIL() << "not refused";
  } catch (const Failure& failure) {
    std::size_t lines = 0;
    // The comparison adds 1 for each line end, which counts the lines of the message: the listed
    // cells and the summary.
    for (const char c : failure.text) lines += c == '\n';
    EXPECT_EQ(lines, kMostCellsListed + 1);
    EXPECT_NE(failure.text.find("art.petmate: frame 1, x 3, y 1: reverse cell (screen code $e1)"),
              std::string::npos);
    EXPECT_TRUE(failure.text.ends_with(
        "art.petmate: 4 more cells cannot stand in a name (24 in all); nothing is written\n"));
    // The limit on the listed lines does not shorten the places; all 24 are kept.
    ASSERT_EQ(failure.places.size(), 24u);
    // The row is counted within the area and from 1: y 3 less the area's top 1 gives 2, the third
    // row. In the same way x 17 less 2 gives 15, cell 16.
    EXPECT_EQ(failure.places.back().row, 3u);    // y 3, the area's third row
    EXPECT_EQ(failure.places.back().cell, 16u);  // x 17
  }
}

TEST(SelectEditorArt, RefuseRefusesEveryReverseCellAndPlainTakesItsPlainCharacter) {
  const EditorFile file = row_file({0x92, 0x01, 0xE0});
  EditorSelection refuse;
  // Under this setting even $92 is refused, which the default accepts as a control code inside the
  // quotes.
  refuse.reverse = ReverseCells::Refuse;
  EXPECT_STOPS_WITH(select_editor_art(file, refuse), Stream::Out,
                    "art.petmate: frame 1, x 0, y 0: reverse cell (screen code $92) cannot stand "
                    "in a name with --reverse=refuse; --reverse=plain takes it as its plain "
                    "character\n"
                    "art.petmate: frame 1, x 2, y 0: reverse cell (screen code $e0) cannot stand "
                    "in a name with --reverse=refuse; --reverse=plain takes it as its plain "
                    "character\n");
  EditorSelection plain;
  plain.reverse = ReverseCells::Plain;
  const EditorArt art = select_editor_art(file, plain);
  // The plain form is the code without its high bit: $92 becomes $12, the letter R, which the
  // conversion below turns into $52.
  EXPECT_EQ(art.screen_codes[0], 0x12);
  // The plain form of $E0 is the shifted blank: the name's padding.
  EXPECT_EQ(art.screen_codes[2], 0x60);
  const ArtBuffer name = editor_art_to_petscii(art, file.file_name);
  EXPECT_EQ(name[0], 0x52);
  EXPECT_EQ(name[2], 0xA0);
}

TEST(EditorArtToPetscii, ConvertsThroughTheCodeRules) {
  // The three codes each take a different route: the letter $01 becomes $41, pi at $5E becomes
  // $FF, and the graphic $41 becomes $C1.
  const EditorArt art = select_editor_art(
      file_of({screen_of(3, 1, [](int x, int) { return x == 0   ? 0x01
                                                       : x == 1 ? 0x5E
                                                                : 0x41; })}),
      {});
  const ArtBuffer petscii = editor_art_to_petscii(art, "art.petmate");
  ASSERT_EQ(petscii.size(), 16u);
  EXPECT_EQ(petscii[0], 0x41);  // A
  EXPECT_EQ(petscii[1], 0xFF);  // pi
  EXPECT_EQ(petscii[2], 0xC1);  // a graphic
  // The 13 cells added to fill the row become ordinary spaces, not the $A0 that would close the
  // name.
  for (std::size_t i = 3; i < 16; ++i) EXPECT_EQ(petscii[i], 0x20) << i;
}

TEST(SelectEditorArt, FlagsMoreThanOneColourButNotTheColourOfBlanks) {
  struct Case {
    std::string what;
    std::vector<EditorCell> cells;
    EditorCharset charset;
    bool dropped;
  };
  // Each cell is a code and a colour. In the third case $20 and $60 are both blank, so their
  // colours do not count; in the custom font $20 does count, and its different colour is enough to
  // raise the flag.
  const Case cases[] = {
      {"one colour", {{1, 3}, {2, 3}, {3, 3}}, EditorCharset::Upper, false},
      {"two colours", {{1, 3}, {2, 4}, {3, 3}}, EditorCharset::Upper, true},
      {"blanks of another colour", {{1, 3}, {0x20, 4}, {0x60, 5}}, EditorCharset::Lower, false},
      // A custom font may draw something at any code.
      {"custom blanks", {{1, 3}, {0x20, 4}, {3, 3}}, EditorCharset::Custom, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditorScreen screen;
    screen.width = 3;
    screen.height = 1;
    screen.cells = c.cells;
    screen.charset = c.charset;
    // Set in all the cases, so the check also shows that a font name without the Custom set raises
    // no notice.
    screen.charset_name = "custom_1";
    const EditorArt art = select_editor_art(file_of({screen}), {});
    EXPECT_EQ(art.colours_dropped, c.dropped);
    EXPECT_EQ(art.charset, c.charset);
    std::vector<std::string> notices;
    if (c.charset == EditorCharset::Custom) {
      notices.push_back(
          "art.petmate: frame 1 uses the font \"custom_1\", not one of the C64's own: its codes "
          "are kept, but a C64 shows them in its own glyphs\n");
    }
    if (c.dropped) {
      notices.push_back(
          "art.petmate: the selected cells use more than one colour; a name shows none, so the "
          "colours are dropped\n");
    }
    // The lists are compared whole, so the order is fixed as well: the notice about the font comes
    // before the one about colours.
    EXPECT_EQ(art.notices, notices);
  }
}

TEST(SelectEditorArt, PassesOnTheReadersNotices) {
  EditorFile file = file_of({screen_of(1, 1, letters)});
  file.notices = {"art.petmate: first\n"};
  // The single cell causes no notice of its own, so the reader's line must come through unchanged
  // and alone.
  EXPECT_EQ(select_editor_art(file, {}).notices, file.notices);
}

TEST(SelectEditorArt, RefusesFramesAreasAndSetsItCannotTake) {
  // Only 16 cells wide, so this frame cannot be stopped for its width and the refusal must come
  // from its character set.
  EditorScreen pet = screen_of(16, 2, letters, 1, EditorCharset::OtherMachine);
  pet.charset_name = "petGfx";
  pet.machine = "PET";
  const EditorFile file = file_of({screen_of(40, 25, letters), pet});
  struct Case {
    std::string what;
    EditorSelection selection;
    std::string message;
  };
  const auto select = [](int frame, std::optional<EditorArea> area) {
    EditorSelection selection;
    selection.frame = frame;
    selection.area = area;
    return selection;
  };
  // The edges are missed by one: 25 + 16 = 41 exceeds 40 columns, and 20 + 6 = 26 exceeds 25 rows.
  // In the case far past the frame, adding x and width as int would overflow, so the check must
  // hold without such a sum. A 17 cell area fits the frame but not a name, and has its own
  // message.
  const Case cases[] = {
      {"too wide", select(1, std::nullopt),
       "art.petmate: frame 1 is 40 cells wide, a name only 16: pick the cells with --area "
       "X,Y,W,H\n"},
      {"frame 0", select(0, std::nullopt),
       "art.petmate: there is no frame 0: the file holds 2 frames\n"},
      {"frame past the last", select(3, std::nullopt),
       "art.petmate: there is no frame 3: the file holds 2 frames\n"},
      {"another machine", select(2, std::nullopt),
       "art.petmate: frame 2 is drawn in the PET character set \"petGfx\", which a C64 directory "
       "cannot show\n"},
      {"area too wide", select(1, EditorArea{0, 0, 17, 1}),
       "art.petmate: area 0,0,17,1 is 17 cells wide, a name only 16\n"},
      {"area past the right", select(1, EditorArea{25, 0, 16, 1}),
       "art.petmate: area 25,0,16,1 does not fit in frame 1, which is 40x25\n"},
      {"area past the bottom", select(1, EditorArea{0, 20, 16, 6}),
       "art.petmate: area 0,20,16,6 does not fit in frame 1, which is 40x25\n"},
      {"area far past", select(1, EditorArea{2147483647, 2147483647, 16, 2147483647}),
       "art.petmate: area 2147483647,2147483647,16,2147483647 does not fit in frame 1, which is "
       "40x25\n"},
      {"empty area", select(1, EditorArea{0, 0, 0, 1}),
       "art.petmate: area 0,0,0,1 is not a rectangle of cells\n"},
      {"negative area", select(1, EditorArea{-1, 0, 1, 1}),
       "art.petmate: area -1,0,1,1 is not a rectangle of cells\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_STOPS_WITH(select_editor_art(file, c.selection), Stream::Out, c.message);
  }
  // With a single frame in the file the message must say "1 frame", not "1 frames".
  EXPECT_STOPS_WITH(select_editor_art(file_of({screen_of(1, 1, letters)}), select(2, std::nullopt)),
                    Stream::Out, "art.petmate: there is no frame 2: the file holds 1 frame\n");
}

TEST(ParseEditorArea, TakesFourNumbersWithAWidthAndHeight) {
  const auto area = parse_editor_area("12,3,16,5");
  ASSERT_TRUE(area);
  EXPECT_EQ(area->x, 12);
  EXPECT_EQ(area->y, 3);
  EXPECT_EQ(area->width, 16);
  EXPECT_EQ(area->height, 5);
  // The parser does not know the frame, so a position up to the largest int is accepted; whether
  // the area fits is settled later by select_editor_art. One more, 2147483648, is refused in the
  // list below.
  const auto max = parse_editor_area("0,2147483647,1,1");
  ASSERT_TRUE(max);
  EXPECT_EQ(max->y, 2147483647);
  // A width or height of 0 is refused here already, as are spaces, a sign, other separators, an
  // empty field, and more or fewer than four numbers.
  for (const char* bad : {"", "1,2,3", "1,2,3,4,5", "1,2,0,4", "1,2,3,0", "-1,2,3,4", "1, 2,3,4",
                          "1,2,3,4 ", "a,2,3,4", "1,,3,4", "2147483648,0,1,1", "1;2;3;4"}) {
    EXPECT_FALSE(parse_editor_area(bad)) << bad;
  }
}

}  // namespace
}  // namespace namequilt
