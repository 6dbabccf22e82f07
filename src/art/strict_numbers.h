// Art as a strict list of numbers: blanks, tabs, commas and line ends
// separate tokens, and every token must be a number from 0 to 255 (decimal,
// or hexadecimal after "$" or "0x").
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace namequilt {

// The value of one token, or nothing when it is no number from 0 to 255.
std::optional<std::uint8_t> strict_number(std::string_view token);

// True when the text holds at least one token and every token is a number.
bool holds_only_numbers(std::span<const std::uint8_t> text);

// The numbers in order; stops the run at the first other token, naming
// `file_name`, its line and column (counted in characters, from 1).
std::vector<std::uint8_t> read_strict_numbers(std::span<const std::uint8_t> text,
                                              std::string_view file_name);

}  // namespace namequilt
