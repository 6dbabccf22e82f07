#include "art/strict_numbers.h"

#include <string>
#include <string_view>

#include "art/art_buffer.h"
#include "base/messages.h"

namespace namequilt {
namespace {

constexpr unsigned kByteLimit = 256;
// A token shown in a message is cut to this many bytes.
constexpr std::size_t kShownTokenLength = 24;

bool is_separator(std::uint8_t c) {
  return c == ' ' || c == '\t' || c == ',' || c == '\n' || c == '\r';
}

int digit_value(char c, unsigned base) {
  if (c >= '0' && c <= '9') return c - '0';
  if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Calls `visit(token, line, column)` for each token; stops when it returns false.
// A byte order mark, which editors on some systems put before UTF-8 text, is
// skipped as the typed form skips it.
template <typename Visit>
void for_each_token(std::span<const std::uint8_t> text, Visit&& visit) {
  std::size_t line = 1;
  std::size_t column = 1;
  const std::string_view start(reinterpret_cast<const char*>(text.data()), text.size());
  for (std::size_t i = start.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
       i < text.size();) {
    if (is_separator(text[i])) {
      if (text[i] == '\n') {
        ++line;
        column = 1;
      } else {
        // A carriage return takes a column too, but the line feed after it starts the count again.
        ++column;
      }
      ++i;
      continue;
    }
    const std::size_t start = i;
    const std::size_t start_column = column;
    while (i < text.size() && !is_separator(text[i])) {
      column += (text[i] & 0xC0) != 0x80;  // one column per UTF-8 character
      ++i;
    }
    const std::string_view token(reinterpret_cast<const char*>(text.data()) + start, i - start);
    if (!visit(token, line, start_column)) return;
  }
}

std::string shown_token(std::string_view token) {
  // The cut is made before the text is made printable, so the limit counts bytes of the token as
  // read.
  std::string shown = printable_text(token.substr(0, kShownTokenLength));
  if (token.size() > kShownTokenLength) shown += "...";
  return shown;
}

}  // namespace

std::optional<std::uint8_t> strict_number(std::string_view token) {
  unsigned base = 10;
  // Only a lower-case x marks hexadecimal: in 0X1F the X is no decimal digit and the token is
  // refused.
  if (token.starts_with("0x")) {
    base = 16;
    token.remove_prefix(2);
  } else if (token.starts_with("$")) {
    base = 16;
    token.remove_prefix(1);
  }
  // A bare "$" or "0x" has no digits left and is no number.
  if (token.empty()) return std::nullopt;
  unsigned value = 0;
  for (const char c : token) {
    const int digit = digit_value(c, base);
    if (digit < 0) return std::nullopt;
    value = value * base + static_cast<unsigned>(digit);
    // Testing after each digit keeps the sum from overflowing however long the token is: it never
    // exceeds 255 * 16 + 15. Leading zeros pass, so 007 gives 7.
    if (value >= kByteLimit) return std::nullopt;
  }
  return static_cast<std::uint8_t>(value);
}

bool holds_only_numbers(std::span<const std::uint8_t> text) {
  bool any = false;
  bool all = true;
  for_each_token(text, [&](std::string_view token, std::size_t, std::size_t) {
    any = true;
    all = strict_number(token).has_value();
    // Stopping at the first bad token also keeps a later good one from setting all back to true.
    return all;
  });
  return any && all;
}

std::vector<std::uint8_t> read_strict_numbers(std::span<const std::uint8_t> text,
                                              std::string_view file_name) {
  std::vector<std::uint8_t> codes;
  for_each_token(text, [&](std::string_view token, std::size_t line, std::size_t column) {
    const auto value = strict_number(token);
    if (!value) {
      // Appended, not prefixed: g++ 12's -O2 warns (-Wrestrict, falsely) on
      // a literal put before a temporary string.
      std::string why(1, '"');
      why += shown_token(token);
      why += "\" is not a number from 0 to 255";
      stop_at_text_place(file_name, line, column, why);
    }
    codes.push_back(*value);
    return true;
  });
  return codes;
}

}  // namespace namequilt
