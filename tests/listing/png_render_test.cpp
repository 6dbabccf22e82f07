/*
 * Tests drawing a screen as a picture and writing that picture as a PNG. draw_screen gives one
 * palette colour per pixel, border included, and its tests run with or without libpng. With
 * libpng, the encoded bytes are decoded again and compared with draw_screen's own output, so the
 * drawing tests are what tie the PNG to the glyphs; a written file is then compared with the
 * encoded bytes. Without libpng, encoding and writing must both stop with a message.
 */
#include "listing/png_render.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "c64/charset.h"
#include "failure_matchers.h"
#include "tools/list/list_command.h"

#if NAMEQUILT_HAVE_PNG
#include <png.h>
#endif

namespace namequilt::list {
namespace {

constexpr int kCell = kGlyphSize * kPictureScale;
constexpr int kTextLeft = kBorderColumns * kCell;
constexpr int kTextTop = kBorderRows * kCell;
constexpr int kPictureWidth = (kScreenColumns + 2 * kBorderColumns) * kCell;

// A screen with an 'A' in white at the top left, a reverse 'B' in yellow
// beside it, and `rows` rows in all.
Screen sample_screen(int rows = 3) {
  Screen screen;
  // There must be at least one row, since row 0 is written next. The other cells keep their
  // default value, which the tests expect to draw as background.
  screen.rows.resize(static_cast<std::size_t>(rows));
  screen.rows[0][0] = ScreenCell{0x01, false, Colour::White};
  screen.rows[0][1] = ScreenCell{0x02, true, Colour::Yellow};
  return screen;
}

// Bit 7 of a glyph byte is the leftmost pixel: x = 0 tests $80, x = 3 tests $10 and x = 7 tests
// $01.
bool glyph_pixel(std::uint8_t screen_code, int x, int y) {
  return (screen_code_glyph(screen_code, CharacterSet::UpperGraphics)[y] & (0x80 >> x)) != 0;
}

TEST(DrawScreen, FillsShortScreensUpToTwentyFiveRowsInsideTheBorder) {
  const ScreenPicture short_screen = draw_screen(sample_screen(3));
  EXPECT_EQ(short_screen.width, kPictureWidth);
  EXPECT_EQ(short_screen.height, (25 + 2 * kBorderRows) * kCell);
  EXPECT_EQ(short_screen.pixels.size(),
            static_cast<std::size_t>(short_screen.width) * short_screen.height);
  const ScreenPicture long_screen = draw_screen(sample_screen(30));
  EXPECT_EQ(long_screen.height, (30 + 2 * kBorderRows) * kCell);
}

TEST(DrawScreen, FramesTheTextAreaWithTheBorderColour) {
  const ScreenPicture picture = draw_screen(sample_screen());
  // Both ends are exclusive: text_right and text_bottom are the first border pixels, and one less
  // in each is still inside the text area.
  const int text_right = kTextLeft + kScreenColumns * kCell;
  const int text_bottom = picture.height - kBorderRows * kCell;
  EXPECT_EQ(picture.at(0, 0), kBorderColour);
  EXPECT_EQ(picture.at(kTextLeft - 1, kTextTop), kBorderColour);
  EXPECT_EQ(picture.at(text_right, kTextTop), kBorderColour);
  EXPECT_EQ(picture.at(kTextLeft, kTextTop - 1), kBorderColour);
  EXPECT_EQ(picture.at(kTextLeft, text_bottom), kBorderColour);
  EXPECT_EQ(picture.at(picture.width - 1, picture.height - 1), kBorderColour);
  EXPECT_EQ(picture.at(text_right - 1, text_bottom - 1), kBackgroundColour);
  EXPECT_EQ(picture.at(kTextLeft, kTextTop + kCell), kBackgroundColour);
}

// Every C64 pixel of a cell is a square of kPictureScale picture pixels, in
// the cell's colour where the glyph has ink (or, reversed, where it has none).
TEST(DrawScreen, DrawsEachCellFromItsGlyphScaledAndReversed) {
  const ScreenPicture picture = draw_screen(sample_screen());
  for (int y = 0; y < kCell; ++y) {
    for (int x = 0; x < kCell; ++x) {
      // Division finds the glyph pixel behind a picture pixel: at a scale of 2, x = 6 and x = 7
      // both come from glyph column 3.
      const int glyph_x = x / kPictureScale;
      const int glyph_y = y / kPictureScale;
      const Colour plain = glyph_pixel(0x01, glyph_x, glyph_y) ? Colour::White : kBackgroundColour;
      const Colour reverse =
          glyph_pixel(0x02, glyph_x, glyph_y) ? kBackgroundColour : Colour::Yellow;
      EXPECT_EQ(picture.at(kTextLeft + x, kTextTop + y), plain) << x << "," << y;
      EXPECT_EQ(picture.at(kTextLeft + kCell + x, kTextTop + y), reverse) << x << "," << y;
    }
  }
}

TEST(DrawScreen, UsesTheScreensCharacterSet) {
  Screen screen = sample_screen();
  screen.character_set = CharacterSet::LowerUpper;
  const ScreenPicture picture = draw_screen(screen);
  const Glyph& small_a = screen_code_glyph(0x01, CharacterSet::LowerUpper);
  for (int y = 0; y < kGlyphSize; ++y) {
    for (int x = 0; x < kGlyphSize; ++x) {
      const bool ink = (small_a[y] & (0x80 >> x)) != 0;
      // One corner of each scaled square is enough here, as the test above checks the squares in
      // full.
      EXPECT_EQ(picture.at(kTextLeft + x * kPictureScale, kTextTop + y * kPictureScale),
                ink ? Colour::White : kBackgroundColour);
    }
  }
}

#if NAMEQUILT_HAVE_PNG

// Holds the size twice: the ihdr fields come straight from the file's bytes, width and height from
// libpng. The latter stay zero when decoding fails, so callers compare them before using at().
struct DecodedPng {
  std::uint32_t ihdr_width = 0;
  std::uint32_t ihdr_height = 0;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;

  Rgb at(int x, int y) const {
    // Three bytes a pixel, with no padding between rows: in a picture 10 wide, (2, 1) starts at (1
    // * 10 + 2) * 3 = 36.
    const std::size_t offset = (static_cast<std::size_t>(y) * width + x) * 3;
    return Rgb{rgb[offset], rgb[offset + 1], rgb[offset + 2]};
  }
};

// Widens each byte before shifting, as a first byte of $80 or more shifted by 24 would not fit a
// signed 32-bit int. The bytes 00 00 01 40 give 256 + 64 = 320.
std::uint32_t big_endian_32(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  return (std::uint32_t{bytes[offset]} << 24) | (std::uint32_t{bytes[offset + 1]} << 16) |
         (std::uint32_t{bytes[offset + 2]} << 8) | std::uint32_t{bytes[offset + 3]};
}

// Decodes with libpng's own reader, so a malformed file fails here.
DecodedPng decode_png(const std::vector<std::uint8_t>& bytes) {
  DecodedPng decoded;
  const std::vector<std::uint8_t> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The 24 bytes are the signature (8), the first chunk's length and type (4 each) and the width
  // and height (4 each). ASSERT needs a function returning void, hence a check followed by a
  // return.
  EXPECT_GE(bytes.size(), 24u);
  if (bytes.size() < 24) return decoded;
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 8), signature);
  EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "IHDR");
  decoded.ihdr_width = big_endian_32(bytes, 16);
  decoded.ihdr_height = big_endian_32(bytes, 20);

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
    ADD_FAILURE() << "libpng: " << image.message;
    return decoded;
  }
  // Must be set before PNG_IMAGE_SIZE, which works out the buffer's size from the format.
  image.format = PNG_FORMAT_RGB;
  decoded.rgb.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, decoded.rgb.data(), 0, nullptr) == 0) {
    ADD_FAILURE() << "libpng: " << image.message;
    decoded.rgb.clear();
    return decoded;
  }
  decoded.width = static_cast<int>(image.width);
  decoded.height = static_cast<int>(image.height);
  return decoded;
}

void expect_colour(const DecodedPng& png, int x, int y, Colour colour) {
  const Rgb expected = colour_rgb(colour);
  const Rgb actual = png.at(x, y);
  EXPECT_EQ(actual.red, expected.red) << "at " << x << "," << y;
  EXPECT_EQ(actual.green, expected.green) << "at " << x << "," << y;
  EXPECT_EQ(actual.blue, expected.blue) << "at " << x << "," << y;
}

// The first glyph pixel of a screen code, as (x, y) in the glyph.
std::pair<int, int> first_ink(std::uint8_t screen_code) {
  for (int y = 0; y < kGlyphSize; ++y) {
    for (int x = 0; x < kGlyphSize; ++x) {
      if (glyph_pixel(screen_code, x, y)) return {x, y};
    }
  }
  // A glyph without ink gives (-1, -1), which callers rule out before using the coordinates.
  return {-1, -1};
}

TEST(EncodeScreenPng, HoldsThePictureInThePalettesColours) {
  EXPECT_TRUE(png_output_available());
  const std::vector<std::uint8_t> bytes = encode_screen_png(sample_screen());
  const DecodedPng png = decode_png(bytes);
  const ScreenPicture picture = draw_screen(sample_screen());
  EXPECT_EQ(png.ihdr_width, static_cast<std::uint32_t>(picture.width));
  EXPECT_EQ(png.ihdr_height, static_cast<std::uint32_t>(picture.height));
  ASSERT_EQ(png.width, picture.width);
  ASSERT_EQ(png.height, picture.height);

  expect_colour(png, 0, 0, kBorderColour);
  expect_colour(png, kTextLeft + 5 * kCell, kTextTop + kCell, kBackgroundColour);
  const auto [a_x, a_y] = first_ink(0x01);
  ASSERT_GE(a_x, 0);
  expect_colour(png, kTextLeft + a_x * kPictureScale, kTextTop + a_y * kPictureScale,
                Colour::White);
  const auto [b_x, b_y] = first_ink(0x02);
  ASSERT_GE(b_x, 0);
  // B is reversed, so its ink shows the background. The yellow check after it relies on the glyph
  // having no ink in its bottom left corner.
  expect_colour(png, kTextLeft + kCell + b_x * kPictureScale, kTextTop + b_y * kPictureScale,
                kBackgroundColour);
  expect_colour(png, kTextLeft + kCell, kTextTop + kCell - 1, Colour::Yellow);

  for (int y = 0; y < png.height; ++y) {  // and all the rest
    for (int x = 0; x < png.width; ++x) {
      const Rgb expected = colour_rgb(picture.at(x, y));
      const Rgb actual = png.at(x, y);
      if (actual.red != expected.red || actual.green != expected.green ||
          actual.blue != expected.blue) {
        // Ends the test at the first wrong pixel, so a shifted picture gives one message, not
        // thousands.
        FAIL() << "pixel " << x << "," << y << " differs from the drawn picture";
      }
    }
  }
}

class WriteScreenPng : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array.
    char pattern[] = "/tmp/namequilt-png-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    directory_ = pattern;
  }
  void TearDown() override {
    // TearDown runs even after a fatal failure in SetUp; directory_ is then still empty and
    // nothing is removed.
    if (!directory_.empty()) std::filesystem::remove_all(directory_);
  }
  std::string directory_;
};

TEST_F(WriteScreenPng, WritesTheEncodedBytes) {
  const std::string path = directory_ + "/screen.png";
  write_screen_png(sample_screen(), path);
  std::ifstream file(path, std::ios::binary);
  const std::vector<std::uint8_t> written{std::istreambuf_iterator<char>(file), {}};
  // Encodes the screen a second time, so the encoder must give the same bytes for the same screen.
  EXPECT_EQ(written, encode_screen_png(sample_screen()));
}

TEST_F(WriteScreenPng, ReportsAnUnwritablePathAsASystemError) {
  // Nothing creates the missing directory, so the file can't be opened and the message ends with
  // the system's text for that error.
  EXPECT_STOPS_WITH(write_screen_png(sample_screen(), directory_ + "/missing/screen.png"),
                    Stream::Err, "Couldn't write PNG file: No such file or directory\n");
}

#else

TEST(EncodeScreenPng, IsRefusedWithoutLibpngNamingThePackage) {
#if defined(_WIN32)
  const std::string kRefused =
      "PNG output is not available in the Windows build of namequilt-list\n";
#else
  const std::string kRefused =
      "PNG output is not available: namequilt-list was built without libpng (install "
      "libpng-dev and build it again)\n";
#endif
  EXPECT_FALSE(png_output_available());
  EXPECT_STOPS_WITH(encode_screen_png(sample_screen()), Stream::Out, kRefused);
  const std::string path = ::testing::TempDir() + "namequilt-refused.png";
  // Writing must be refused with the same message as encoding, and before the file is created, or
  // the last check would find one left behind.
  EXPECT_STOPS_WITH(write_screen_png(sample_screen(), path), Stream::Out, kRefused);
  EXPECT_FALSE(std::filesystem::exists(path));
}

#endif

}  // namespace
}  // namespace namequilt::list
