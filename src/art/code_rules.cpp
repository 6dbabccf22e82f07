#include "art/code_rules.h"

#include <cstdio>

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

// Stops the run at the illegal byte `index` of the art, named by its row and
// column, which also make the failure's place.
[[noreturn]] void refuse_byte(const char* what, std::uint8_t code, std::size_t index) {
  char text[80];
  std::snprintf(text, sizeof text, "Art contains illegal %s $%02x in filename %i, char %i\n", what,
                code, row_of(index), column_of(index));
  Failure failure{Stream::Out, text};
  failure.place.row = static_cast<std::size_t>(row_of(index));
  failure.place.cell = static_cast<std::size_t>(column_of(index));
  throw failure;
}

}  // namespace

void check_petscii_art(std::span<const std::uint8_t> art) {
  for (std::size_t i = 0; i < art.size(); ++i) {
    if (!is_legal_petscii(art[i])) {
      refuse_byte("petscii code", art[i], i);
    }
  }
}

void convert_screencode_art(std::span<std::uint8_t> art) {
  for (std::size_t i = 0; i < art.size(); ++i) {
    const auto petscii = screencode_to_petscii(art[i]);
    if (!petscii) {
      refuse_byte("screencode", art[i], i);
    }
    art[i] = *petscii;
  }
}

}  // namespace namequilt
