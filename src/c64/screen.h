// A model of the C64's 40-column text screen, as LIST leaves it: every cell
// holds a screen code, a reverse flag and a colour. The terminal and the PNG
// renderings are both drawn from this model, so they cannot disagree.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace namequilt {

// The text screen: 40 columns of 25 rows.
inline constexpr int kScreenColumns = 40;
inline constexpr int kScreenRows = 25;

// The 16 colours of the C64, by their colour-RAM number.
enum class Colour : std::uint8_t {
  Black = 0,
  White = 1,
  Red = 2,
  Cyan = 3,
  Purple = 4,
  Green = 5,
  Blue = 6,
  Yellow = 7,
  Orange = 8,
  Brown = 9,
  LightRed = 10,
  DarkGrey = 11,
  Grey = 12,
  LightGreen = 13,
  LightBlue = 14,
  LightGrey = 15,
};

// An RGB value for each colour, by colour-RAM number: a commonly used measured
// palette, shared by the terminal and the PNG so that both show the same hues.
struct Rgb {
  std::uint8_t red, green, blue;
};
inline constexpr std::array<Rgb, 16> kPalette{{
    {0x00, 0x00, 0x00},
    {0xFF, 0xFF, 0xFF},
    {0x68, 0x37, 0x2B},
    {0x70, 0xA4, 0xB2},
    {0x6F, 0x3D, 0x86},
    {0x58, 0x8D, 0x43},
    {0x35, 0x28, 0x79},
    {0xB8, 0xC7, 0x6F},
    {0x6F, 0x4F, 0x25},
    {0x43, 0x39, 0x00},
    {0x9A, 0x67, 0x59},
    {0x44, 0x44, 0x44},
    {0x6C, 0x6C, 0x6C},
    {0x9A, 0xD2, 0x84},
    {0x6C, 0x5E, 0xB5},
    {0x95, 0x95, 0x95},
}};
constexpr Rgb colour_rgb(Colour colour) {
  return kPalette[static_cast<std::size_t>(colour)];
}

inline constexpr Colour kBackgroundColour = Colour::Blue;
inline constexpr Colour kBorderColour = Colour::LightBlue;
inline constexpr Colour kTextColour = Colour::LightBlue;
inline constexpr std::uint8_t kBlankScreenCode = 0x20;

// No byte put the cell there: a row as it was cleared, or what the listing
// prints of its own (line numbers, BASIC's messages).
inline constexpr std::uint32_t kNoSource = 0xFFFFFFFF;

struct ScreenCell {
  std::uint8_t screen_code = kBlankScreenCode;  // 0..127; bit 7 is kept in `reverse`
  bool reverse = false;
  Colour colour = kTextColour;
  // The offset in the listed program of the byte that put the cell there,
  // so that a cell can be traced back to the name it came from.
  std::uint32_t source = kNoSource;
};

using ScreenRow = std::array<ScreenCell, kScreenColumns>;

// Which of the two character sets the screen shows.
enum class CharacterSet { UpperGraphics, LowerUpper };

// As many rows as the listing needs; the model does not scroll.
struct Screen {
  std::vector<ScreenRow> rows;
  CharacterSet character_set = CharacterSet::UpperGraphics;
};

}  // namespace namequilt
