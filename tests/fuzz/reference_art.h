// Plain second readings of the art rules, written straight from the rules and
// without sharing code with src/art, for the fuzz targets to compare against.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace namequilt::fuzz {

// The tokens of a number-list text: the text up to its first zero byte, with
// the carriage return of every CR LF pair dropped, cut at blanks, commas and
// line feeds; empty pieces are no tokens.
inline std::vector<std::string> reference_tokens(std::span<const std::uint8_t> text) {
  std::string line_ends_fixed;
  for (std::size_t i = 0; i < text.size() && text[i] != 0; ++i) {
    const bool cr_of_crlf = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
    if (!cr_of_crlf) line_ends_fixed.push_back(static_cast<char>(text[i]));
  }
  std::vector<std::string> tokens;
  std::string token;
  for (const char c : line_ends_fixed) {
    if (std::strchr(" ,\n", c) != nullptr) {
      if (!token.empty()) tokens.push_back(token);
      token.clear();
    } else {
      token.push_back(c);
    }
  }
  if (!token.empty()) tokens.push_back(token);
  return tokens;
}

// The value of a token, taken digit by digit from the last one back with a
// place value that wraps modulo 2^32; nothing when a character is no digit.
inline std::optional<std::uint32_t> reference_number(const std::string& token) {
  std::uint32_t base = 10;
  std::string digits = token;
  if (token.rfind("0x", 0) == 0) {
    base = 16;
    digits = token.substr(2);
  } else if (token.rfind("$", 0) == 0) {
    base = 16;
    digits = token.substr(1);
  }
  const char* const digit_chars = "0123456789abcdef";
  std::uint32_t place = 1;
  std::uint32_t sum = 0;
  for (std::size_t k = digits.size(); k-- > 0;) {
    char c = digits[k];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const char* found = c == '\0' ? nullptr : std::strchr(digit_chars, c);
    const std::uint32_t digit = found ? static_cast<std::uint32_t>(found - digit_chars) : 99;
    if (digit >= base) return std::nullopt;
    sum += digit * place;
    place *= base;
  }
  return sum;
}

inline std::vector<std::uint8_t> reference_text_art(std::span<const std::uint8_t> text) {
  std::vector<std::uint8_t> art;
  for (const std::string& token : reference_tokens(text)) {
    const auto value = reference_number(token);
    if (value && *value <= 255) art.push_back(static_cast<std::uint8_t>(*value));
  }
  return art;
}

inline bool reference_legal_petscii(std::uint8_t b) {
  return (b & 0x7F) != 0x0D && b != 0xA0;
}

// The screen code table: each range and what it adds (modulo 256).
inline std::optional<std::uint8_t> reference_screencode(std::uint8_t s) {
  struct Range {
    int first, last, add;
  };
  static const Range kTable[] = {
      {0x00, 0x1F, 0x40}, {0x20, 0x3F, 0x00}, {0x40, 0x5D, 0x80},  {0x5E, 0x5E, 0xFF - 0x5E},
      {0x5F, 0x5F, 0x80}, {0x61, 0x7F, 0x40}, {0x80, 0x9F, -0x80}, {0xC0, 0xDF, -0x40},
  };
  if (s == 0x8D || s == 0xCD) return std::nullopt;
  for (const Range& range : kTable) {
    if (s >= range.first && s <= range.last) return static_cast<std::uint8_t>(s + range.add);
  }
  return std::nullopt;
}

// What the art stage makes of a source: the art, or the text of the failure
// that stops the run.
struct ArtOutcome {
  std::vector<std::uint8_t> art;
  std::string failure;
};

inline ArtOutcome reference_art_stage(std::span<const std::uint8_t> source, bool text_source,
                                      bool screencodes) {
  ArtOutcome outcome;
  outcome.art = text_source ? reference_text_art(source)
                            : std::vector<std::uint8_t>(source.begin(), source.end());
  if (outcome.art.size() % 16 != 0) {
    outcome.failure = "Art length must be a multiple of 16\n";
    return outcome;
  }
  char message[128];
  for (std::size_t i = 0; i < outcome.art.size(); ++i) {
    const std::uint8_t b = outcome.art[i];
    const auto converted = screencodes ? reference_screencode(b) : std::optional<std::uint8_t>(b);
    if (!converted || !reference_legal_petscii(*converted)) {
      std::snprintf(message, sizeof message,
                    "Art contains illegal %s $%02x in filename %i, char %i\n",
                    screencodes ? "screencode" : "petscii code", b, static_cast<int>(i / 16 + 1),
                    static_cast<int>(i % 16 + 1));
      outcome.failure = message;
      return outcome;
    }
    outcome.art[i] = *converted;
  }
  return outcome;
}

}  // namespace namequilt::fuzz
