#include "c64/screen_codes.h"

namespace namequilt {
namespace {

constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kShiftedCarriageReturn = 0x8D;
// The screen code of pi, whose PETSCII code is $FF rather than the $DE the
// add-$80 rule would give.
constexpr std::uint8_t kScreencodePi = 0x5E;
constexpr std::uint8_t kPetsciiPi = 0xFF;

}  // namespace

bool is_legal_petscii(std::uint8_t code) {
  return code != kCarriageReturn && code != kShiftedCarriageReturn && code != kNamePadding;
}

std::optional<std::uint8_t> screencode_to_petscii(std::uint8_t s) {
  std::uint8_t petscii = 0;
  if (s <= 0x1F) {
    petscii = static_cast<std::uint8_t>(s + 0x40);
  } else if (s <= 0x3F) {
    petscii = s;
  } else if (s == kScreencodePi) {
    petscii = kPetsciiPi;
  } else if (s <= 0x5F) {
    petscii = static_cast<std::uint8_t>(s + 0x80);
  } else if (s <= 0x7F) {
    petscii = static_cast<std::uint8_t>(s + 0x40);  // $60 gives $A0, refused below
  } else if (s <= 0x9F) {
    petscii = static_cast<std::uint8_t>(s - 0x80);
  } else if (s >= 0xC0 && s <= 0xDF) {
    petscii = static_cast<std::uint8_t>(s - 0x40);
  } else {
    return std::nullopt;  // $A0-$BF and $E0-$FF: reverse glyphs with no PETSCII code
  }
  if (!is_legal_petscii(petscii)) return std::nullopt;
  return petscii;
}

}  // namespace namequilt
