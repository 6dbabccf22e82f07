// The picture encoders loaded from their module on the first picture, so
// that a run that writes none never loads libpng, zlib or giflib.
#include <string>

#include "listing/picture_encoders.h"
#include "platform/loadable_module.h"

// Set by the build: the module's file name, and its directory relative to
// the executable's once installed.
#ifndef NAMEQUILT_ENCODER_MODULE
#define NAMEQUILT_ENCODER_MODULE "namequilt-encoders.so"
#endif
#ifndef NAMEQUILT_MODULE_DIRECTORY
#define NAMEQUILT_MODULE_DIRECTORY "../lib/namequilt"
#endif

namespace namequilt::list {

const PictureEncoders* picture_encoders(const char** why) {
  static std::string reason;
  static const PictureEncoders* const loaded = []() -> const PictureEncoders* {
    void* module = load_module(NAMEQUILT_MODULE_DIRECTORY, NAMEQUILT_ENCODER_MODULE, reason);
    if (module == nullptr) return nullptr;
    static PictureEncoders encoders;
    encoders.encode_png =
        reinterpret_cast<NqEncodePng>(module_symbol(module, "namequilt_encode_png"));
    encoders.gif_open = reinterpret_cast<NqGifOpen>(module_symbol(module, "namequilt_gif_open"));
    encoders.gif_put_frame =
        reinterpret_cast<NqGifPutFrame>(module_symbol(module, "namequilt_gif_put_frame"));
    encoders.gif_close = reinterpret_cast<NqGifClose>(module_symbol(module, "namequilt_gif_close"));
    if (encoders.gif_put_frame == nullptr || encoders.gif_close == nullptr) {
      encoders.gif_open = nullptr;  // all three or none
    }
    reason = std::string(NAMEQUILT_ENCODER_MODULE) + " lacks the encoder";
    return &encoders;
  }();
  if (why != nullptr) *why = reason.c_str();
  return loaded;
}

}  // namespace namequilt::list
