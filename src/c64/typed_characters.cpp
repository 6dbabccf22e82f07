#include "c64/typed_characters.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

#include "c64/charset.h"
#include "c64/screen_codes.h"

namespace namequilt {
namespace {

// The character table read backwards: code point -> screen code, per set.
// Plain ASCII, most of what is typed, is looked up directly; the rest in a
// sorted list.
struct ReverseTable {
  std::array<std::int16_t, 0x80> ascii;
  std::vector<std::pair<char32_t, std::uint8_t>> others;
};

// The ASCII part alone: all that the table of typed ASCII needs, without the
// sorted rest. Should two screen codes share a code point, the lower one is
// read.
std::array<std::int16_t, 0x80> make_ascii_screen_codes(CharacterSet set) {
  std::array<std::int16_t, 0x80> ascii;
  ascii.fill(kNoScreenCode);
  for (int code = 0; code < kScreenCodesPerSet; ++code) {
    const auto screen_code = static_cast<std::uint8_t>(code);
    const char32_t c = screen_code_to_unicode(screen_code, set);
    if (c < ascii.size() && ascii[c] == kNoScreenCode) ascii[c] = screen_code;
  }
  return ascii;
}

ReverseTable make_reverse_table(CharacterSet set) {
  ReverseTable table;
  table.ascii = make_ascii_screen_codes(set);
  for (int code = 0; code < kScreenCodesPerSet; ++code) {
    const auto screen_code = static_cast<std::uint8_t>(code);
    const char32_t c = screen_code_to_unicode(screen_code, set);
    if (c >= table.ascii.size()) table.others.emplace_back(c, screen_code);
  }
  std::stable_sort(table.others.begin(), table.others.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return table;
}

const ReverseTable& screen_codes_of(CharacterSet set) {
  if (set == CharacterSet::UpperGraphics) {
    static const ReverseTable upper = make_reverse_table(set);
    return upper;
  }
  static const ReverseTable lower = make_reverse_table(set);
  return lower;
}

}  // namespace

std::optional<std::uint8_t> screen_code_of(char32_t c, CharacterSet set) {
  const ReverseTable& table = screen_codes_of(set);
  if (c < table.ascii.size()) {
    if (table.ascii[c] == kNoScreenCode) return std::nullopt;
    return static_cast<std::uint8_t>(table.ascii[c]);
  }
  const auto found =
      std::lower_bound(table.others.begin(), table.others.end(), c,
                       [](const auto& entry, char32_t wanted) { return entry.first < wanted; });
  if (found == table.others.end() || found->first != c) return std::nullopt;
  return found->second;
}

namespace {

AsciiCodes make_ascii_codes(CharacterSet set) {
  AsciiCodes codes;
  codes.fill(kNoScreenCode);
  const std::array<std::int16_t, 0x80> screen_codes = make_ascii_screen_codes(set);
  for (char32_t c = 0; c < codes.size(); ++c) {
    if (screen_codes[c] == kNoScreenCode || c == '{') continue;
    const auto petscii = screencode_to_petscii(static_cast<std::uint8_t>(screen_codes[c]));
    if (petscii) codes[c] = *petscii;
  }
  // The upper-case/graphics set has no lower-case letters: the keys without
  // shift show capitals there, and a lower-case letter typed on a PC is read
  // as that capital, as the machine would show it.
  if (set == CharacterSet::UpperGraphics) {
    for (char32_t c = 'a'; c <= 'z'; ++c) {
      if (codes[c] == kNoScreenCode) codes[c] = codes[c - 'a' + 'A'];
    }
  }
  return codes;
}

}  // namespace

const AsciiCodes& ascii_codes_of(CharacterSet set) {
  if (set == CharacterSet::UpperGraphics) {
    static const AsciiCodes upper = make_ascii_codes(set);
    return upper;
  }
  static const AsciiCodes lower = make_ascii_codes(set);
  return lower;
}

// The byte a single character reads as, when it reads as one by itself.
std::optional<std::uint8_t> code_read_back(char32_t c, CharacterSet set) {
  if (c < 0x80) {
    const std::int16_t code = ascii_codes_of(set)[c];
    if (code == kNoScreenCode) return std::nullopt;
    return static_cast<std::uint8_t>(code);
  }
  const auto screen_code = screen_code_of(c, set);
  return screen_code ? screencode_to_petscii(*screen_code) : std::nullopt;
}

namespace {

// The typed text of each byte: the reader's table read the other way. A
// character is written for a byte only when reading it gives that byte
// back; when two characters would, the one of the lower screen code.
using TypedBytes = std::array<std::string, 256>;

TypedBytes make_typed_bytes(CharacterSet set) {
  TypedBytes typed;
  for (int code = 0; code < kScreenCodesPerSet; ++code) {
    const char32_t c = screen_code_to_unicode(static_cast<std::uint8_t>(code), set);
    const auto byte = code_read_back(c, set);
    if (byte && typed[*byte].empty()) append_utf8(typed[*byte], c);
  }
  for (std::size_t byte = 0; byte < typed.size(); ++byte) {
    if (typed[byte].empty()) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "{$%02x}", static_cast<unsigned>(byte));
      typed[byte] = escape;
    }
  }
  return typed;
}

const TypedBytes& typed_bytes_of(CharacterSet set) {
  if (set == CharacterSet::UpperGraphics) {
    static const TypedBytes upper = make_typed_bytes(set);
    return upper;
  }
  static const TypedBytes lower = make_typed_bytes(set);
  return lower;
}

// Characters that editors strip from a line's end, in UTF-8: the blank, the
// tab and Unicode's spaces.
bool is_white_space(std::string_view text) {
  static constexpr std::string_view kSpaces[] = {
      " ",      "\t",     "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002",
      "\u2003", "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009",
      "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000",
  };
  for (const std::string_view space : kSpaces) {
    if (text == space) return true;
  }
  return false;
}

std::size_t unpadded_length(std::span<const std::uint8_t> name) {
  std::size_t length = name.size();
  while (length > 0 && name[length - 1] == kNamePadding) --length;
  return length;
}

}  // namespace

std::string typed_name(std::span<const std::uint8_t> name, CharacterSet set) {
  const TypedBytes& typed = typed_bytes_of(set);
  std::string text;
  for (const std::uint8_t byte : name.first(unpadded_length(name))) text += typed[byte];
  return text;
}

const std::string& typed_byte(std::uint8_t byte, CharacterSet set) {
  return typed_bytes_of(set)[byte];
}

std::string typed_row_text(std::span<const std::uint8_t> name, CharacterSet set) {
  const std::size_t length = unpadded_length(name);
  if (length == 0) return {};
  std::string text;
  for (const std::uint8_t byte : name.first(length - 1)) text += typed_byte(byte, set);
  const std::uint8_t last = name[length - 1];
  if (is_white_space(typed_byte(last, set))) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "{$%02x}", static_cast<unsigned>(last));
    text += escape;
  } else {
    text += typed_byte(last, set);
  }
  return text;
}

}  // namespace namequilt
