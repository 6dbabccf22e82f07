#!/usr/bin/python3
"""Writes src/c64/glyphs.cpp: the 8x8 bitmaps of both C64 character sets.

The bitmaps are drawn from the Sixtyfour font ("C-64-Regular.ttf", Copyright
2019 The Homecomputer Fonts Project Authors and Jens Kutilek, SIL Open Font
License 1.1; see src/c64/sixtyfour-OFL.txt), not from any character ROM. The
code point of every screen code is read from the tables in src/c64/charset.cpp,
so the pictures and the terminal output show the same characters.

The font is drawn on a grid of 8x8 pixels per em (7 above the baseline, 1
below). Each code point is rendered at 16 device pixels per font pixel and
every font pixel is read from the middle of its 16x16 square; the font's
pixels bleed a little beyond their squares, so only the middle decides.
A glyph is taken only if it falls cleanly on the grid: every middle is either
fully inked or fully blank, and no ink lies outside the cell.

Code points the font lacks are drawn from the font glyph that has the same
look (SUBSTITUTES), for instance the font keeps the C64's line graphics in its
private-use area and draws the two-pixel box lines as "heavy" box drawing.
Whatever the font has no glyph for at all is drawn by hand (HAND_DRAWN).

Needs the Debian packages python3 (3.9 or later), python3-pil and
fonts-sixtyfour. Run from anywhere:

    tools/make_glyphs.py            # rewrites src/c64/glyphs.cpp
    tools/make_glyphs.py --check    # fails if src/c64/glyphs.cpp is stale
"""

import argparse
import pathlib
import re
import struct
import sys

from PIL import Image, ImageDraw, ImageFont

REPOSITORY = pathlib.Path(__file__).resolve().parent.parent
CHARSET_SOURCE = REPOSITORY / "src" / "c64" / "charset.cpp"
GLYPH_SOURCE = REPOSITORY / "src" / "c64" / "glyphs.cpp"
FONT_PATH = pathlib.Path("/usr/share/fonts/truetype/sixtyfour/C-64-Regular.ttf")

CELL = 8  # font pixels per em, and pixels per glyph side
ROWS_ABOVE_BASELINE = 7
OVERSAMPLING = 16  # device pixels per font pixel
INKED = 250  # a middle sample at least this dark is ink...
BLANK = 5  # ...and at most this dark is blank; anything between is unclean
MIDDLE = OVERSAMPLING // 4  # half width of the middle square that is sampled

# Code points the font has no glyph for, drawn from a font glyph with the same
# look. The C64 draws its box lines two pixels wide, as the font's heavy box
# drawing does; its other line graphics are in the font's private-use area.
SUBSTITUTES = {
    0x00A0: 0x0020,  # shifted blank: a blank
    0x2500: 0x2501,  # horizontal line
    0x2502: 0x2503,  # vertical line
    0x250C: 0x250F,  # box corners, tees and cross
    0x2510: 0x2513,
    0x2514: 0x2517,
    0x2518: 0x251B,
    0x251C: 0x2523,
    0x2524: 0x252B,
    0x252C: 0x2533,
    0x2534: 0x253B,
    0x253C: 0x254B,
    0x2592: 0x2593,  # the C64's checker is the font's two-by-two shade
    0x1FB70: 0xE00A,  # vertical lines, columns 1-2, 2-3, 3-4, 4-5, 5-6
    0x1FB71: 0xE004,
    0x1FB72: 0x2503,
    0x1FB74: 0xE005,
    0x1FB75: 0xE00B,
    0x1FB76: 0xE002,  # horizontal lines, rows 1-2, 2-3, 3-4, 4-5, 5-6
    0x1FB77: 0xE001,
    0x1FB78: 0x2501,
    0x1FB7A: 0xE003,
    0x1FB7B: 0xE009,
    0x1FB7C: 0xE006,  # lines along two edges
    0x1FB7D: 0xE007,
    0x1FB7E: 0xE008,
    0x1FB7F: 0xE013,
    0x1FB82: 0xE011,  # upper quarter and three eighths
    0x1FB83: 0xE012,
    0x1FB87: 0xE00F,  # right quarter and three eighths
    0x1FB88: 0xE010,
    0x1FB8C: 0xE00C,  # left and lower half of the checker
    0x1FB8F: 0xE00E,
    0x1FB98: 0x25A7,  # diagonal fills
    0x1FB99: 0x25A8,
}

# Code points no font glyph shows, drawn here: one string per pixel row.
HAND_DRAWN = {
    # The lower/upper-case set's checker is the other phase of the one at $66.
    0x1FB96: [
        "..##..##",
        "..##..##",
        "##..##..",
        "##..##..",
        "..##..##",
        "..##..##",
        "##..##..",
        "##..##..",
    ],
}

TABLES = (("kUpperGraphics", "kUpperGraphicsGlyphs"), ("kLowerUpper", "kLowerUpperGlyphs"))


def read_code_point_tables():
    """Returns {table name: [128 code points]} from src/c64/charset.cpp."""
    text = CHARSET_SOURCE.read_text(encoding="utf-8")
    tables = {}
    for name, _ in TABLES:
        match = re.search(r"CodePointTable " + name + r"\{(.*?)\};", text, re.S)
        if not match:
            sys.exit(f"{CHARSET_SOURCE}: table {name} not found")
        body = re.sub(r"//[^\n]*", "", match.group(1))
        code_points = [int(value, 16) for value in re.findall(r"0x[0-9A-Fa-f]+", body)]
        if len(code_points) != 128:
            sys.exit(f"{CHARSET_SOURCE}: table {name} has {len(code_points)} entries, not 128")
        tables[name] = code_points
    return tables


def read_character_map(path):
    """Returns the set of code points in the font's Unicode cmap (formats 4 and 12)."""
    data = path.read_bytes()
    (table_count,) = struct.unpack_from(">H", data, 4)
    cmap_offset = None
    for index in range(table_count):
        tag, _, offset, _ = struct.unpack_from(">4sIII", data, 12 + 16 * index)
        if tag == b"cmap":
            cmap_offset = offset
    if cmap_offset is None:
        sys.exit(f"{path}: no cmap table")
    code_points = set()
    (subtable_count,) = struct.unpack_from(">H", data, cmap_offset + 2)
    for index in range(subtable_count):
        platform, encoding, offset = struct.unpack_from(">HHI", data, cmap_offset + 4 + 8 * index)
        if (platform, encoding) not in ((3, 1), (3, 10), (0, 3), (0, 4)):
            continue
        start = cmap_offset + offset
        (subtable_format,) = struct.unpack_from(">H", data, start)
        if subtable_format == 4:
            segment_count = struct.unpack_from(">H", data, start + 6)[0] // 2
            ends = struct.unpack_from(f">{segment_count}H", data, start + 14)
            starts_at = start + 16 + 2 * segment_count
            starts = struct.unpack_from(f">{segment_count}H", data, starts_at)
            deltas = struct.unpack_from(f">{segment_count}h", data, starts_at + 2 * segment_count)
            ranges_at = starts_at + 4 * segment_count
            range_offsets = struct.unpack_from(f">{segment_count}H", data, ranges_at)
            for segment in range(segment_count):
                for code_point in range(starts[segment], ends[segment] + 1):
                    if code_point == 0xFFFF:
                        continue
                    if range_offsets[segment] == 0:
                        glyph = (code_point + deltas[segment]) & 0xFFFF
                    else:
                        at = (ranges_at + 2 * segment + range_offsets[segment]
                              + 2 * (code_point - starts[segment]))
                        glyph = struct.unpack_from(">H", data, at)[0]
                        if glyph:
                            glyph = (glyph + deltas[segment]) & 0xFFFF
                    if glyph:
                        code_points.add(code_point)
        elif subtable_format == 12:
            (group_count,) = struct.unpack_from(">I", data, start + 12)
            for group in range(group_count):
                first, last, _ = struct.unpack_from(">III", data, start + 16 + 12 * group)
                code_points.update(range(first, last + 1))
    return code_points


class FontRenderer:
    def __init__(self, path):
        self.font = ImageFont.truetype(str(path), CELL * OVERSAMPLING)
        self.character_map = read_character_map(path)

    def has(self, code_point):
        return code_point in self.character_map

    def render(self, code_point):
        """Returns the glyph as 8 row bytes, or None if it is off the grid."""
        margin = CELL * OVERSAMPLING  # room to see ink that strays outside the cell
        side = CELL * OVERSAMPLING + 2 * margin
        image = Image.new("L", (side, side), 0)
        baseline = margin + ROWS_ABOVE_BASELINE * OVERSAMPLING
        ImageDraw.Draw(image).text((margin, baseline), chr(code_point), font=self.font,
                                   fill=255, anchor="ls")
        bleed = OVERSAMPLING // 2
        ink_box = image.point(lambda value: 255 if value > BLANK else 0).getbbox()
        if ink_box is not None:
            left, top, right, bottom = ink_box
            low, high = margin - bleed, margin + CELL * OVERSAMPLING + bleed
            if left < low or top < low or right > high or bottom > high:
                return None
        pixels = image.load()
        rows = []
        for row in range(CELL):
            byte = 0
            for column in range(CELL):
                centre_x = margin + column * OVERSAMPLING + OVERSAMPLING // 2
                centre_y = margin + row * OVERSAMPLING + OVERSAMPLING // 2
                samples = [pixels[x, y]
                           for y in range(centre_y - MIDDLE, centre_y + MIDDLE)
                           for x in range(centre_x - MIDDLE, centre_x + MIDDLE)]
                if min(samples) >= INKED:
                    byte |= 0x80 >> column
                elif max(samples) > BLANK:
                    return None
            rows.append(byte)
        return rows


def hand_drawn_rows(code_point):
    rows = []
    for line in HAND_DRAWN[code_point]:
        assert len(line) == CELL and set(line) <= {".", "#"}, hex(code_point)
        rows.append(int(line.replace("#", "1").replace(".", "0"), 2))
    return rows


def make_glyph(renderer, code_point):
    """Returns (rows, how the glyph was made)."""
    if code_point in HAND_DRAWN:
        return hand_drawn_rows(code_point), "hand-drawn"
    source = code_point if renderer.has(code_point) else SUBSTITUTES.get(code_point)
    if source is None or not renderer.has(source):
        sys.exit(f"U+{code_point:04X}: not in the font and no substitute or hand-drawn glyph")
    rows = renderer.render(source)
    if rows is None:
        sys.exit(f"U+{code_point:04X}: the font's glyph U+{source:04X} is not on the 8x8 grid")
    how = "font" if source == code_point else f"font U+{source:04X}"
    return rows, how


def glyph_source_text(tables, renderer):
    lines = [
        "// Generated by tools/make_glyphs.py from the Sixtyfour font (Debian package",
        "// fonts-sixtyfour, SIL Open Font License 1.1; see sixtyfour-OFL.txt). Do not",
        "// edit: change the script or the tables in charset.cpp and run it again.",
        "#include <array>",
        "#include <cstddef>",
        "",
        '#include "c64/charset.h"',
        "",
        "namespace namequilt {",
        "",
        "namespace {",
        "",
        "using GlyphTable = std::array<Glyph, kScreenCodesPerSet>;",
    ]
    report = []
    for table_name, glyph_name in TABLES:
        lines.append("")
        lines.append("// Screen code, code point, and where the bitmap comes from.")
        lines.append(f"constexpr GlyphTable {glyph_name}{{{{")
        for screen_code, code_point in enumerate(tables[table_name]):
            rows, how = make_glyph(renderer, code_point)
            if how != "font":
                report.append(f"{table_name} ${screen_code:02X} U+{code_point:04X}: {how}")
            values = ", ".join(f"0x{row:02X}" for row in rows)
            lines.append(f"    {{{{{values}}}}},  // ${screen_code:02X} U+{code_point:04X} {how}")
        lines.append("}};")
    lines += [
        "",
        "constexpr std::uint8_t kScreenCodeMask = kScreenCodesPerSet - 1;",
        "",
        "}  // namespace",
        "",
        "const Glyph& screen_code_glyph(std::uint8_t screen_code, CharacterSet set) {",
        "  const std::size_t index = screen_code & kScreenCodeMask;",
        "  return set == CharacterSet::UpperGraphics ? kUpperGraphicsGlyphs[index]",
        "                                            : kLowerUpperGlyphs[index];",
        "}",
        "",
        "}  // namespace namequilt",
        "",
    ]
    return "\n".join(lines), report


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true",
                        help="compare with src/c64/glyphs.cpp instead of writing it")
    parser.add_argument("--report", action="store_true",
                        help="list the glyphs not drawn from their own font glyph")
    arguments = parser.parse_args()
    text, report = glyph_source_text(read_code_point_tables(), FontRenderer(FONT_PATH))
    if arguments.report:
        print("\n".join(report))
    if arguments.check:
        if GLYPH_SOURCE.read_text(encoding="utf-8") != text:
            sys.exit(f"{GLYPH_SOURCE} is stale: run tools/make_glyphs.py")
        return
    GLYPH_SOURCE.write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main()
