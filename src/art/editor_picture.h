// Pictures of text screens (a PNG from a paint program or a screenshot): the
// picture is cut into 8x8 cells at its own scale and each cell is matched to
// the glyph of a C64 character set whose pixels it has.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "art/editor_screens.h"
#include "c64/screen.h"

namespace namequilt {

// A decoded picture: one colour per pixel, row by row from the top.
struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;
};

// A picture decoded with its alpha (red, green, blue, alpha per pixel, not
// premultiplied), as the picture reader takes it: every pixel that is not
// opaque composed onto black in linear light, as libpng reads such a PNG as
// plain RGB without a background, its values taken as gamma 2.2 whatever
// gamma chunk the file has (the browser's decoding cannot see one). An
// opaque pixel stays as it is.
Rgb composite_on_black(Rgb rgb, std::uint8_t alpha);
RgbPicture picture_from_rgba(std::span<const std::uint8_t> rgba, int width, int height);

// The largest picture read, checked before it is decoded.
inline constexpr int kPictureMostSide = 8192;
inline constexpr std::int64_t kPictureMostPixels = 16 * 1024 * 1024;

enum class GlyphMatch { Exact, Nearest };

struct PictureMatching {
  GlyphMatch match = GlyphMatch::Exact;
  // The background colour; none: the commonest colour inside the border.
  std::optional<Rgb> background;
};

// "N" (a C64 colour, 0-15) or "#rrggbb"; nothing when the text is neither.
std::optional<Rgb> parse_background_colour(std::string_view text);

// The picture as one screen of `set`: a uniform border around the art is
// cropped; the rest must be whole cells at one whole-number scale. Each
// pixel that is not the background is ink. A cell is the screen code whose
// glyph (reverse glyphs from 128 on) has its pixels exactly, the lowest code
// where several do; with GlyphMatch::Nearest the glyph that differs in the
// fewest pixels. A cell that matches no glyph exactly is refused with its
// position, unless Nearest. The cell's colour is its commonest ink, as the
// nearest C64 colour. The file's notices say how many cells had a choice of
// codes, or how many were not exact and where the worst one is. Only the
// cells of `area` (all, when none is given) are matched; the others are
// blanks, so that what lies around the art need not be text.
EditorFile read_picture(const RgbPicture& picture, std::string_view file_name,
                        const PictureMatching& matching, CharacterSet set,
                        const std::optional<EditorArea>& area);

}  // namespace namequilt
