// The picture encoders linked into the program itself: for builds without
// loadable modules, and for the tests, which call the encoders directly.
#include "listing/picture_encoders.h"

namespace namequilt::list {

const PictureEncoders* picture_encoders(const char**) {
  static const PictureEncoders encoders = [] {
    PictureEncoders linked;
#if NAMEQUILT_HAVE_PNG
    linked.encode_png = namequilt_encode_png;
#endif
#if NAMEQUILT_HAVE_GIF
    linked.gif_open = namequilt_gif_open;
    linked.gif_put_frame = namequilt_gif_put_frame;
    linked.gif_close = namequilt_gif_close;
#endif
    return linked;
  }();
  return &encoders;
}

}  // namespace namequilt::list
