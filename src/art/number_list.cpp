#include "art/number_list.h"

#include <algorithm>

namespace namequilt {
namespace {

constexpr std::uint32_t kByteLimit = 256;

bool is_separator(std::uint8_t c) {
  return c == ' ' || c == ',' || c == '\n';
}

// The value of a digit in base 16 (after "C" locale lower-casing), or a value
// of 16 or more for anything that is not a hexadecimal digit.
std::uint32_t hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0');
  const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  if (lower >= 'a' && lower <= 'f') return static_cast<std::uint32_t>(lower - 'a' + 10);
  return 16;
}

}  // namespace

std::uint32_t parse_art_number(std::string_view token) {
  std::uint32_t base = 10;
  if (token.starts_with("0x")) {
    base = 16;
    token.remove_prefix(2);
  } else if (token.starts_with('$')) {
    base = 16;
    token.remove_prefix(1);
  }
  // Horner's rule modulo 2^32 gives the same sum as adding each digit times a
  // wrapping place value from the last digit back, including the wrap of the
  // place value to 0 after eight hexadecimal digits.
  std::uint32_t sum = 0;
  for (const char c : token) {
    const std::uint32_t digit =
        base == 16 ? hex_digit_value(c)
                   : (c >= '0' && c <= '9' ? static_cast<std::uint32_t>(c - '0') : 10);
    if (digit >= base) return INVALID_NUMBER;
    sum = sum * base + digit;
  }
  return sum;
}

ArtBuffer load_text_art(std::span<const std::uint8_t> text) {
  const auto end_of_text = std::find(text.begin(), text.end(), std::uint8_t{0});
  text = text.first(static_cast<std::size_t>(end_of_text - text.begin()));

  // A carriage return directly before a line feed is part of the line end.
  const auto is_line_end_cr = [&](std::size_t i) {
    return text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
  };
  const auto separates = [&](std::size_t i) { return is_separator(text[i]) || is_line_end_cr(i); };

  ArtBuffer art;
  std::size_t i = 0;
  while (i < text.size()) {
    if (separates(i)) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < text.size() && !separates(i)) ++i;
    const std::string_view token(reinterpret_cast<const char*>(text.data() + start), i - start);
    const std::uint32_t value = parse_art_number(token);
    if (value < kByteLimit) art.push_back(static_cast<std::uint8_t>(value));
  }
  return art;
}

}  // namespace namequilt
