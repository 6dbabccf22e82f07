// PETSCII codes that the directory program and the screen editor both act on.
#pragma once

#include <cstdint>

#include "c64/screen_codes.h"

namespace namequilt {

inline constexpr std::uint8_t kBlank = 0x20;
inline constexpr std::uint8_t kQuote = 0x22;
inline constexpr std::uint8_t kPadding = kNamePadding;  // ends a name; a shifted blank
inline constexpr std::uint8_t kReturn = 0x0D;
inline constexpr std::uint8_t kShiftedReturn = 0x8D;
inline constexpr std::uint8_t kDelete = 0x14;
inline constexpr std::uint8_t kInsert = 0x94;
inline constexpr std::uint8_t kReverseOn = 0x12;
inline constexpr std::uint8_t kReverseOff = 0x92;
inline constexpr std::uint8_t kCursorDown = 0x11;
inline constexpr std::uint8_t kCursorUp = 0x91;
inline constexpr std::uint8_t kCursorRight = 0x1D;
inline constexpr std::uint8_t kCursorLeft = 0x9D;
inline constexpr std::uint8_t kHome = 0x13;
inline constexpr std::uint8_t kClear = 0x93;
inline constexpr std::uint8_t kLowerUpperSet = 0x0E;
inline constexpr std::uint8_t kUpperGraphicsSet = 0x8E;
inline constexpr std::uint8_t kPi = 0xFF;

}  // namespace namequilt
