// Any bytes as a number-list source: the reader must not crash, and the art it
// returns must hold exactly the values of the accepted tokens, in order, as a
// second, plain reading of the same text finds them.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "art/number_list.h"
#include "reference_art.h"

namespace {

// Any odd multiplier makes the table a permutation, so a value read wrongly
// cannot hide behind a repeated entry.
constexpr unsigned kTableMultiplier = 167;
constexpr unsigned kTableOffset = 13;

[[noreturn]] void broken(const char* what, std::size_t index, unsigned got, unsigned expected) {
  std::fprintf(stderr, "number list: %s at %zu: got %u, expected %u\n", what, index, got, expected);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> text(data, size);
  const namequilt::ArtBuffer art = namequilt::load_text_art(text);
  const std::vector<std::uint8_t> expected = namequilt::fuzz::reference_text_art(text);

  for (std::size_t i = 0; i < art.size() && i < expected.size(); ++i) {
    if (art[i] != expected[i]) broken("byte differs", i, art[i], expected[i]);
  }
  if (art.size() != expected.size()) {
    broken("length differs", 0, static_cast<unsigned>(art.size()),
           static_cast<unsigned>(expected.size()));
  }

  // Reading through a code table stores the table's entry for each value.
  std::array<std::uint8_t, 256> code_of_value{};
  for (std::size_t v = 0; v < code_of_value.size(); ++v) {
    code_of_value[v] = static_cast<std::uint8_t>(v * kTableMultiplier + kTableOffset);
  }
  const namequilt::ArtBuffer coded = namequilt::load_text_art(text, code_of_value);
  if (coded.size() != expected.size()) {
    broken("length through a table differs", 0, static_cast<unsigned>(coded.size()),
           static_cast<unsigned>(expected.size()));
  }
  for (std::size_t i = 0; i < coded.size(); ++i) {
    if (coded[i] != code_of_value[expected[i]])
      broken("byte through a table differs", i, coded[i], code_of_value[expected[i]]);
  }

  // Each token on its own must read as the plain reading has it: its value
  // when below 256, else nothing.
  const auto tokens = namequilt::fuzz::reference_tokens(text);
  for (std::size_t t = 0; t < tokens.size(); ++t) {
    const auto value = namequilt::fuzz::reference_number(tokens[t]);
    const std::vector<std::uint8_t> token(tokens[t].begin(), tokens[t].end());
    const namequilt::ArtBuffer got = namequilt::load_text_art(token);
    const bool kept = value && *value < 256;
    if (got.size() != (kept ? 1u : 0u))
      broken("token kept or dropped wrongly", t, static_cast<unsigned>(got.size()), kept);
    if (kept && got[0] != *value) broken("token value differs", t, got[0], *value);
  }
  return 0;
}
