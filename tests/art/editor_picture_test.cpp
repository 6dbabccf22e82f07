// Pictures cut into cells and matched to the glyph tables.
#include "art/editor_picture.h"

#include <gtest/gtest.h>

#if NAMEQUILT_HAVE_PNG
#include <png.h>

#include <cstring>
#endif

#include <string>
#include <vector>

#include "c64/charset.h"
#include "failure_matchers.h"

namespace namequilt {
namespace {

// The colours come from kPalette itself, so a drawn pixel equals a palette entry exactly and a
// read cell can be checked by colour number, as with 14 for kLightBlue.
constexpr Rgb kBlue = kPalette[6];
constexpr Rgb kLightBlue = kPalette[14];
constexpr Rgb kWhite = kPalette[1];
constexpr Rgb kBlack = kPalette[0];

bool same(Rgb a, Rgb b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// A picture of screen codes (128 and up reversed) drawn from the project's
// glyph tables at `scale`, with `border` cells of the border colour round it.
struct Drawing {
  // Must be set to more than 0 before draw, which divides by it to get the rows.
  int columns = 0;
  // Row by row from the top left. Codes left over after the last full row are not drawn, because
  // draw rounds the row count down.
  std::vector<std::uint8_t> codes;
  CharacterSet set = CharacterSet::UpperGraphics;
  int scale = 1;
  int border = 0;
  Rgb background = kBlue;
  Rgb ink = kLightBlue;
  Rgb border_colour = kLightBlue;
};

// Makes the input for read_picture by the opposite route: each pixel of the art looks up its
// cell's code, then that code's glyph bit, and is painted as ink or background. A test can then
// expect the codes it put in to come back.
RgbPicture draw(const Drawing& d) {
  const int rows = static_cast<int>(d.codes.size()) / d.columns;
  const int cell = 8 * d.scale;
  RgbPicture picture;
  picture.width = (d.columns + 2 * d.border) * cell;
  picture.height = (rows + 2 * d.border) * cell;
  // The whole picture starts in the border colour. The loops below overwrite only the art inside,
  // so what they leave untouched is the border.
  picture.pixels.assign(static_cast<std::size_t>(picture.width) * picture.height, d.border_colour);
  for (int y = 0; y < rows * 8; ++y) {
    for (int x = 0; x < d.columns * 8; ++x) {
      // Picks the cell from the unscaled pixel: with 8 columns, x 9 and y 8 give 1 * 8 + 1, the
      // tenth code.
      const std::uint8_t code = d.codes[static_cast<std::size_t>(y / 8 * d.columns + x / 8)];
      // The glyph lookup gets the low seven bits only; the high bit is applied below as a
      // reversal.
      const Glyph& glyph = screen_code_glyph(code & 0x7F, d.set);
      // Bit 7 is the leftmost pixel of a glyph row. Comparing with != flips the bit for codes from
      // 128 up, so $A0, the reverse of the blank $20, comes out as solid ink.
      const bool ink =
          ((glyph[static_cast<std::size_t>(y % 8)] >> (7 - x % 8)) & 1) != (code >= 0x80);
      // Each glyph pixel becomes a block of scale x scale equal pixels.
      for (int sy = 0; sy < d.scale; ++sy) {
        for (int sx = 0; sx < d.scale; ++sx) {
          // The border is added in glyph pixels before scaling. With border 3 and scale 2 the art
          // starts at (3 * 8 + 0) * 2 = 48.
          const int px = (d.border * 8 + x) * d.scale + sx, py = (d.border * 8 + y) * d.scale + sy;
          picture.pixels[static_cast<std::size_t>(py) * picture.width + px] =
              ink ? d.ink : d.background;
        }
      }
    }
  }
  return picture;
}

// Gives the codes of the first frame alone; at() throws if the file has no screen, so a failed
// read ends the test instead of reading out of bounds.
std::vector<std::uint8_t> codes_read(const EditorFile& file) {
  std::vector<std::uint8_t> codes;
  for (const EditorCell& cell : file.screens.at(0).cells) codes.push_back(cell.code);
  return codes;
}

// Codes whose glyphs no other code of the set shares, plain and reverse.
std::vector<std::uint8_t> distinct_codes() {
  // Sixteen codes, which at 8 columns make the two rows the test expects. A code that shared its
  // glyph with a lower one would read back as the lower one and break the comparison.
  return {0x01, 0x02, 0x13, 0x31, 0x3A, 0x51, 0x55, 0x49,
          0x81, 0x8F, 0x20, 0x1A, 0x4A, 0x4B, 0x57, 0x58};
}

struct DrawingCase {
  const char* name;
  int scale;
  int border;
  CharacterSet set;
  Rgb background;
};

class PicturesDrawnFromTheGlyphTables : public ::testing::TestWithParam<DrawingCase> {};

TEST_P(PicturesDrawnFromTheGlyphTables, ReadToTheCodesTheyWereDrawnFrom) {
  const DrawingCase& c = GetParam();
  Drawing d;
  d.columns = 8;
  d.codes = distinct_codes();
  d.scale = c.scale;
  d.border = c.border;
  d.set = c.set;
  d.background = c.background;
  // The empty matching leaves the background to be found from the picture, and nullopt for the
  // area takes all of the art.
  const EditorFile file = read_picture(draw(d), "art.png", {}, c.set, std::nullopt);
  ASSERT_EQ(file.screens.size(), 1u);
  // The size stays 8x2 at each scale and border in the list, so this also checks that the scale
  // was recognised and the border, which differs from the background here, was cut off.
  EXPECT_EQ(file.screens[0].width, 8);
  EXPECT_EQ(file.screens[0].height, 2);
  EXPECT_EQ(codes_read(file), d.codes);
  EXPECT_EQ(file.screens[0].charset,
            c.set == CharacterSet::LowerUpper ? EditorCharset::Lower : EditorCharset::Upper);
  // The ink is light blue, colour 14.
  EXPECT_EQ(file.screens[0].cells[0].colour, 14);
}

// The last argument turns the name field into the test's suffix, so the names must differ from one
// another.
INSTANTIATE_TEST_SUITE_P(
    ScalesBordersSets, PicturesDrawnFromTheGlyphTables,
    ::testing::Values(DrawingCase{"scale_1_no_border", 1, 0, CharacterSet::UpperGraphics, kBlue},
                      DrawingCase{"scale_2_border", 2, 3, CharacterSet::UpperGraphics, kBlue},
                      DrawingCase{"scale_3_border", 3, 1, CharacterSet::UpperGraphics, kBlue},
                      DrawingCase{"lower_set", 2, 1, CharacterSet::LowerUpper, kBlue},
                      DrawingCase{"black_background", 1, 2, CharacterSet::UpperGraphics, kBlack}),
    [](const ::testing::TestParamInfo<DrawingCase>& info) { return std::string(info.param.name); });

TEST(PictureBorder, OfTheBackgroundsColourIsArtAndNotCropped) {
  Drawing d;
  d.columns = 2;
  d.codes = {0x01, 0x02};
  d.border = 1;
  d.border_colour = kBlue;
  const EditorFile file = read_picture(draw(d), "art.png", {}, CharacterSet::UpperGraphics, {});
  // Two cells with a border of one make 4x3 cells. The border reads as blanks, and the two codes
  // land in the middle row at indexes 5 and 6.
  EXPECT_EQ(codes_read(file), (std::vector<std::uint8_t>{0x20, 0x20, 0x20, 0x20, 0x20, 0x01, 0x02,
                                                         0x20, 0x20, 0x20, 0x20, 0x20}));
}

TEST(PictureGlyphTies, TheLowestCodeIsTakenAndTheCellsAreCounted) {
  Drawing d;
  d.columns = 4;
  d.codes = {0x60, 0x43, 0x5D, 0x01};  // the glyphs of $20, $40 and $42, then A
  const EditorFile file = read_picture(draw(d), "art.png", {}, CharacterSet::UpperGraphics, {});
  EXPECT_EQ(codes_read(file), (std::vector<std::uint8_t>{0x20, 0x40, 0x42, 0x01}));
  // Only the three shared glyphs are counted, not the A, and the code in brackets is the one taken
  // for the first such cell.
  EXPECT_EQ(file.notices,
            std::vector<std::string>{"art.png: 3 cells showed a glyph that more than one screen "
                                     "code has (the first $20); the lowest code was taken\n"});
}

// Takes the picture by value, so the caller's drawing stays as it was. The cell position is
// counted from the picture's corner, so it matches the art's cells only if the picture has no
// border.
RgbPicture with_noise(RgbPicture picture, int cell_x, int cell_y, int scale) {
  // Ink on every other pixel: a checkerboard, which the glyph tables lack.
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // One counter walks the block of a scaled pixel: the remainder is the column and the
      // quotient the row, so at scale 2, s = 3 is the lower right pixel.
      for (int s = 0; s < scale * scale; ++s) {
        const int px = (cell_x * 8 + x) * scale + s % scale,
                  py = (cell_y * 8 + y) * scale + s / scale;
        picture.pixels[static_cast<std::size_t>(py) * picture.width + px] =
            (x + y) % 2 == 0 ? kWhite : kBlue;
      }
    }
  }
  return picture;
}

TEST(PictureNoise, IsRefusedWithItsPositionOrMatchedNearestAndCounted) {
  Drawing d;
  d.columns = 4;
  d.codes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
  d.scale = 2;
  // Cell (2, 1) at scale 2 starts at pixel 2 * 16 = 32 across and 16 down, the position the
  // refusal has to name.
  const RgbPicture noisy = with_noise(draw(d), 2, 1, 2);
  EXPECT_STOPS_WITH(read_picture(noisy, "art.png", {}, CharacterSet::UpperGraphics, {}),
                    Stream::Out,
                    "art.png: frame 1, x 2, y 1: the cell (pixels from x 32, y 16) matches no "
                    "glyph of the upper case/graphics set; --match=nearest takes the nearest\n");
  PictureMatching nearest;
  nearest.match = GlyphMatch::Nearest;
  const EditorFile file = read_picture(noisy, "art.png", nearest, CharacterSet::UpperGraphics, {});
  const std::vector<std::uint8_t> codes = codes_read(file);
  // The noisy cell has index 1 * 4 + 2 = 6. Which glyph is nearest to it is left open, so the
  // comparison stops before it and goes on with index 7.
  EXPECT_EQ(std::vector<std::uint8_t>(codes.begin(), codes.begin() + 6),
            std::vector<std::uint8_t>(d.codes.begin(), d.codes.begin() + 6));
  EXPECT_EQ(codes[7], 0x08);
  ASSERT_EQ(file.notices.size(), 1u);
  EXPECT_TRUE(file.notices[0].starts_with(
      "art.png: 1 cell matched no glyph exactly and took the nearest; the worst, frame 1, x 2, y "
      "1, differs in "))
      << file.notices[0];
  // Outside the area asked for, noise is not looked at.
  const EditorFile area =
      read_picture(noisy, "art.png", {}, CharacterSet::UpperGraphics, EditorArea{0, 0, 4, 1});
  // The area is the first row only, so the same picture that was refused above is read with exact
  // matching.
  EXPECT_EQ(codes_read(area)[3], 0x04);
}

TEST(PictureBackground, IsTheCommonestColourOrTheOneGiven) {
  Drawing d;
  d.columns = 2;
  d.codes = {0xA0, 0x01};  // a reverse blank: all ink, more ink than background
  d.background = kBlack;
  d.ink = kWhite;
  d.border_colour = kLightBlue;
  d.border = 1;
  // The commonest colour is the ink: the cells read as their reverse.
  EXPECT_EQ(codes_read(read_picture(draw(d), "a.png", {}, CharacterSet::UpperGraphics, {})),
            (std::vector<std::uint8_t>{0x20, 0x81}));
  PictureMatching given;
  given.background = parse_background_colour("0");
  // With black given as background the same pixels read as drawn. The palette number and the hex
  // form must lead to the same codes.
  EXPECT_EQ(codes_read(read_picture(draw(d), "a.png", given, CharacterSet::UpperGraphics, {})),
            (std::vector<std::uint8_t>{0xA0, 0x01}));
  given.background = parse_background_colour("#000000");
  EXPECT_EQ(codes_read(read_picture(draw(d), "a.png", given, CharacterSet::UpperGraphics, {})),
            (std::vector<std::uint8_t>{0xA0, 0x01}));
}

TEST(PictureBackground, IsAColourNumberOrRgbInHex) {
  ASSERT_TRUE(parse_background_colour("15"));
  EXPECT_TRUE(same(*parse_background_colour("15"), kPalette[15]));
  EXPECT_TRUE(same(*parse_background_colour("#6c5EB5"), Rgb{0x6C, 0x5E, 0xB5}));
  // These cover no text at all, numbers just outside 0 to 15, five and seven hex digits instead of
  // six, a digit that is not hex, a colour name, and a number with a letter after it.
  for (const char* bad : {"", "16", "-1", "#12345", "#12345g", "blue", "1a", "#1234567"}) {
    EXPECT_FALSE(parse_background_colour(bad)) << bad;
  }
}

TEST(PictureSize, MustBeWholeCells) {
  RgbPicture picture;
  picture.width = 12;
  picture.height = 8;
  // 12 * 8 = 96 pixels, one and a half cells wide. The single white pixel keeps the picture from
  // being one plain colour.
  picture.pixels.assign(96, kBlue);
  picture.pixels[1] = kWhite;
  EXPECT_STOPS_WITH(read_picture(picture, "a.png", {}, CharacterSet::UpperGraphics, {}),
                    Stream::Out,
                    "a.png: the art is 12x8 pixels (at x 0, y 0 of the picture), which is no "
                    "whole number of 8x8 cells\n");
  EXPECT_STOPS_WITH(read_picture(RgbPicture{}, "a.png", {}, CharacterSet::UpperGraphics, {}),
                    Stream::Out, "a.png: the picture is empty\n");
}

// A pixel that is not opaque is what libpng makes of it when it reads the
// PNG as plain RGB without a background, for every value and alpha: the
// command-line tools read with libpng, the page with the browser, and both
// hand the alpha to the one rule.
#if NAMEQUILT_HAVE_PNG
TEST(PictureAlpha, IsComposedOntoBlackAsLibpngReadsIt) {
  // One pixel for each pair of value and alpha, 65536 in all, so the comparison covers the rule
  // completely instead of sampling it.
  constexpr int kSide = 256;  // red the column, green its inverse, alpha the row
  std::vector<std::uint8_t> rgba;
  for (int alpha = 0; alpha < kSide; ++alpha) {
    for (int value = 0; value < kSide; ++value) {
      rgba.insert(rgba.end(),
                  {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(255 - value), 128,
                   static_cast<std::uint8_t>(alpha)});
    }
  }
  png_image image;
  // libpng's simplified interface requires the structure to be zeroed and its version set before
  // the first call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = kSide;
  image.height = kSide;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // With no memory given, this call only works out the size; the second call writes the file into
  // a buffer of that size.
  ASSERT_NE(png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr), 0);
  std::vector<std::uint8_t> file(size);
  ASSERT_NE(png_image_write_to_memory(&image, file.data(), &size, 0, rgba.data(), 0, nullptr), 0);

  png_image read;
  std::memset(&read, 0, sizeof read);
  read.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_memory(&read, file.data(), size), 0);
  // The format must be set between the two read calls: the first fills it in from the file, the
  // second converts to what it says. Asking for RGB makes libpng remove the alpha.
  read.format = PNG_FORMAT_RGB;
  // The zeros the vector starts with matter. Without a background colour libpng composes onto what
  // the buffer already holds, so these zeros are the black.
  std::vector<std::uint8_t> rgb(std::size_t{kSide} * kSide * 3);
  ASSERT_NE(png_image_finish_read(&read, nullptr, rgb.data(), 0, nullptr), 0);
  png_image_free(&read);

  const RgbPicture picture = picture_from_rgba(rgba, kSide, kSide);
  // Stops here on a wrong size, since the loop uses the picture's pixel index to reach into rgb.
  ASSERT_EQ(picture.pixels.size(), std::size_t{kSide} * kSide);
  int differing = 0;
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    const Rgb got = picture.pixels[i];
    if (got.red != rgb[3 * i] || got.green != rgb[3 * i + 1] || got.blue != rgb[3 * i + 2]) {
      // Prints the first five differences only, but goes on counting, so the check after the loop
      // reports the total.
      if (++differing <= 5) {
        ADD_FAILURE() << "value " << i % kSide << ", alpha " << i / kSide << ": " << int{got.red}
                      << "," << int{got.green} << "," << int{got.blue} << " where libpng has "
                      << int{rgb[3 * i]} << "," << int{rgb[3 * i + 1]} << ","
                      << int{rgb[3 * i + 2]};
      }
    }
  }
  EXPECT_EQ(differing, 0);
}
#endif

}  // namespace
}  // namespace namequilt
