// Which codes may stand in a directory name, and the screen code to PETSCII
// conversion.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "c64/screen_codes.h"

namespace namequilt {

// Stops the run at the first illegal byte, naming its row and column.
void check_petscii_art(std::span<const std::uint8_t> art);

// Converts every byte in place; stops the run at the first illegal screen code.
void convert_screencode_art(std::span<std::uint8_t> art);

}  // namespace namequilt
