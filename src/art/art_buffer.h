// The art: a sequence of bytes, 16 to a directory name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace namequilt {

using ArtBuffer = std::vector<std::uint8_t>;

inline constexpr std::size_t kRowLength = 16;

// The UTF-8 byte order mark that text art may start with; the readers skip it.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

enum class SourceMode { Text, Binary };
enum class CodeMode { Screencodes, Petscii };

}  // namespace namequilt
