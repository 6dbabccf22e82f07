#include "art/code_rules.h"

#include "art/art_buffer.h"
#include "base/messages.h"

namespace namequilt {
namespace {

// Row and column of byte `index`, counted from 1 as the messages show them.
int row_of(std::size_t index) {
  return static_cast<int>(index / kRowLength) + 1;
}
int column_of(std::size_t index) {
  return static_cast<int>(index % kRowLength) + 1;
}

}  // namespace

void check_petscii_art(std::span<const std::uint8_t> art) {
  for (std::size_t i = 0; i < art.size(); ++i) {
    if (!is_legal_petscii(art[i])) {
      quit_with_format("Art contains illegal petscii code $%02x in filename %i, char %i\n", art[i],
                       row_of(i), column_of(i));
    }
  }
}

void convert_screencode_art(std::span<std::uint8_t> art) {
  for (std::size_t i = 0; i < art.size(); ++i) {
    const auto petscii = screencode_to_petscii(art[i]);
    if (!petscii) {
      quit_with_format("Art contains illegal screencode $%02x in filename %i, char %i\n", art[i],
                       row_of(i), column_of(i));
    }
    art[i] = *petscii;
  }
}

}  // namespace namequilt
