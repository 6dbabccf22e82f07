// The art: a sequence of bytes, 16 to a directory name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace namequilt {

using ArtBuffer = std::vector<std::uint8_t>;

inline constexpr std::size_t kRowLength = 16;

enum class SourceMode { Text, Binary };
enum class CodeMode { Screencodes, Petscii };

}  // namespace namequilt
