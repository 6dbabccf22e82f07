#include "listing/gif_render.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <span>

#include "base/messages.h"
#include "listing/picture_encoders.h"
#include "listing/png_render.h"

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

[[noreturn]] void refuse_gif(const char* reason) {
  quit_with_format("Couldn't encode GIF animation: %s\n", reason);
}

// The encoder's writer, closed on the way out of a failed encoding.
struct GifWriterCloser {
  const PictureEncoders* encoders;
  void operator()(void* writer) const {
    char ignored[1];
    encoders->gif_close(writer, ignored, sizeof ignored);
  }
};

void put_frame(const PictureEncoders& encoders, void* writer, const ScreenPicture& picture,
               int left, int top, int centiseconds) {
  std::vector<std::uint8_t> indices = palette_indices(picture);
  char error[256] = {};
  if (encoders.gif_put_frame(writer, {indices.data(), picture.width, picture.height}, left, top,
                             centiseconds, error, sizeof error) == 0) {
    refuse_gif(error);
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

  const char* why = nullptr;
  const PictureEncoders* encoders = picture_encoders(&why);
  if (encoders == nullptr || encoders->gif_open == nullptr) {
    quit_with_format("GIF output is not available: %s\n", why != nullptr ? why : "no encoder");
  }

  std::vector<std::uint8_t> bytes;
  std::unique_ptr<void, GifWriterCloser> writer{nullptr, GifWriterCloser{encoders}};
  char error[256] = {};
  for (const GifFrame& frame : frames) {
    if (&frame == &frames.front()) {
      Screen first{std::vector<ScreenRow>(frame.rows.begin(), frame.rows.end()),
                   frame.character_set};
      first.rows.resize(static_cast<std::size_t>(picture_rows));
      const ScreenPicture picture = draw_screen(first);
      writer.reset(encoders->gif_open(picture.width, picture.height,
                                      static_cast<int>(kBorderColour), palette_of_c64(),
                                      byte_sink(bytes), error, sizeof error));
      if (!writer) refuse_gif(error);
      put_frame(*encoders, writer.get(), picture, 0, 0, frame.centiseconds);
    } else {
      put_frame(*encoders, writer.get(), draw_text_rows(frame.rows, frame.character_set),
                kTextLeftPixels, kTextTopPixels + frame.first_row * kCellPixels,
                frame.centiseconds);
    }
  }
  // Closing writes the trailer; the writer is freed either way.
  if (encoders->gif_close(writer.release(), error, sizeof error) == 0) refuse_gif(error);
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
