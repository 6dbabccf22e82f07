/*
 * Turns an RGB picture into one screen of C64 character cells. Borders are cropped off first, then
 * the number of picture pixels per C64 pixel is worked out from the lengths of the one-colour
 * runs. Pixels that differ from the background become the set bits of a 64-bit pattern per cell,
 * which is looked up among the patterns of the chosen character set. The later steps depend on the
 * earlier ones: the scale and the background hold for the cropped box alone, and the cell grid
 * starts at its top left corner. Helpers at the end prepare the input by laying translucent pixels
 * on black.
 */
#include "art/editor_picture.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <string>
#include <unordered_map>

#include "c64/charset.h"
#include "c64/screen_codes.h"

namespace namequilt {
namespace {

// The cell side has to be 8, since a Pattern holds kCell * kCell pixels in 64 bits.
constexpr int kCell = kGlyphSize;
// Codes are kept in a std::uint8_t, so this may not exceed 256.
constexpr int kCodes = 2 * kScreenCodesPerSet;  // the plain glyphs, then the reverse ones

using Pattern = std::uint64_t;  // 64 pixels, the top row in the highest byte
using PixelKey = std::uint32_t;

// Packs the channels as 0xRRGGBB, so that colours can be compared, ordered and hashed as one
// number; red 1, green 2, blue 3 gives 0x010203.
PixelKey key_of(Rgb rgb) {
  return (PixelKey{rgb.red} << 16) | (PixelKey{rgb.green} << 8) | PixelKey{rgb.blue};
}

// A code with kReverseBit set has no glyph of its own here: the bit is masked off for the lookup
// and the plain glyph's 64 pixels are inverted.
Pattern pattern_of(std::uint8_t code, CharacterSet set) {
  const Glyph& glyph = screen_code_glyph(static_cast<std::uint8_t>(code & ~kReverseBit), set);
  Pattern pattern = 0;
  for (const std::uint8_t row : glyph) pattern = (pattern << 8) | row;
  return (code & kReverseBit) != 0 ? ~pattern : pattern;
}

struct GlyphChoice {
  std::uint8_t lowest = 0;
  int codes = 0;  // how many codes show this pattern
};

struct GlyphTable {
  std::array<Pattern, kCodes> patterns{};
  std::unordered_map<Pattern, GlyphChoice> exact;
};

GlyphTable glyph_table(CharacterSet set) {
  GlyphTable table;
  for (int code = 0; code < kCodes; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    table.patterns[c] = pattern_of(c, set);
    // Codes run upwards and try_emplace leaves an existing entry alone, so `lowest` stays the
    // first code with this pattern while the count below grows with each further one.
    auto [found, fresh] = table.exact.try_emplace(table.patterns[c], GlyphChoice{c, 0});
    ++found->second.codes;
    (void)fresh;
  }
  return table;
}

const char* set_text(CharacterSet set) {
  return set == CharacterSet::LowerUpper ? "lower/upper case" : "upper case/graphics";
}

// An area in picture pixels; left + width and top + height are the first column and row outside
// it.
struct Box {
  int left = 0, top = 0, width = 0, height = 0;
};

// There is no range check: callers keep x and y inside the picture. Rows are stored one after the
// other from the top.
Rgb pixel(const RgbPicture& picture, int x, int y) {
  return picture.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                        static_cast<std::size_t>(x)];
}

bool operator==(const Box& a, const Box& b) {
  return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

// The part of `box` inside its border: the rows and columns of the corner's
// colour all round. The box itself when its edges are not of one colour, or
// the whole box is.
Box inside_border(const RgbPicture& picture, const Box& box) {
  const PixelKey corner = key_of(pixel(picture, box.left, box.top));
  const int right_edge = box.left + box.width - 1, bottom_edge = box.top + box.height - 1;
  for (int x = box.left; x <= right_edge; ++x) {
    if (key_of(pixel(picture, x, box.top)) != corner ||
        key_of(pixel(picture, x, bottom_edge)) != corner)
      return box;
  }
  for (int y = box.top; y <= bottom_edge; ++y) {
    if (key_of(pixel(picture, box.left, y)) != corner ||
        key_of(pixel(picture, right_edge, y)) != corner)
      return box;
  }
  // The bounds start crossed over, so the first pixel of another colour sets all four. If none is
  // found, `right` is still -1 and the box is of one colour.
  int left = right_edge + 1, right = -1, top = bottom_edge + 1, bottom = -1;
  for (int y = box.top; y <= bottom_edge; ++y) {
    for (int x = box.left; x <= right_edge; ++x) {
      if (key_of(pixel(picture, x, y)) == corner) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return box;
  // The outermost rows and columns were all of the corner's colour, so this box is at least one
  // pixel smaller on each side. The cropping loop in read_picture relies on that to come to an
  // end.
  return Box{left, top, right - left + 1, bottom - top + 1};
}

PixelKey commonest_colour(const RgbPicture& picture, const Box& box) {
  std::unordered_map<PixelKey, std::size_t> counts;
  for (int y = box.top; y < box.top + box.height; ++y) {
    for (int x = box.left; x < box.left + box.width; ++x) ++counts[key_of(pixel(picture, x, y))];
  }
  PixelKey best = 0;
  std::size_t most = 0;
  for (const auto& [colour, count] : counts) {
    // The map's order is unspecified, so a tie is settled by the lower key; otherwise the same
    // picture could give different backgrounds.
    if (count > most || (count == most && colour < best)) {
      best = colour;
      most = count;
    }
  }
  return best;
}

// The greatest common divisor of the lengths of all runs of one colour, along
// the rows and down the columns: the picture's pixels per C64 pixel, or a
// multiple of it.
int run_divisor(const RgbPicture& picture, const Box& box) {
  // gcd(0, n) is n, so the first run sets the divisor. Runs of 4, 12 and 6 take it from 4 to 4 to
  // 2.
  int divisor = 0;
  for (int y = box.top; y < box.top + box.height; ++y) {
    int run = 1;
    // The loop goes one step past the last column to close the row's final run; the width test
    // comes first so that no pixel out there is read.
    for (int x = box.left + 1; x <= box.left + box.width; ++x) {
      if (x < box.left + box.width &&
          key_of(pixel(picture, x, y)) == key_of(pixel(picture, x - 1, y))) {
        ++run;
        continue;
      }
      divisor = std::gcd(divisor, run);
      run = 1;
    }
    if (divisor == 1) return 1;
  }
  for (int x = box.left; x < box.left + box.width; ++x) {
    int run = 1;
    for (int y = box.top + 1; y <= box.top + box.height; ++y) {
      if (y < box.top + box.height &&
          key_of(pixel(picture, x, y)) == key_of(pixel(picture, x, y - 1))) {
        ++run;
        continue;
      }
      divisor = std::gcd(divisor, run);
      run = 1;
    }
    if (divisor == 1) return 1;
  }
  return divisor;
}

// The largest scale at which `box` is whole cells and every run of one
// colour whole pixels; 0 when there is none.
int cell_scale(const RgbPicture& picture, const Box& box) {
  const int divisor = run_divisor(picture, box);
  // The divisor may be a multiple of the true scale, so its smaller divisors are tried too. With a
  // divisor of 4 and a box of 640x400, 4 fails because 400 is no multiple of 32, and 2 fits with
  // 40x25 cells.
  for (int s = divisor; s >= 1; --s) {
    if (divisor % s == 0 && box.width % (kCell * s) == 0 && box.height % (kCell * s) == 0) return s;
  }
  return 0;
}

// Takes the palette entry with the least squared distance in RGB. The strict comparison leaves a
// tie with the lower index.
std::uint8_t nearest_c64_colour(PixelKey key) {
  const int red = static_cast<int>(key >> 16), green = static_cast<int>((key >> 8) & 0xFF),
            blue = static_cast<int>(key & 0xFF);
  std::uint8_t best = 0;
  int best_distance = 1 << 30;
  for (std::size_t c = 0; c < kPalette.size(); ++c) {
    const Rgb& rgb = kPalette[c];
    const int distance = (rgb.red - red) * (rgb.red - red) +
                         (rgb.green - green) * (rgb.green - green) +
                         (rgb.blue - blue) * (rgb.blue - blue);
    if (distance < best_distance) {
      best = static_cast<std::uint8_t>(c);
      best_distance = distance;
    }
  }
  return best;
}

// The channel in 8-bit linear light, from its value taken as gamma 2.2.
std::uint8_t linear_of(std::uint8_t value) {
  return static_cast<std::uint8_t>(std::lround(std::pow(value / 255.0, 2.2) * 255.0));
}

// 8-bit linear light back to the sRGB curve. libpng's approximation of the
// curve rounds two values the other way than the curve itself (110 and 129
// lie within a thousandth of a half): taken as libpng has them.
std::uint8_t encoded_of(std::uint8_t linear) {
  if (linear == 110) return 176;
  if (linear == 129) return 188;
  const double light = linear / 255.0;
  const double encoded =
      light <= 0.0031308 ? 12.92 * light : 1.055 * std::pow(light, 1 / 2.4) - 0.055;
  return static_cast<std::uint8_t>(std::lround(encoded * 255.0));
}

// Black adds no light, so the value is only scaled by alpha, in linear light; adding 127 rounds
// the division to the nearest. Value 255 at alpha 128 gives linear 128, which is encoded as 188.
std::uint8_t composed_on_black(std::uint8_t value, std::uint8_t alpha) {
  return encoded_of(static_cast<std::uint8_t>((linear_of(value) * alpha + 127) / 255));
}

}  // namespace

// Takes either # with six hex digits in either case, or a palette index of one or two decimal
// digits. Anything else, an index beyond the palette included, gives nullopt.
std::optional<Rgb> parse_background_colour(std::string_view text) {
  if (text.size() == 7 && text[0] == '#') {
    unsigned value = 0;
    for (const char c : text.substr(1)) {
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) return std::nullopt;
      value = value * 16 + static_cast<unsigned>(digit);
    }
    return Rgb{static_cast<std::uint8_t>(value >> 16),
               static_cast<std::uint8_t>((value >> 8) & 0xFF),
               static_cast<std::uint8_t>(value & 0xFF)};
  }
  // The length and digit tests come before std::stoi, which would throw on text without a number
  // or on one too large.
  if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != text.npos)
    return std::nullopt;
  const int index = std::stoi(std::string(text));
  if (index >= static_cast<int>(kPalette.size())) return std::nullopt;
  return kPalette[static_cast<std::size_t>(index)];
}

// Gives a file with exactly one screen. `picture.pixels` must hold width * height entries. With an
// `area`, only its cells are matched, so a cell outside it can't fail the run, but cropping, scale
// and background still come from the whole picture.
EditorFile read_picture(const RgbPicture& picture, std::string_view file_name,
                        const PictureMatching& matching, CharacterSet set,
                        const std::optional<EditorArea>& area) {
  if (picture.width < 1 || picture.height < 1) fail_editor_file(file_name, "the picture is empty");
  // Borders are cropped, one inside the other (a screenshot's frame round a
  // C64's border), until what is left is framed by the art's own background
  // or would be no whole cells.
  Box box{0, 0, picture.width, picture.height};
  while (true) {
    const Box inner = inside_border(picture, box);
    if (inner == box) break;
    const PixelKey ring = key_of(pixel(picture, box.left, box.top));
    const PixelKey background_inside =
        matching.background ? key_of(*matching.background) : commonest_colour(picture, inner);
    // A ring in the background's colour may be blank cells of the art itself, and cropping it
    // would shrink the screen and shift the grid. The second test keeps the larger box when, say,
    // 310x200 pixels would be left, as 310 is no multiple of 8.
    if (ring == background_inside || cell_scale(picture, inner) == 0) break;
    box = inner;
  }
  const int scale = cell_scale(picture, box);
  // The divisions by `scale` below rely on this call not returning.
  if (scale == 0) {
    fail_editor_file(file_name,
                     "the art is %dx%d pixels (at x %d, y %d of the picture), which is no whole "
                     "number of 8x8 cells",
                     box.width, box.height, box.left, box.top);
  }
  const PixelKey background =
      matching.background ? key_of(*matching.background) : commonest_colour(picture, box);

  EditorScreen screen;
  screen.width = box.width / (kCell * scale);
  screen.height = box.height / (kCell * scale);
  screen.charset = set == CharacterSet::LowerUpper ? EditorCharset::Lower : EditorCharset::Upper;
  screen.charset_name = set == CharacterSet::LowerUpper ? "lower" : "upper";
  // Cells outside `area` are never visited below and keep this blank in colour 0.
  screen.cells.assign(
      static_cast<std::size_t>(screen.width) * static_cast<std::size_t>(screen.height),
      EditorCell{kBlankScreencode, 0});
  const EditorArea cells = area.value_or(EditorArea{0, 0, screen.width, screen.height});

  const GlyphTable table = glyph_table(set);
  std::size_t choices = 0, inexact = 0;
  int worst_distance = 0, worst_x = 0, worst_y = 0;
  std::uint8_t example = 0;
  // The area is clipped to the screen on all sides. The sums are made in 64 bits because y +
  // height of a large area could overflow an int.
  for (int cy = std::max(cells.y, 0);
       cy < std::min<std::int64_t>(std::int64_t{cells.y} + cells.height, screen.height); ++cy) {
    for (int cx = std::max(cells.x, 0);
         cx < std::min<std::int64_t>(std::int64_t{cells.x} + cells.width, screen.width); ++cx) {
      const int left = box.left + cx * kCell * scale, top = box.top + cy * kCell * scale;
      Pattern pattern = 0;
      // One slot per pixel, as all 64 may differ in colour.
      std::array<std::pair<PixelKey, int>, kCell * kCell> inks{};
      std::size_t ink_kinds = 0;
      for (int y = 0; y < kCell; ++y) {
        for (int x = 0; x < kCell; ++x) {
          // One sample stands for a whole square of scale * scale pixels: the scale divides each
          // run's length along rows and columns, so colours change only at the squares' edges. At
          // scale 2, the second cell reads columns 16, 18 and so on to 30 of the box.
          const PixelKey colour = key_of(pixel(picture, left + x * scale, top + y * scale));
          const bool ink = colour != background;
          // The bits go in by rows from the top, the order pattern_of uses; without that the
          // lookup could not match.
          pattern = (pattern << 1) | (ink ? 1 : 0);
          if (!ink) continue;
          std::size_t k = 0;
          while (k < ink_kinds && inks[k].first != colour) ++k;
          if (k == ink_kinds) inks[ink_kinds++] = {colour, 0};
          ++inks[k].second;
        }
      }
      std::uint8_t code = 0;
      const auto exact = table.exact.find(pattern);
      if (exact != table.exact.end()) {
        code = exact->second.lowest;
        if (exact->second.codes > 1) {
          if (choices == 0) example = code;
          ++choices;
        }
      } else if (matching.match == GlyphMatch::Nearest) {
        // Two patterns differ in at most 64 pixels, so 65 makes the first code win at once. Later
        // codes must be strictly nearer, which leaves ties with the lowest.
        int best = 65;
        for (int c = 0; c < kCodes; ++c) {
          const int distance = std::popcount(pattern ^ table.patterns[static_cast<std::size_t>(c)]);
          if (distance < best) {
            best = distance;
            code = static_cast<std::uint8_t>(c);
          }
        }
        ++inexact;
        if (best > worst_distance) {
          worst_distance = best;
          worst_x = cx;
          worst_y = cy;
        }
      } else {
        fail_editor_file(file_name,
                         "%s: the cell (pixels from x %d, y %d) matches no glyph of the %s set; "
                         "--match=nearest takes the nearest",
                         editor_cell_text(1, cx, cy).c_str(), left, top, set_text(set));
      }
      // A cell has a single colour, so the ink with the most pixels takes it: 20 red pixels and 5
      // green ones give red. On a tie it is the ink met first, as max_element returns the first of
      // equals.
      const auto commonest =
          std::max_element(inks.begin(), inks.begin() + static_cast<std::ptrdiff_t>(ink_kinds),
                           [](const auto& a, const auto& b) { return a.second < b.second; });
      // A cell without ink has an empty range, and `commonest` must not be dereferenced then; such
      // a cell gets the background's colour.
      const std::uint8_t colour =
          ink_kinds == 0 ? nearest_c64_colour(background) : nearest_c64_colour(commonest->first);
      screen.cells[static_cast<std::size_t>(cy) * static_cast<std::size_t>(screen.width) +
                   static_cast<std::size_t>(cx)] = EditorCell{code, colour};
    }
  }

  EditorFile file;
  file.file_name = file_name;
  file.screens.push_back(std::move(screen));
  const std::string name(file_name);
  if (choices > 0) {
    // The buffer holds only the fixed text and its numbers. The file name, which can be of any
    // length, is joined on afterwards, so it can't crowd out the message.
    char text[256];
    std::snprintf(text, sizeof text,
                  ": %zu cell%s showed a glyph that more than one screen code has (the first "
                  "$%02x); the lowest code was taken\n",
                  choices, choices == 1 ? "" : "s", unsigned{example});
    file.notices.push_back(name + text);
  }
  if (inexact > 0) {
    char text[256];
    std::snprintf(text, sizeof text,
                  ": %zu cell%s matched no glyph exactly and took the nearest; the worst, %s, "
                  "differs in %d of its 64 pixels\n",
                  inexact, inexact == 1 ? "" : "s", editor_cell_text(1, worst_x, worst_y).c_str(),
                  worst_distance);
    file.notices.push_back(name + text);
  }
  return file;
}

Rgb composite_on_black(Rgb rgb, std::uint8_t alpha) {
  // Opaque pixels must skip the conversion, because the way to linear light and back uses two
  // different curves: 128 would become linear 56 and return as 129, and colours equal to the
  // palette's would drift.
  if (alpha == 255) return rgb;
  return {composed_on_black(rgb.red, alpha), composed_on_black(rgb.green, alpha),
          composed_on_black(rgb.blue, alpha)};
}

// Expects four bytes per pixel in the order red, green, blue, alpha. The number of pixels comes
// from the length of `rgba`, not from the size given, so the caller has to pass width * height * 4
// bytes.
RgbPicture picture_from_rgba(std::span<const std::uint8_t> rgba, int width, int height) {
  RgbPicture picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.resize(rgba.size() / 4);
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    picture.pixels[i] =
        composite_on_black({rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2]}, rgba[4 * i + 3]);
  }
  return picture;
}

}  // namespace namequilt
