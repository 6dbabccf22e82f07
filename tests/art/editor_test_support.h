// Byte buffers for the editor-format tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace namequilt::testing {

inline std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

}  // namespace namequilt::testing
