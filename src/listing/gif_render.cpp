#include "listing/gif_render.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <span>

#include "base/messages.h"
#include "listing/png_render.h"

#if NAMEQUILT_HAVE_GIF
#include <gif_lib.h>
#endif

namespace namequilt::list {

#if NAMEQUILT_HAVE_GIF

namespace {

// A frame as the GIF holds it: `rows` from row `first_row` of the text area
// on; the first frame is the whole picture.
struct GifFrame {
  int first_row;
  std::span<const ScreenRow> rows;
  CharacterSet character_set;
  int centiseconds;
};

// The GIF is as tall as the PNG picture of the last screen: rows that an
// earlier, taller screen changed below it are not in the picture, and a
// frame that changes only those lengthens the one before.
std::vector<GifFrame> gif_frames(const ListingPlay& play, int picture_rows) {
  if (play.frames.empty()) return {{0, play.shown.rows, play.shown.character_set, 0}};
  std::vector<GifFrame> frames;
  for (const FrameChange& change : play.frames) {
    const int end = std::min(change.first_row + static_cast<int>(change.rows.size()), picture_rows);
    if (frames.empty()) {
      frames.push_back({0, change.rows, change.character_set, change.centiseconds});
    } else if (change.first_row >= end) {
      frames.back().centiseconds += change.centiseconds;
    } else {
      const auto count = static_cast<std::size_t>(end - change.first_row);
      frames.push_back({change.first_row, std::span(change.rows).first(count), change.character_set,
                        change.centiseconds});
    }
  }
  return frames;
}

int on_gif_write(GifFileType* gif, const GifByteType* data, int length) {
  auto* bytes = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  try {
    bytes->insert(bytes->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    return 0;  // giflib reports the short write
  }
  return length;
}

[[noreturn]] void refuse_gif_error(int error) {
  const char* reason = GifErrorString(error);
  quit_with_format("Couldn't encode GIF animation: %s\n",
                   reason != nullptr ? reason : "unknown error");
}

void check(GifFileType* gif, int result) {
  if (result == GIF_ERROR) refuse_gif_error(gif->Error);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int ignored = 0;
    EGifCloseFile(gif, &ignored);
  }
};
struct ColourMapFreer {
  void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

// NETSCAPE2.0 application extension: play again and again.
void put_loop_forever(GifFileType* gif) {
  static const GifByteType kApplication[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  static const GifByteType kLoopCountZero[] = {1, 0, 0};
  check(gif, EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE));
  check(gif, EGifPutExtensionBlock(gif, sizeof kApplication, kApplication));
  check(gif, EGifPutExtensionBlock(gif, sizeof kLoopCountZero, kLoopCountZero));
  check(gif, EGifPutExtensionTrailer(gif));
}

void put_frame(GifFileType* gif, const ScreenPicture& picture, int left, int top,
               int centiseconds) {
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;  // each frame draws over the ones before
  control.UserInputFlag = false;
  control.DelayTime = std::min(centiseconds, 0xFFFF);
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  const std::size_t length = EGifGCBToExtension(&control, extension);
  check(gif, EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension));
  check(gif, EGifPutImageDesc(gif, left, top, picture.width, picture.height, false, nullptr));
  std::vector<GifPixelType> line(static_cast<std::size_t>(picture.width));
  for (int y = 0; y < picture.height; ++y) {
    const auto row = picture.pixels.begin() + static_cast<std::ptrdiff_t>(y) * picture.width;
    std::transform(row, row + picture.width, line.begin(),
                   [](Colour colour) { return static_cast<GifPixelType>(colour); });
    check(gif, EGifPutLine(gif, line.data(), picture.width));
  }
}

}  // namespace

bool gif_output_available() {
  return true;
}

std::vector<std::uint8_t> encode_listing_gif(const ListingPlay& play) {
  if (play.too_long) {
    quit_with_message(
        "Couldn't encode GIF animation: the listing changes the screen too often to play");
  }
  const int picture_rows = std::max(static_cast<int>(play.shown.rows.size()), kPictureMinimumRows);
  const std::vector<GifFrame> frames = gif_frames(play, picture_rows);

  std::vector<std::uint8_t> bytes;
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif{EGifOpen(&bytes, on_gif_write, &error)};
  if (!gif) refuse_gif_error(error);
  EGifSetGifVersion(gif.get(), true);  // GIF89a, for the delays and the loop
  GifColorType colours[kPalette.size()];
  for (std::size_t index = 0; index < kPalette.size(); ++index) {
    colours[index] = {kPalette[index].red, kPalette[index].green, kPalette[index].blue};
  }
  const std::unique_ptr<ColorMapObject, ColourMapFreer> colour_map{
      GifMakeMapObject(static_cast<int>(kPalette.size()), colours)};
  if (!colour_map) refuse_gif_error(E_GIF_ERR_NOT_ENOUGH_MEM);

  for (const GifFrame& frame : frames) {
    if (&frame == &frames.front()) {
      Screen first{std::vector<ScreenRow>(frame.rows.begin(), frame.rows.end()),
                   frame.character_set};
      first.rows.resize(static_cast<std::size_t>(picture_rows));
      const ScreenPicture picture = draw_screen(first);
      check(gif.get(), EGifPutScreenDesc(gif.get(), picture.width, picture.height, 8,
                                         static_cast<int>(kBorderColour), colour_map.get()));
      put_loop_forever(gif.get());
      put_frame(gif.get(), picture, 0, 0, frame.centiseconds);
    } else {
      put_frame(gif.get(), draw_text_rows(frame.rows, frame.character_set), kTextLeftPixels,
                kTextTopPixels + frame.first_row * kCellPixels, frame.centiseconds);
    }
  }
  // Closing writes the trailer; the file is freed either way.
  if (EGifCloseFile(gif.release(), &error) == GIF_ERROR) refuse_gif_error(error);
  return bytes;
}

#else  // built without giflib

bool gif_output_available() {
  return false;
}

std::vector<std::uint8_t> encode_listing_gif(const ListingPlay&) {
#if defined(_WIN32)
  quit_with_message("GIF output is not available in the Windows build of namequilt-list");
#else
  quit_with_message(
      "GIF output is not available: namequilt-list was built without giflib "
      "(install libgif-dev and build it again)");
#endif
}

#endif

}  // namespace namequilt::list
