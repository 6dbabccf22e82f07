/*
 * Guesses the form of a file from cheap tests on its raw bytes or its name. Nothing is parsed in
 * full: a match means the file is worth handing to a reader, which may still refuse it. The byte
 * tests view the caller's data as text without copying it.
 */
#include "art/editor_detect.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "art/art_buffer.h"

namespace namequilt {
namespace {

constexpr std::string_view kFramebufsKey = "\"framebufs\"";
constexpr std::string_view kFramePrefix = "frame";
// The escape \x89 ends at the P, which is no hexadecimal digit, so this is eight bytes.
constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool petmate_text(std::string_view text) {
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    text.remove_prefix(kByteOrderMark.size());
  const auto first = std::find_if_not(text.begin(), text.end(), is_blank);
  // The key may stand at any depth.
  return first != text.end() && *first == '{' && text.find(kFramebufsKey) != std::string_view::npos;
}

// "frame", digits, then "[...]", "=" and "{" with blanks between.
bool declares_frame_at(std::string_view text, std::size_t at) {
  // Refuses a match inside a longer name, such as "myframe0".
  if (at > 0 && (std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_'))
    return false;
  std::size_t i = at + kFramePrefix.size();
  const std::size_t digits = i;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  if (i == digits) return false;
  // Passes blanks but not comments.
  auto skip_blanks = [&] {
    while (i < text.size() && is_blank(text[i])) ++i;
  };
  skip_blanks();
  if (i >= text.size() || text[i] != '[') return false;
  ++i;
  while (i < text.size() &&
         (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_' || is_blank(text[i])))
    ++i;
  if (i >= text.size() || text[i] != ']') return false;
  ++i;
  skip_blanks();
  if (i >= text.size() || text[i] != '=') return false;
  ++i;
  skip_blanks();
  return i < text.size() && text[i] == '{';
}

bool c_array_text(std::string_view text) {
  // A plain use of a frame's name does not end the search; the next occurrence is tried.
  for (std::size_t at = text.find(kFramePrefix); at != std::string_view::npos;
       at = text.find(kFramePrefix, at + 1)) {
    if (declares_frame_at(text, at)) return true;
  }
  return false;
}

std::string_view text_of(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

bool looks_like_petmate(std::span<const std::uint8_t> bytes) {
  return petmate_text(text_of(bytes));
}

bool looks_like_c_array(std::span<const std::uint8_t> bytes) {
  return c_array_text(text_of(bytes));
}

bool looks_like_png(std::span<const std::uint8_t> bytes) {
  return text_of(bytes).starts_with(kPngSignature);
}

bool has_extension(std::string_view name, std::string_view extension) {
  // Keeps the subtraction below from wrapping round.
  if (name.size() < extension.size()) return false;
  const std::string_view end = name.substr(name.size() - extension.size());
  return std::equal(end.begin(), end.end(), extension.begin(), [](char a, char b) {
    // Lowers the name's side alone, hence the lower case asked of `extension`.
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

}  // namespace namequilt
