/*
 * Tests turning a recorded listing play into a GIF. Hand-made screens are recorded into a
 * ListingPlay, encoded to bytes and decoded again with giflib's own reader, so the checks rest on
 * what a GIF reader sees and not on the encoder's own data. The decoded frames are laid over one
 * another, and the result has to match draw_screen's picture of the last screen pixel by pixel. In
 * a build without giflib the round trip drops out, and a single test checks that encoding and
 * writing are both refused.
 */
#include "listing/gif_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "failure_matchers.h"
#include "listing/png_render.h"
#include "tools/list/list_command.h"

#if NAMEQUILT_HAVE_GIF
#include <gif_lib.h>
#endif

namespace namequilt::list {
namespace {

// A screen of `rows` rows with `text` (capital letters) on row `row`.
Screen screen_with(int rows, int row, const std::string& text, Colour colour = kTextColour) {
  Screen screen;
  screen.rows.resize(static_cast<std::size_t>(rows));
  // Screen codes count the capitals from 1, so 'A' becomes 1 and 'L' becomes 12. With an empty
  // `text` the body does not run and `row` is not used, which is why `rows` may be 0 then.
  for (std::size_t i = 0; i < text.size(); ++i) {
    screen.rows[static_cast<std::size_t>(row)][i] =
        ScreenCell{static_cast<std::uint8_t>(text[i] - 'A' + 1), false, colour};
  }
  return screen;
}

// Records the screens before the last as frames and hands the last one to finish_play together
// with the cursor. `screens` must hold at least one screen, because back() is taken
// unconditionally.
ListingPlay played(const std::vector<Screen>& screens, const ScreenCursor& cursor) {
  ListingPlay play;
  for (std::size_t i = 0; i + 1 < screens.size(); ++i) record_frame(play, screens[i]);
  finish_play(play, screens.back(), cursor);
  return play;
}

#if NAMEQUILT_HAVE_GIF

// What giflib's own reader makes of the bytes: the screen's size, each
// frame's place, size and delay, and the picture all frames leave, drawn
// one over the other as a viewer draws them.
struct ReadGif {
  int width = 0;
  int height = 0;
  struct Frame {
    int left, top, width, height, centiseconds;
  };
  std::vector<Frame> frames;
  std::vector<Rgb> picture;
  bool loops = false;
};

// The bytes are borrowed, so the vector has to outlive the decode; `at` is the offset of the next
// unread byte.
struct MemoryReader {
  const std::vector<std::uint8_t>* bytes;
  std::size_t at = 0;
};

// Copies at most what is left, so `at` cannot pass the end. Near the end it returns less than
// `length`, which giflib treats as a read error, so a truncated GIF fails the decode.
int read_from_memory(GifFileType* gif, GifByteType* into, int length) {
  auto* reader = static_cast<MemoryReader*>(gif->UserData);
  const std::size_t count =
      std::min(static_cast<std::size_t>(length), reader->bytes->size() - reader->at);
  std::memcpy(into, reader->bytes->data() + reader->at, count);
  reader->at += count;
  return static_cast<int>(count);
}

ReadGif read_gif(const std::vector<std::uint8_t>& bytes) {
  ReadGif read;
  // DGifOpen stores this address as UserData and already reads the header through it, so the
  // reader has to stay alive until DGifCloseFile.
  MemoryReader reader{&bytes};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, read_from_memory, &error);
  if (gif == nullptr) {
    ADD_FAILURE() << "giflib: " << GifErrorString(error);
    return read;
  }
  // From here on the handle exists: the error code is in gif->Error, and the handle has to be
  // closed before returning.
  if (DGifSlurp(gif) != GIF_OK) {
    ADD_FAILURE() << "giflib: " << GifErrorString(gif->Error);
    DGifCloseFile(gif, &error);
    return read;
  }
  read.width = gif->SWidth;
  read.height = gif->SHeight;
  // A pixel that no frame covers keeps this start colour, so it compares as 1,2,3 and not as a
  // black that might be expected there.
  read.picture.assign(static_cast<std::size_t>(read.width) * read.height, Rgb{1, 2, 3});
  const ColorMapObject* colours = gif->SColorMap;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    const GifImageDesc& desc = image.ImageDesc;
    // giflib reports an unspecified disposal for a frame without a control block, so such a frame
    // fails the first check below. Both checks guard the drawing loop, which neither clears
    // between frames nor skips transparent pixels.
    GraphicsControlBlock control{};
    DGifSavedExtensionToGCB(gif, i, &control);
    EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT);
    EXPECT_EQ(control.TransparentColor, NO_TRANSPARENT_COLOR);
    read.frames.push_back({desc.Left, desc.Top, desc.Width, desc.Height, control.DelayTime});
    for (int y = 0; y < desc.Height; ++y) {
      for (int x = 0; x < desc.Width; ++x) {
        const GifColorType c = colours->Colors[image.RasterBits[y * desc.Width + x]];
        read.picture[static_cast<std::size_t>(desc.Top + y) * read.width + desc.Left + x] =
            Rgb{c.Red, c.Green, c.Blue};
      }
    }
    // The identifier is 11 bytes without a terminator, hence the length test before memcmp. The
    // repeat count that follows it is not read.
    for (int e = 0; e < image.ExtensionBlockCount; ++e) {
      const ExtensionBlock& block = image.ExtensionBlocks[e];
      if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
          std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0) {
        read.loops = true;
      }
    }
  }
  // Closing frees the colour map and the saved images; `read` holds copies of what it needs from
  // them.
  DGifCloseFile(gif, &error);
  return read;
}

::testing::AssertionResult is_picture_of(const ReadGif& gif, const Screen& screen) {
  const ScreenPicture picture = draw_screen(screen);
  // The sizes are compared first because the loop indexes gif.picture with coordinates from
  // `picture`.
  if (gif.width != picture.width || gif.height != picture.height) {
    return ::testing::AssertionFailure() << "size " << gif.width << "x" << gif.height
                                         << ", picture " << picture.width << "x" << picture.height;
  }
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const Rgb expected = colour_rgb(picture.at(x, y));
      const Rgb actual = gif.picture[static_cast<std::size_t>(y) * gif.width + x];
      if (actual.red != expected.red || actual.green != expected.green ||
          actual.blue != expected.blue) {
        return ::testing::AssertionFailure() << "pixel " << x << "," << y << " differs";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(EncodeListingGif, PlaysTheChangedRowsAndEndsOnThePngPicture) {
  EXPECT_TRUE(gif_output_available());
  const std::vector<Screen> screens = {screen_with(25, 0, ""), screen_with(25, 3, "LINE"),
                                       screen_with(25, 3, "LINE", Colour::Red)};
  const ListingPlay play = played(screens, {4, 0, Colour::White});
  const ReadGif gif = read_gif(encode_listing_gif(play));
  // The three screens give one frame apiece, and every cursor blink adds two.
  ASSERT_EQ(gif.frames.size(), 3u + 2u * kCursorBlinks);
  EXPECT_TRUE(gif.loops);
  // The first frame is the whole picture; each later one the rows it changes.
  EXPECT_EQ(gif.frames[0].left, 0);
  EXPECT_EQ(gif.frames[0].top, 0);
  EXPECT_EQ(gif.frames[0].width, gif.width);
  EXPECT_EQ(gif.frames[0].height, gif.height);
  for (std::size_t i = 1; i < gif.frames.size(); ++i) {
    SCOPED_TRACE(i);
    // Frames 1 and 2 write LINE and then recolour it, both on row 3; the later frames blink the
    // cursor on row 4.
    const int row = i < 3 ? 3 : 4;
    EXPECT_EQ(gif.frames[i].left, kTextLeftPixels);
    EXPECT_EQ(gif.frames[i].top, kTextTopPixels + row * kCellPixels);
    EXPECT_EQ(gif.frames[i].width, kScreenColumns * kCellPixels);
    EXPECT_EQ(gif.frames[i].height, kCellPixels);
    EXPECT_EQ(gif.frames[i].centiseconds, i < 3 ? kFrameCentiseconds : kBlinkCentiseconds);
  }
  // The expected picture is drawn without a cursor, so the last blink frame has to leave the
  // cursor's cell as the screen has it.
  EXPECT_TRUE(is_picture_of(gif, screens.back()));
}

// The whole listing's tall screen: the GIF is as tall as the last screen's
// picture, so a taller screen before a clear shows only its top rows, and a
// frame that changes only rows below them lengthens the one before.
TEST(EncodeListingGif, IsAsTallAsTheLastScreensPicture) {
  const std::vector<Screen> screens = {screen_with(0, 0, ""), screen_with(40, 30, "LOW"),
                                       screen_with(40, 3, "HIGH"), screen_with(26, 1, "END")};
  const ListingPlay play = played(screens, {25, 0, kTextColour});
  const ReadGif gif = read_gif(encode_listing_gif(play));
  ASSERT_EQ(gif.height, (26 + 2 * kBorderRows) * kCellPixels);
  // The start with the row-30 frame merged into it; HIGH down to LOW's row,
  // cut at the picture's last row; END and HIGH blanked; the blinks.
  ASSERT_EQ(gif.frames.size(), 3u + 2u * kCursorBlinks);
  EXPECT_EQ(gif.frames[0].centiseconds, 2 * kFrameCentiseconds);
  EXPECT_EQ(gif.frames[1].top, kTextTopPixels + 3 * kCellPixels);
  // LOW on row 30 goes and HIGH on row 3 comes, so rows 3 to 30 change; the picture ends at row
  // 25, which leaves 26 - 3 = 23 rows.
  EXPECT_EQ(gif.frames[1].height, 23 * kCellPixels);
  EXPECT_EQ(gif.frames[2].top, kTextTopPixels + kCellPixels);
  // END appears on row 1 and HIGH disappears from row 3, so the frame spans rows 1 to 3.
  EXPECT_EQ(gif.frames[2].height, 3 * kCellPixels);
  EXPECT_EQ(gif.frames[3].top, kTextTopPixels + 25 * kCellPixels);
  EXPECT_TRUE(is_picture_of(gif, screens.back()));
}

TEST(EncodeListingGif, RefusesAPlayThatChangesTooMuch) {
  ListingPlay play;
  // Setting the flag by hand spares recording a play long enough to raise it.
  play.too_long = true;
  EXPECT_STOPS_WITH(
      encode_listing_gif(play), Stream::Out,
      "Couldn't encode GIF animation: the listing changes the screen too often to play\n");
}

TEST(WriteListingGif, WritesTheEncodedBytesAndReportsAnUnwritablePath) {
  const ListingPlay play = played({screen_with(25, 0, "A"), screen_with(25, 0, "AB")}, {});
  const std::filesystem::path directory =
      std::filesystem::path(::testing::TempDir()) / "namequilt-gif-test";
  // Leftovers of an earlier run would let an old play.gif stand in for the one written below.
  std::filesystem::remove_all(directory);
  std::filesystem::create_directories(directory);
  const std::string path = (directory / "play.gif").string();
  write_listing_gif(play, path);
  std::ifstream file(path, std::ios::binary);
  // The empty braces are the end-of-stream iterator. The comparison below also needs the encoder
  // to give the same bytes for the same play twice.
  const std::vector<std::uint8_t> written{std::istreambuf_iterator<char>(file), {}};
  EXPECT_EQ(written, encode_listing_gif(play));
  // The "missing" directory is not created, so opening the file fails with the system's own
  // message, expected on Stream::Err.
  EXPECT_STOPS_WITH(write_listing_gif(play, (directory / "missing" / "play.gif").string()),
                    Stream::Err, "Couldn't write GIF file: No such file or directory\n");
  std::filesystem::remove_all(directory);
}

#else

TEST(EncodeListingGif, IsRefusedWithoutGiflib) {
  EXPECT_FALSE(gif_output_available());
  const ListingPlay play = played({screen_with(25, 0, "A")}, {});
#if defined(_WIN32)
  const std::string refusal =
      "GIF output is not available in the Windows build of namequilt-list\n";
#else
  const std::string refusal =
      "GIF output is not available: namequilt-list was built without giflib (install libgif-dev "
      "and build it again)\n";
#endif
  EXPECT_STOPS_WITH(encode_listing_gif(play), Stream::Out, refusal);
  // The refusal has to come before the output file is opened, or an empty file would be left at
  // this path.
  const std::string path = ::testing::TempDir() + "namequilt-refused.gif";
  EXPECT_STOPS_WITH(write_listing_gif(play, path), Stream::Out, refusal);
  EXPECT_FALSE(std::filesystem::exists(path));
}

#endif

}  // namespace
}  // namespace namequilt::list
