// Screen codes and PETSCII: which PETSCII code prints the character that a
// screen code shows, and which codes a directory name can hold.
#pragma once

#include <cstdint>
#include <optional>

namespace namequilt {

// The shifted blank, with which the drive pads names to 16 bytes; no name
// can hold it as a character.
inline constexpr std::uint8_t kNamePadding = 0xA0;

// The bit of a screen code that shows its character reversed.
inline constexpr std::uint8_t kReverseBit = 0x80;

// False for the codes a name cannot hold: the carriage returns $0D and $8D and
// the name padding $A0.
bool is_legal_petscii(std::uint8_t code);

// The PETSCII code that shows screen code `screencode`, or nothing when the
// screen code has no legal PETSCII counterpart.
std::optional<std::uint8_t> screencode_to_petscii(std::uint8_t screencode);

}  // namespace namequilt
