// Which codes may stand in a directory name, and the screen code to PETSCII
// conversion.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace namequilt {

// False for the codes a name cannot hold: the carriage returns $0D and $8D and
// the name padding $A0.
bool is_legal_petscii(std::uint8_t code);

// The PETSCII code that shows screen code `screencode`, or nothing when the
// screen code has no legal PETSCII counterpart.
std::optional<std::uint8_t> screencode_to_petscii(std::uint8_t screencode);

// Stops the run at the first illegal byte, naming its row and column.
void check_petscii_art(std::span<const std::uint8_t> art);

// Converts every byte in place; stops the run at the first illegal screen code.
void convert_screencode_art(std::span<std::uint8_t> art);

}  // namespace namequilt
