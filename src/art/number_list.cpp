#include "art/number_list.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__) && !NAMEQUILT_PORTABLE_NUMBER_READER
#include <emmintrin.h>
#endif

namespace namequilt {
namespace {

constexpr std::uint32_t kByteLimit = 256;
// The value of a token that is no number: at or above kByteLimit, so dropped.
constexpr std::uint32_t INVALID_NUMBER = 0xFFFFFFFF;

// std::bit_cast where the C++ library has it; the compiler's own where the
// library does not yet (the WebAssembly build's).
template <typename To, typename From>
constexpr To bit_cast(const From& from) {
#if defined(__cpp_lib_bit_cast)
  return std::bit_cast<To>(from);
#else
  return __builtin_bit_cast(To, from);
#endif
}

// Digit tables: the value of a character as a digit of the base ("C" locale
// lower-casing folds A-F onto a-f), or kNotADigit, whose high bit no digit
// value has, so one OR over a token's digits tells whether all were digits.
constexpr std::uint8_t kNotADigit = 0x80;
using DigitTable = std::array<std::uint8_t, 256>;

constexpr DigitTable make_digit_table(int base) {
  DigitTable table{};
  for (int c = 0; c < 256; ++c) {
    int value = kNotADigit;
    if (c >= '0' && c <= '9') value = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') value = c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') value = c - 'A' + 10;
    table[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(value);
  }
  return table;
}

constexpr DigitTable kDecimalDigits = make_digit_table(10);
constexpr DigitTable kHexadecimalDigits = make_digit_table(16);

constexpr DigitTable make_identity_table() {
  DigitTable table{};
  for (std::size_t c = 0; c < table.size(); ++c) table[c] = static_cast<std::uint8_t>(c);
  return table;
}

constexpr DigitTable kSameCode = make_identity_table();

// Horner's rule modulo 2^32 gives the same sum as adding each digit times a
// wrapping place value from the last digit back, including the wrap of the
// place value to 0 after eight hexadecimal digits.
template <std::uint32_t kBase>
inline std::uint32_t read_digits(const std::uint8_t* digits, std::size_t count) {
  const DigitTable& table = kBase == 16 ? kHexadecimalDigits : kDecimalDigits;
  std::uint32_t sum = 0;
  std::uint8_t seen = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const std::uint8_t digit = table[digits[k]];
    seen |= digit;
    sum = sum * kBase + digit;
  }
  return (seen & kNotADigit) != 0 ? INVALID_NUMBER : sum;
}

inline std::uint32_t read_number(const std::uint8_t* token, std::size_t length) {
  if (length >= 2 && token[0] == '0' && token[1] == 'x')
    return read_digits<16>(token + 2, length - 2);
  if (length >= 1 && token[0] == '$') return read_digits<16>(token + 1, length - 1);
  return read_digits<10>(token, length);
}

// Tokens this long or shorter are looked up whole (see ShortTokenTable).
constexpr std::size_t kShortTokenLength = 4;

// Masks that keep the first `count` bytes of a 32-bit load (native order).
constexpr std::uint32_t low_bytes(std::size_t count) {
  std::array<std::uint8_t, 4> bytes{};
  for (std::size_t k = 0; k < count; ++k) bytes[k] = 0xFF;
  return bit_cast<std::uint32_t>(bytes);
}
constexpr std::array<std::uint32_t, kShortTokenLength + 1> kLowBytes{
    low_bytes(0), low_bytes(1), low_bytes(2), low_bytes(3), low_bytes(4)};

struct ShortToken {
  std::uint32_t key = 0;  // the token's bytes; 0 marks an empty slot (no token holds a zero)
  std::uint32_t value = 0;
};

// A token being spelt: its bytes and how many there are.
struct Spelling {
  std::array<std::uint8_t, kShortTokenLength> bytes{};
  std::size_t length = 0;
};

// Every accepted token of up to four bytes, keyed by its bytes, so that the
// common short token costs one probe instead of a walk over its digits. An
// open-addressing hash table; a short token that is not in it is not accepted.
class ShortTokenTable {
 public:
  constexpr ShortTokenTable() {
    for (std::uint32_t value = 0; value < kByteLimit; ++value) {
      for (std::size_t count = 1; count <= kShortTokenLength; ++count) {
        add_all_spellings(Spelling{}, value, 10, count);
      }
      for (std::size_t count = 0; count <= kShortTokenLength - 1; ++count) {
        add_all_spellings(Spelling{{'$'}, 1}, value, 16, count);
      }
      for (std::size_t count = 0; count <= kShortTokenLength - 2; ++count) {
        add_all_spellings(Spelling{{'0', 'x'}, 2}, value, 16, count);
      }
    }
  }

  // The slot where the search for `key` begins.
  const ShortToken& home(std::uint32_t key) const { return slots_[home_of(key)]; }

  // The value of a token of 1 to 4 bytes, or INVALID_NUMBER.
  std::uint32_t find(std::uint32_t key) const {
    for (std::size_t slot = home_of(key);; slot = (slot + 1) & kSlotMask) {
      const ShortToken& entry = slots_[slot];
      if (entry.key == key) [[likely]]
        return entry.value;
      if (entry.key == 0) return INVALID_NUMBER;
    }
  }

  // The key of a token of 1 to 4 bytes; the bytes after it up to the fourth
  // must be readable.
  static std::uint32_t key_of(const std::uint8_t* token, std::size_t length) {
    std::uint32_t bytes = 0;
    std::memcpy(&bytes, token, sizeof bytes);
    return bytes & kLowBytes[length];
  }

 private:
  static constexpr std::size_t kSlotBits = 14;  // some 3000 tokens, sparse enough to rarely collide
  static constexpr std::size_t kSlotMask = (std::size_t{1} << kSlotBits) - 1;

  static constexpr std::size_t home_of(std::uint32_t key) {
    return static_cast<std::size_t>((key * 0x9E3779B1u) >> (32 - kSlotBits));
  }

  // Adds `prefix` followed by `value` written with exactly `count` digits of
  // `base` (leading zeros as needed), in every mix of upper- and lower-case
  // letters.
  constexpr void add_all_spellings(Spelling token, std::uint32_t value, std::uint32_t base,
                                   std::size_t count) {
    const std::size_t first_digit = token.length;
    token.length += count;
    std::uint32_t rest = value;
    for (std::size_t k = token.length; k-- > first_digit;) {
      token.bytes[k] = static_cast<std::uint8_t>("0123456789abcdef"[rest % base]);
      rest /= base;
    }
    if (rest != 0 || (count == 0 && value != 0)) return;  // does not fit in `count` digits
    add_case_variants(token, first_digit, value);
  }

  constexpr void add_case_variants(Spelling token, std::size_t from, std::uint32_t value) {
    for (std::size_t k = from; k < token.length; ++k) {
      if (token.bytes[k] >= 'a' && token.bytes[k] <= 'f') {
        add_case_variants(token, k + 1, value);
        token.bytes[k] = static_cast<std::uint8_t>(token.bytes[k] - 'a' + 'A');
        add_case_variants(token, k + 1, value);
        return;
      }
    }
    add(bit_cast<std::uint32_t>(token.bytes), value);
  }

  constexpr void add(std::uint32_t key, std::uint32_t value) {
    std::size_t slot = home_of(key);
    while (slots_[slot].key != 0 && slots_[slot].key != key) slot = (slot + 1) & kSlotMask;
    slots_[slot] = ShortToken{key, value};
  }

  std::array<ShortToken, kSlotMask + 1> slots_{};
};

// Built by the compiler: a run pays nothing to set it up.
constexpr ShortTokenTable kShortTokens;

bool is_separator(std::uint8_t c) {
  return c == ' ' || c == ',' || c == '\n';
}

// The end of the token that starts at `start`, found byte by byte: at a
// separator, at the zero byte that ends the text, or at a carriage return
// directly before a line feed.
std::size_t end_of_token(std::span<const std::uint8_t> text, std::size_t start) {
  std::size_t i = start;
  while (i < text.size()) {
    const std::uint8_t c = text[i];
    if (c == 0 || is_separator(c)) break;
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') break;
    ++i;
  }
  return i;
}

// The art grows in steps into memory reserved up front, and is written
// through a plain pointer; the vector's own size is set once at the end.
struct ArtWriter {
  static constexpr std::size_t kGrowth = 256 * 1024;
  ArtBuffer& art;
  std::size_t used = 0;

  void make_room(std::size_t bytes) {
    if (art.size() - used >= bytes) return;
    art.resize(std::max(used + bytes, std::min(art.capacity(), used + kGrowth)));
  }
};

// The text is classified 64 bytes at a time into bit masks, one bit per byte.
constexpr std::size_t kBlockSize = 64;
// Bytes readable past a block: the byte after it (for a carriage return
// at its end) and the rest of a short token that starts near its end.
constexpr std::size_t kBlockLookahead = kShortTokenLength;
// Most tokens a block can start: every other byte.
constexpr std::size_t kMostTokensPerBlock = kBlockSize / 2;

struct BlockMasks {
  std::uint64_t separators = 0;  // blank, comma, line feed
  std::uint64_t line_feeds = 0;
  std::uint64_t carriage_returns = 0;
  std::uint64_t zeros = 0;
};

#if defined(__SSE2__) && !NAMEQUILT_PORTABLE_NUMBER_READER
std::uint64_t mask_of(__m128i a, __m128i b, __m128i c, __m128i d) {
  return static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(a))) |
         static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(b))) << 16 |
         static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(c))) << 32 |
         static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(d))) << 48;
}

BlockMasks classify_block(const std::uint8_t* block) {
  __m128i bytes[4];
  __m128i separators[4];
  const __m128i blank = _mm_set1_epi8(' ');
  const __m128i comma = _mm_set1_epi8(',');
  const __m128i line_feed = _mm_set1_epi8('\n');
  const __m128i carriage_return = _mm_set1_epi8('\r');
  const __m128i zero = _mm_setzero_si128();
  __m128i rare = zero;
  for (int i = 0; i < 4; ++i) {
    bytes[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
    separators[i] =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes[i], blank), _mm_cmpeq_epi8(bytes[i], comma)),
                     _mm_cmpeq_epi8(bytes[i], line_feed));
    rare = _mm_or_si128(rare, _mm_or_si128(_mm_cmpeq_epi8(bytes[i], carriage_return),
                                           _mm_cmpeq_epi8(bytes[i], zero)));
  }
  BlockMasks masks;
  masks.separators = mask_of(separators[0], separators[1], separators[2], separators[3]);
  if (_mm_movemask_epi8(rare) != 0) [[unlikely]] {
    __m128i eq[4];
    for (int i = 0; i < 4; ++i) eq[i] = _mm_cmpeq_epi8(bytes[i], line_feed);
    masks.line_feeds = mask_of(eq[0], eq[1], eq[2], eq[3]);
    for (int i = 0; i < 4; ++i) eq[i] = _mm_cmpeq_epi8(bytes[i], carriage_return);
    masks.carriage_returns = mask_of(eq[0], eq[1], eq[2], eq[3]);
    for (int i = 0; i < 4; ++i) eq[i] = _mm_cmpeq_epi8(bytes[i], zero);
    masks.zeros = mask_of(eq[0], eq[1], eq[2], eq[3]);
  }
  return masks;
}
#else
BlockMasks classify_block(const std::uint8_t* block) {
  BlockMasks masks;
  for (std::size_t i = 0; i < kBlockSize; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    const std::uint8_t c = block[i];
    if (is_separator(c)) masks.separators |= bit;
    if (c == '\n') masks.line_feeds |= bit;
    if (c == '\r') masks.carriage_returns |= bit;
    if (c == 0) masks.zeros |= bit;
  }
  return masks;
}
#endif

struct TextReader {
  std::span<const std::uint8_t> text;
  const DigitTable& code_of_value;
  ArtWriter writer;
  // Whether the last byte of the previous block belongs to a token.
  std::uint64_t inside_token = 0;

  // Reads the tokens that start in the 64 bytes at `block`, which are the
  // text's bytes from `block_start` on (or a padded copy of them, followed by
  // kBlockLookahead more bytes). Returns false once the text has ended.
  bool read_block(const std::uint8_t* block, std::size_t block_start) {
    const BlockMasks masks = classify_block(block);
    std::uint64_t ends = masks.separators;
    bool text_ends = false;
    std::uint64_t carriage_returns = masks.carriage_returns;
    if (masks.zeros != 0) {
      // Nothing from the first zero byte on is text.
      const std::uint64_t past_end = ~std::uint64_t{0} << std::countr_zero(masks.zeros);
      ends |= past_end;
      carriage_returns &= ~past_end;
      text_ends = true;
    }
    if (carriage_returns != 0) {
      const std::uint64_t line_feed_next =
          masks.line_feeds >> 1 | std::uint64_t{block[kBlockSize] == '\n'} << (kBlockSize - 1);
      ends |= carriage_returns & line_feed_next;
    }

    const std::uint64_t token_bytes = ~ends;
    std::uint64_t starts = token_bytes & ~(token_bytes << 1 | inside_token);
    inside_token = token_bytes >> (kBlockSize - 1);

    writer.make_room(kMostTokensPerBlock);
    // Locals, not members: a byte store could alias the members and force
    // them to be reloaded after every token.
    std::uint8_t* out = writer.art.data() + writer.used;
    const std::uint8_t* const codes = code_of_value.data();
    const ShortTokenTable& shorts = kShortTokens;
    while (starts != 0) {
      const auto start = static_cast<unsigned>(std::countr_zero(starts));
      starts &= starts - 1;
      const std::uint64_t ends_from_start = ends >> start;
      std::uint32_t value = 0;
      if (ends_from_start != 0) [[likely]] {
        const auto length = static_cast<unsigned>(std::countr_zero(ends_from_start));
        if (length <= kShortTokenLength) [[likely]] {
          const std::uint32_t key = ShortTokenTable::key_of(block + start, length);
          // Most short tokens sit in their home slot; every entry is accepted.
          const ShortToken& home = shorts.home(key);
          if (home.key == key) [[likely]] {
            *out++ = codes[home.value];
            continue;
          }
          value = shorts.find(key);
        } else {
          value = read_number(block + start, length);
        }
      } else {
        // The token goes on into the next block: read it from the text.
        const std::size_t first = block_start + start;
        value = read_number(text.data() + first, end_of_token(text, first) - first);
      }
      *out = codes[value & 0xFF];
      out += value < kByteLimit ? 1 : 0;
    }
    writer.used = static_cast<std::size_t>(out - writer.art.data());
    return !text_ends;
  }

  void read_all() {
    std::size_t block_start = 0;
    for (; block_start + kBlockSize + kBlockLookahead <= text.size(); block_start += kBlockSize) {
      if (!read_block(text.data() + block_start, block_start)) return;
    }
    // The last bytes go through a copy padded with blanks, which end tokens
    // as the end of the text does.
    std::array<std::uint8_t, 2 * kBlockSize + kBlockLookahead> padded;
    padded.fill(' ');
    const std::size_t rest = text.size() - block_start;
    if (rest != 0) std::memcpy(padded.data(), text.data() + block_start, rest);
    for (std::size_t offset = 0; offset < rest; offset += kBlockSize) {
      if (!read_block(padded.data() + offset, block_start + offset)) return;
    }
  }
};

ArtBuffer read_text_art(std::span<const std::uint8_t> text, const DigitTable& code_of_value) {
  ArtBuffer art;
  // Each token takes at least one byte and a separator, so this bound is never
  // passed; memory that is reserved but never written costs nothing.
  art.reserve(text.size() / 2 + kMostTokensPerBlock + 1);
  TextReader reader{text, code_of_value, ArtWriter{art}};
  reader.read_all();
  art.resize(reader.writer.used);
  return art;
}

}  // namespace

ArtBuffer load_text_art(std::span<const std::uint8_t> text) {
  return read_text_art(text, kSameCode);
}

ArtBuffer load_text_art(std::span<const std::uint8_t> text,
                        std::span<const std::uint8_t, 256> code_of_value) {
  DigitTable table;
  std::copy(code_of_value.begin(), code_of_value.end(), table.begin());
  return read_text_art(text, table);
}

}  // namespace namequilt
