#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets into corpus/<target>/.

Pipeline inputs use the layout described at the top of fuzz_pipeline.cpp: a
flags byte, a repeat count, a patch count, the patches, then the art source.
"""
import pathlib

HERE = pathlib.Path(__file__).resolve().parent

BINARY, PETSCII, RECLAIM = 1, 2, 16
D64_35, D64_35_ERRORS, D64_40, D64_40_ERRORS = 0 << 2, 1 << 2, 2 << 2, 3 << 2
# The listing's target takes the other formats too (bits 2-4).
D71, D71_ERRORS, D81, D81_ERRORS = 4 << 2, 5 << 2, 6 << 2, 7 << 2
DOUBLE_SIDED = 2  # a D71 read in the 1571's double-sided mode
D64_ERROR_BYTES = 683 * 256  # where a 35-track D64's error bytes start
D64_SECTOR_19_0 = 0x16500 + 19 * 256
D81_SECTOR_39_0 = 38 * 40 * 256
PRG, LOCKED_PRG, UNCLOSED_PRG, SCRATCHED = 0x82, 0xC2, 0x02, 0x00


def patch(sector, offset, data):
    """Bytes written into track 18 `sector` from `offset` on."""
    return bytes([sector, offset, len(data)]) + bytes(data)


def far_patch(image_offset, data):
    """Bytes written anywhere in the image."""
    return bytes([0xE0 | image_offset >> 16, image_offset >> 8 & 0xFF, image_offset & 0xFF,
                  len(data)]) + bytes(data)


def link(sector, track, next_sector):
    return patch(sector, 0, [track, next_sector])


def file_entry(sector, slot, file_type, name=b"FILE"):
    name = name.ljust(16, b"\xa0")
    rest = bytes(range(0x21, 0x2A)) + b"\x01\x00"
    return patch(sector, 32 * slot + 2, [file_type, 17, 0] + list(name) + list(rest))


def bam_track18(free_count, bitmap):
    return patch(0, 72, [free_count, bitmap & 0xFF, bitmap >> 8 & 0xFF, bitmap >> 16])


def pipeline(flags, source, patches=(), copies=1):
    return bytes([flags, copies - 1, len(patches)]) + b"".join(patches) + source


ROW = b"ROW OF SIXTEEN!!"
SCREEN_ROW = bytes(range(0x01, 0x11))

NUMBER_LISTS = {
    "documented_values": b"0 255 $FF $ff 0xff 0xFF 0x0A\n",
    "dropped": b"256 $100 -1 +5 1.0 abc 0X41 1e3\n",
    "bare_prefixes": b"$ 0x 007 0x007,\n",
    "separators": b"1,2, 3  4\n\n5\r\n6\r\r\n7\t8\r",
    "wrapping": b"$123456789 4294967296 4294967297 $fffffffff 0x100000005\n",
    "zero_byte": b" ".join(b"%d" % n for n in range(16)) + b"\n\x00" +
                 b" ".join(b"%d" % n for n in range(16)) + b"\n",
    # The reader works in blocks of 64 bytes: a line end split across two
    # blocks, tokens that run into the next block, and a zero byte past one.
    "block_edges": b" " * 63 + b"\r\n7 " + b"0" * 70 + b"65 " + b"$" + b"0" * 60 + b"4F\r" +
                   b"\n0x" + b"0" * 59 + b"1\r\r\n9" + b" " * 40 + b"\x0012",
    "short_tokens": b"0255 $fF 0x4A 0x 0xA $ 9999 00000 ,,0x00F0\n",
    "two_rows": b"\n".join(b",".join(b"$%02x" % (16 * r + c) for c in range(16)) for r in (2, 3)),
}

FULL_SECTOR_1 = [file_entry(1, slot, PRG, b"FILE%d" % slot) for slot in range(8)]

PIPELINES = {
    "text_one_row": pipeline(D64_35, b" ".join(b"%d" % n for n in range(1, 17)) + b"\n"),
    "text_twenty_rows": pipeline(D64_35, b",".join(b"$%02x" % (0x20 + n) for n in range(16)) + b"\r\n",
                                 copies=20),
    "binary_petscii_nine_rows": pipeline(D64_35 | BINARY | PETSCII, ROW, copies=9),
    "screencodes_binary_errors": pipeline(D64_35_ERRORS | BINARY, SCREEN_ROW, copies=3),
    "files_then_link": pipeline(D64_35 | BINARY | PETSCII, ROW,
                                FULL_SECTOR_1 + [link(1, 18, 4), bam_track18(15, 0x07FFEC),
                                                 file_entry(4, 0, LOCKED_PRG)], copies=10),
    "gap_in_files": pipeline(D64_40 | BINARY | PETSCII, ROW,
                             [file_entry(1, 0, PRG), file_entry(1, 1, PRG),
                              file_entry(1, 2, UNCLOSED_PRG), file_entry(1, 3, PRG),
                              file_entry(1, 4, SCRATCHED), file_entry(1, 5, PRG)], copies=6),
    "invalid_link": pipeline(D64_35 | BINARY | PETSCII, ROW, FULL_SECTOR_1 + [link(1, 19, 0)],
                             copies=9),
    "link_to_bam": pipeline(D64_35 | BINARY | PETSCII, ROW, FULL_SECTOR_1 + [link(1, 18, 0)],
                            copies=9),
    "loop": pipeline(D64_35 | BINARY | PETSCII, ROW,
                     FULL_SECTOR_1 + [link(1, 18, 4), link(4, 18, 1),
                                      file_entry(4, 0, PRG)], copies=17),
    "whole_track": pipeline(D64_35 | BINARY | PETSCII, ROW, copies=144),
    "track_full": pipeline(D64_35 | BINARY | PETSCII, ROW, copies=145),
    "illegal_screencode": pipeline(D64_35, b"1 2 3 4 5 6 7 8 9 10 11 12 13 14 $60 16"),
    "short_row": pipeline(D64_35 | PETSCII, b"65 66 67\n"),
    # A BAM that calls a file's sectors free: the file on 18/4 -> 18/7, a REL
    # file's side sectors (18/4 naming 18/7 and a record block 18/10), a
    # GEOS disk's border block (18/4) holding a file on 18/7, a VLIR file's
    # info block and records. Growth passes over them all.
    "lying_bam_file_on_track_18": pipeline(
        D64_35 | BINARY | PETSCII, ROW,
        [patch(1, 2, [PRG, 18, 4]), patch(4, 0, [18, 7, 0x55]), patch(7, 0, [0, 9, 0x56])],
        copies=17),
    "lying_bam_rel_side_sectors": pipeline(
        D64_40 | BINARY | PETSCII | RECLAIM, ROW,
        [patch(1, 2, [0x84, 17, 1] + [0xA0] * 16 + [18, 4, 254]),
         patch(4, 0, [0, 0xFF, 0, 254, 18, 4, 18, 7] + [0] * 8 + [17, 1, 18, 10]),
         patch(7, 0, [0, 0xFF, 1, 254]), patch(10, 0, [0, 0x20, 0x44])], copies=17),
    "lying_bam_geos_border": pipeline(
        D64_35_ERRORS | BINARY | PETSCII, ROW,
        [patch(0, 0xAB, [18, 4] + list(b"GEOS format V1.0")), patch(4, 0, [0, 0xFF]),
         patch(4, 34, [PRG, 18, 7]), patch(7, 0, [0, 9, 0x57])], copies=17),
    "lying_bam_geos_vlir": pipeline(
        D64_35 | BINARY | PETSCII, ROW,
        [patch(1, 2, [0x83, 17, 5] + [0xA0] * 16 + [18, 4, 1]), patch(4, 0, [0, 0xFF, 0x46]),
         far_patch(16 * 21 * 256 + 5 * 256, [0, 0xFF, 18, 7, 0, 0xFF, 18, 10]),
         patch(7, 0, [0, 9]), patch(10, 0, [18, 13]), patch(13, 0, [0, 9])], copies=17),
    # Track 18's unused sectors marked used and holding the 1541's format fill.
    "format_fill_reclaim": pipeline(
        D64_35 | BINARY | PETSCII | RECLAIM, ROW,
        [bam_track18(0, 0)] + [patch(sector, 0, [0x4B] + [1] * 200) for sector in (4, 7)]
        + [patch(sector, 201, [1] * 55) for sector in (4, 7)], copies=17),
    "few_free": pipeline(D64_40_ERRORS | BINARY | PETSCII, ROW,
                         [bam_track18(2, 0x000101 << 1), far_patch(0, b"elsewhere")], copies=24),
    # Track 18 sectors 4 and 7 marked unreadable by their error bytes (35 and
    # 40 tracks), so that new sectors start at 10.
    "unreadable_sectors_35": pipeline(D64_35_ERRORS | BINARY | PETSCII, ROW,
                                      [far_patch(683 * 256 + 357 + 4, [0x05, 0x01, 0x00, 0x02])],
                                      copies=17),
    "unreadable_sectors_40": pipeline(D64_40_ERRORS | BINARY | PETSCII, ROW,
                                      [far_patch(768 * 256 + 357 + 4, [0x0F, 0x00, 0x00, 0xFF])],
                                      copies=17),
    # A disk as editors export it: all of track 18 marked used; with
    # reclaiming, the directory grows into the sectors that hold nothing,
    # but not into 18/5 (bytes), 18/8 (a file's chain) or 18/11 (a REL side
    # sector).
    "reclaim_editor_disk": pipeline(
        D64_35 | BINARY | PETSCII | RECLAIM, ROW,
        [bam_track18(0, 0), patch(5, 100, [0x60]),
         patch(1, 2, [PRG, 18, 8]), link(8, 0, 0xFF), patch(8, 2, [1]),
         patch(1, 34, [0x84, 19, 0]), patch(1, 32 + 21, [18, 11, 254])], copies=120),
    "reclaim_full": pipeline(D64_35 | BINARY | PETSCII | RECLAIM, ROW, [bam_track18(0, 0)],
                             copies=145),
    # A GEOS VLIR file: its index's pairs reach 18/3 and 18/6, its info block 18/9.
    "reclaim_vlir": pipeline(
        D64_40 | BINARY | PETSCII | RECLAIM, ROW,
        [bam_track18(0, 0), patch(1, 2, [0x83, 18, 2]), patch(1, 21, [18, 9, 1]),
         link(2, 0, 0xFF), patch(2, 2, [18, 3, 18, 6])], copies=112),
    # A BAM that counts no free sector on track 18 but marks some free.
    "zero_count_free_bits": pipeline(D64_35 | BINARY | PETSCII, ROW,
                                     [bam_track18(0, 0x07FFFC)], copies=17),
}


LOWER = 1


def listing(flags, patches=()):
    return bytes([flags, len(patches)]) + b"".join(patches)


LISTINGS = {
    "blank": listing(D64_35),
    "full_sector_lower": listing(D64_35 | LOWER, FULL_SECTOR_1),
    "quote_mode_codes": listing(D64_35, [file_entry(1, 0, PRG, b"\x12\x13\x93\x94\x1c\x05")]),
    "after_quote": listing(D64_35, [file_entry(1, 0, PRG, b"AB\xa0\x92\x9e\xc1\x91\x9d")]),
    "quote_in_name": listing(D64_35, [file_entry(1, 0, PRG, b'AB"CD\x13')]),
    "odd_types": listing(D64_40, [file_entry(1, slot, 0x85 + slot) for slot in range(8)]),
    "delete_and_insert": listing(D64_35, [file_entry(1, 0, PRG, b"\x8d\x14X"),
                                          file_entry(1, 1, PRG, b"\x8dAB\x9d\x94\x94\x8d")]),
    "syntax_error": listing(D64_35, [patch(0, 0xA2, [0xCC])]),
    "zero_in_name": listing(D64_35_ERRORS, [file_entry(1, 0, PRG, b"AB\x00CD")]),
    "files_then_link": listing(D64_35, FULL_SECTOR_1 + [link(1, 18, 4), file_entry(4, 0, PRG)]),
    "loop": listing(D64_35, FULL_SECTOR_1 + [link(1, 18, 4), link(4, 18, 1)]),
    "cursor_down": listing(D64_35, [file_entry(1, slot, PRG, b"\x8d\x11\x11\x11\x11\x11")
                                    for slot in range(8)]),
    # Long enough to scroll the machine's screen: a two-row line goes off its
    # top, and a line garbled by a zero wraps on its last row.
    "scrolling_two_row_line": listing(
        D64_35, FULL_SECTOR_1 + [link(1, 18, 4), link(4, 18, 7)]
        + [file_entry(sector, slot, PRG) for sector in (4, 7) for slot in range(8)]
        + [file_entry(1, 0, PRG, b"\x8d\x14X")]),
    # A chain that leaves the directory track, as the drive follows it, and
    # one that runs off the tracks the drive reads.
    "off_track_chain": listing(
        D64_35, FULL_SECTOR_1 + [link(1, 19, 0), far_patch(D64_SECTOR_19_0,
                                                             [0, 0xFF, PRG, 17, 0]
                                                             + list(b"OFF TRACK"))]),
    "off_track_to_36": listing(D64_40, FULL_SECTOR_1 + [link(1, 36, 0)]),
    "d71_files": listing(D71, [file_entry(1, slot, PRG) for slot in range(8)]
                         + [link(1, 53, 0)]),
    "d71_side_one_chain": listing(D71_ERRORS, FULL_SECTOR_1 + [link(1, 52, 20)]),
    "d71_double_sided_side_one_chain": listing(D71_ERRORS | DOUBLE_SIDED,
                                               FULL_SECTOR_1 + [link(1, 52, 20)]),
    # The drive cannot read 18/4 (its error byte), after eight entries.
    "unreadable_directory_sector": listing(
        D64_35_ERRORS, FULL_SECTOR_1 + [link(1, 18, 4), far_patch(D64_ERROR_BYTES + 357 + 4, [5])]),
    "sector_zero_ends_it": listing(D64_35, FULL_SECTOR_1 + [link(1, 19, 0)]),
    # On a D81 the directory track is 40 and its chain starts at 40/3.
    "d81_files": listing(D81, [file_entry(3, slot, 0x80 + slot) for slot in range(8)]
                         + [link(3, 40, 4), file_entry(4, 0, 0x85)]),
    "d81_start_from_header": listing(D81, [patch(0, 1, [7]), file_entry(7, 0, PRG)]),
    "d81_off_track": listing(D81_ERRORS, [link(3, 39, 0), far_patch(D81_SECTOR_39_0,
                                                                            [0, 0xFF, PRG, 1, 0])]),
    "wrap_on_last_row": listing(
        D64_35, FULL_SECTOR_1 + [link(1, 18, 4)]
        + [file_entry(4, slot, PRG) for slot in range(3)]
        + [file_entry(4, 2, PRG, b"A\x00CD90\x8c\x8c\x8c\x8cABCDEF")]),
}


PETMATE, C_ARRAY, BIN_DUMP, PRG_DUMP = 0, 1, 2, 3
AREA, PLAIN = 4, 8


def editor(flags, data, width=0, height=0, area=(0, 0, 16, 1), frame=1):
    """An editor-reader input: the header described in fuzz_editor_readers.cpp."""
    return bytes([flags | (frame - 1) << 4, width, height, *area]) + data


def petmate_json(version, width, height, charset=b"upper", frames=1):
    cells = b",".join(b'{"code":%d,"color":%d}' % ((x * 37) % 256, x % 16) for x in range(width))
    rows = b",".join(b"[" + cells + b"]" for _ in range(height))
    framebuf = (b'{"width":%d,"height":%d,"charset":"%s","framebuf":[' % (width, height, charset) +
                rows + b"]}")
    return (b'{"version":%d,"screens":[0],"framebufs":[' % version +
            b",".join([framebuf] * frames) + b'],"customFonts":{}}')


def c_array(width, height, machine=b"C64", charset=b"upper", frames=1):
    out = b"// exported\nunsigned char charset0000[]={1,2,3};\n"
    for frame in range(frames):
        codes = b",".join(b"%d" % ((i * 7) % 256) for i in range(width * height))
        colours = b",".join(b"%d" % (i % 16) for i in range(width * height))
        out += (b"unsigned char frame%04d[]={// border,bg,chars,colors\n0,6,\n" % frame + codes +
                b",\n" + colours + b"\n};\n")
    return out + b"// META: %d %d %s %s\n" % (width, height, machine, charset)


EDITOR_READERS = {
    "petmate_v1_16x4": editor(PETMATE, petmate_json(1, 16, 4)),
    "petmate_v4_lower_two_frames": editor(PETMATE | PLAIN, petmate_json(4, 8, 3, b"lower", 2),
                                          frame=2),
    "petmate_custom_area": editor(PETMATE | AREA | PLAIN, petmate_json(3, 20, 2, b"custom_1"),
                                  area=(2, 0, 16, 2)),
    "petmate_pet": editor(PETMATE, petmate_json(2, 4, 2, b"petGfx")),
    "petmate_hostile_size": editor(PETMATE, b'{"version":2,"framebufs":[{"width":99999999,'
                                            b'"height":99999999,"framebuf":[[]]}]}'),
    "c_array_16x3": editor(C_ARRAY | PLAIN, c_array(16, 3)),
    "c_array_40x2_area": editor(C_ARRAY | AREA | PLAIN, c_array(40, 2, frames=2),
                                area=(20, 1, 16, 1), frame=2),
    "c_array_vic20": editor(C_ARRAY, c_array(2, 2, b"VIC20")),
    "c_array_hostile_meta": editor(C_ARRAY, b"char frame0000[]={0,0,1,1};\n"
                                            b"// META: 1000000000 1000000000 C64 upper\n"),
    "bin_16_wide": editor(BIN_DUMP | PLAIN, bytes(range(256)) * 2, width=16),
    "bin_with_colours": editor(BIN_DUMP | AREA, bytes(range(32, 96)) * 5 + bytes(320),
                               width=16, area=(0, 0, 16, 3)),
    "prg_screen": editor(PRG_DUMP | AREA | PLAIN, b"\x00\x04" + bytes(range(256)) * 4,
                         width=32, height=16, area=(8, 2, 16, 4)),
}

# PNG inputs (fuzz_png.cpp): a flags byte (bit 0: lower/upper case set), then
# three bytes a cell, 40 cells a row: screen code with bit 7 for reverse,
# colour, unused.
LOWER = 1


def screen(flags, cells):
    return bytes([flags]) + b"".join(bytes([code, colour, 0]) for code, colour in cells)


PNG_SCREENS = {
    "empty": screen(0, []),
    "one_row_upper": screen(0, [(0x01 + i, 0x0E) for i in range(40)]),
    "reverse_lower": screen(LOWER, [(0x80 | (i * 7 & 0x7F), i & 15) for i in range(200)]),
    "tall": screen(0, [(0x20, 0x0E)] * 40 * 30),
}

# Compose-writer inputs (fuzz_compose_writer.cpp): the image, the options, the
# patches as track, sector, offset, length and bytes, then typed art.
W_D64, W_D64_40, W_D64_42, W_D71, W_D81 = 0, 2, 4, 6, 8
W_ERRORS = 1
W_RECLAIM, W_EXTEND, W_HEADER, W_ID, W_AFTER_FILES = 1, 2, 4, 8, 16


def at(track, sector, offset, data):
    return bytes([track, sector, offset, len(data)]) + bytes(data)


def entry(track, sector, slot, file_type, first, name=b"FILE", extra=()):
    """A file's entry: type, first sector, name; `extra` from byte $15 on."""
    body = [file_type, *first] + list(name.ljust(16, b"\xa0")) + list(extra)
    return at(track, sector, 32 * slot + 2, body)


def chain(sectors, fill):
    """Data sectors linked in order, the last one ending the chain."""
    patches = []
    for i, (track, sector) in enumerate(sectors):
        last = i + 1 == len(sectors)
        link = [0, 0x80] if last else list(sectors[i + 1])
        patches.append(at(track, sector, 0, link + [fill] * 126))
    return patches


def bitmap(track, used_sectors, sectors):
    """A D64 track's BAM entry in 18/0 with `used_sectors` marked used."""
    bits = sum(1 << s for s in range(sectors) if s not in used_sectors)
    return at(18, 0, 4 + 4 * (track - 1),
              [sectors - len(used_sectors), bits & 0xFF, bits >> 8 & 0xFF, bits >> 16])


TRACK_18_USED = bitmap(18, range(19), 19)


def compose(kind, flags, patches, art):
    return bytes([kind, flags, len(patches)]) + b"".join(patches) + art


FILE_ART = b"{file FILE}\n" + b"".join(b"ROW %d\n" % r for r in range(20))
ROWS = b"".join(b"ROW %d\n" % r for r in range(20))
GEOS = list(b"GEOS format V1.0")

COMPOSE_WRITER = {
    # A file on 18/4 -> 18/7, both free in the BAM, on every image size.
    **{name: compose(kind, flags, [entry(18, 1, 0, PRG, (18, 4))] + chain([(18, 4), (18, 7)], 0x41),
                     FILE_ART)
       for name, kind, flags in [
           ("d64_file_on_track_18", W_D64, 0),
           ("d64_errors_file_on_track_18_reclaim", W_D64 | W_ERRORS, W_RECLAIM),
           ("d64_40_file_on_track_18_extend", W_D64_40, W_EXTEND),
           ("d64_42_file_on_track_18_both", W_D64_42 | W_ERRORS, W_RECLAIM | W_EXTEND),
           ("d71_file_on_track_18_header_id", W_D71, W_HEADER | W_ID),
           ("d71_errors_file_on_track_18_extend", W_D71 | W_ERRORS, W_EXTEND)]},
    "d81_file_on_track_40": compose(W_D81, W_RECLAIM,
                                    [entry(40, 3, 0, PRG, (40, 4))]
                                    + chain([(40, 4), (40, 5)], 0x42), FILE_ART + ROWS),
    # A REL file whose side sector on 18/4 names a second one (18/7) and a
    # record block (18/10) its data chain does not reach.
    "d64_rel_side_sectors": compose(
        W_D64, W_RECLAIM,
        [entry(18, 1, 0, 0x84, (17, 1), extra=[18, 4, 254])] + chain([(17, 1)], 0x43)
        + [at(18, 4, 0, [0, 0xFF, 0, 254, 18, 4, 18, 7] + [0] * 8 + [17, 1, 18, 10]),
           at(18, 7, 0, [0, 0xFF, 1, 254]), at(18, 10, 0, [0, 0x20, 0x44])], FILE_ART),
    # A 1581 super side sector on 40/4 whose groups start at 40/5 and 40/6.
    "d81_super_side_sector": compose(
        W_D81 | W_ERRORS, W_EXTEND,
        [entry(40, 3, 0, 0x84, (1, 1), extra=[40, 4, 254])] + chain([(1, 1)], 0x45)
        + [at(40, 4, 0, [0, 0xFF, 0xFE, 40, 5, 40, 6]), at(40, 5, 0, [0, 0xFF, 0, 254]),
           at(40, 6, 0, [0, 0xFF, 6, 254])], FILE_ART),
    # A GEOS VLIR file: info block 18/4, index 17/5 with records on 18/7 and
    # 18/10 -> 18/13.
    "d64_geos_info_and_vlir": compose(
        W_D64, 0,
        [entry(18, 1, 0, 0x83, (17, 5), extra=[18, 4, 1]), at(18, 4, 0, [0, 0xFF, 0x46]),
         at(17, 5, 0, [0, 0xFF, 18, 7, 0, 0xFF, 18, 10])]
        + chain([(18, 7)], 0x47) + chain([(18, 10), (18, 13)], 0x48), FILE_ART),
    # A GEOS disk's border block, 18/4, holding a file on 18/7.
    "d64_geos_border_block": compose(
        W_D64, W_RECLAIM,
        [at(18, 0, 0xAB, [18, 4] + GEOS), at(18, 4, 0, [0, 0xFF]),
         entry(18, 4, 1, PRG, (18, 7))] + chain([(18, 7)], 0x49), ROWS),
    # The border block alone, empty and marked used: --reclaim leaves it.
    "d64_geos_empty_border_reclaim": compose(
        W_D64, W_RECLAIM,
        [at(18, 0, 0xAB, [18, 4] + GEOS), at(18, 4, 0, [0, 0xFF]), TRACK_18_USED], ROWS),
    # 18/1 -> 19/0 -> 19/5: a drive stops at the sector 0; 19/5 holds a file
    # on track 18 all the same.
    "d64_entries_past_a_sector_0": compose(
        W_D64, W_RECLAIM | W_EXTEND | W_AFTER_FILES,
        [at(18, 1, 0, [19, 0]), at(19, 0, 0, [19, 5]), at(19, 5, 0, [0, 0xFF]),
         bitmap(19, (0, 5), 19), entry(19, 5, 3, PRG, (18, 4))]
        + chain([(18, 4), (18, 7), (18, 8), (18, 10), (18, 11)], 0x4A), ROWS),
    # A file through a track the drive cannot read and a sector 0.
    "d64_40_file_through_36_and_a_sector_0": compose(
        W_D64_40 | W_ERRORS, 0,
        [entry(18, 1, 0, PRG, (17, 3))]
        + chain([(17, 3), (36, 1), (19, 0), (18, 4), (18, 7)], 0x4B), FILE_ART),
    # A full track 18 and sectors off it in the 1541's format fill: --extend
    # takes them, never a sector 0.
    "d64_format_fill_extend": compose(
        W_D64, W_RECLAIM | W_EXTEND,
        [TRACK_18_USED]
        + [at(17, s, first, [0x4B] + [1] * 127 if first == 0 else [1] * 128)
           for s in (0, 1) for first in (0, 128)],
        ROWS * 8),
    # Past track 18 and 20 sectors of track 17: the next would be 17/0, where
    # a link ends the directory, so 19/1 comes next.
    "d64_extend_past_track_17": compose(
        W_D64, W_EXTEND, [], b"".join(b"ROW %d\n" % r for r in range(144 + 21 * 8))),
}


def write(target, seeds):
    folder = HERE / "corpus" / target
    folder.mkdir(parents=True, exist_ok=True)
    for name, data in seeds.items():
        (folder / name).write_bytes(data)


write("fuzz_number_list", NUMBER_LISTS)
write("fuzz_pipeline", PIPELINES)
write("fuzz_listing", LISTINGS)
write("fuzz_editor_readers", EDITOR_READERS)
write("fuzz_png", PNG_SCREENS)
write("fuzz_compose_writer", COMPOSE_WRITER)
