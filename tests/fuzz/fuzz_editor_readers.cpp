// Any bytes as an editor file: each reader and the selection may stop with a
// `Failure`, but must not crash, hang or keep more cells than the file holds
// bytes, nor accept a Petmate workspace with a NUL byte. After a success the
// screens and the selected rows are checked against each other.
//
// Input layout (see make_corpus.py):
//   byte 0   bits 0-1: the reader (Petmate, C array, .bin dump, .prg dump);
//            bit 2: an area is given; bit 3: reverse cells taken plain;
//            bits 4-5: the frame, counted from 1
//   byte 1   the dump's width, 0 for none (40 assumed)
//   byte 2   the dump's height, 0 for none
//   bytes 3-6  the area: x, y, width, height
//   rest     the file
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "art/editor_c_array.h"
#include "art/editor_detect.h"
#include "art/editor_petmate.h"
#include "art/editor_screen_dump.h"
#include "art/editor_screens.h"
#include "base/messages.h"

namespace {

using namespace namequilt;

constexpr std::size_t kHeaderLength = 7;
constexpr const char* kNames[] = {"art.petmate", "art.c", "art.bin", "art.prg"};

[[noreturn]] void broken(const char* what, std::size_t a, std::size_t b) {
  std::fprintf(stderr, "editor readers: %s (%zu, %zu)\n", what, a, b);
  std::abort();
}

EditorFile read_file(unsigned reader, std::span<const std::uint8_t> data, std::uint8_t width,
                     std::uint8_t height) {
  const char* name = kNames[reader];
  switch (reader) {
    case 0:
      return read_petmate(data, name);
    case 1:
      return read_c_array(data, name);
    default:
      return read_screen_dump(data, name, width ? std::optional<int>(width) : std::nullopt,
                              height ? std::optional<int>(height) : std::nullopt);
  }
}

void check_file(const EditorFile& file, std::size_t input_size) {
  if (file.screens.empty()) broken("a file without screens was accepted", 0, 0);
  std::size_t total = 0;
  for (const EditorScreen& screen : file.screens) {
    // A screen of no rows is an empty directory's export; none has no columns.
    if (screen.width < 1 || screen.height < 0) broken("screen without columns", 0, 0);
    const std::size_t cells =
        static_cast<std::size_t>(screen.width) * static_cast<std::size_t>(screen.height);
    if (screen.cells.size() != cells)
      broken("cells do not match the size", screen.cells.size(), cells);
    for (const EditorCell& cell : screen.cells) {
      if (cell.colour > 15) broken("colour above 15", cell.colour, 0);
    }
    total += cells;
  }
  // Every cell stands for at least one byte of the file.
  if (total > input_size) broken("more cells than the file holds bytes", total, input_size);
}

void check_art(const EditorFile& file, const EditorSelection& selection, const EditorArt& art) {
  const EditorScreen& screen = file.screens.at(static_cast<std::size_t>(selection.frame) - 1);
  const EditorArea& area = art.area;
  if (area.width < 1 || area.width > 16 || area.x + area.width > screen.width ||
      area.y + area.height > screen.height)
    broken("area outside the screen", static_cast<std::size_t>(area.x),
           static_cast<std::size_t>(area.y));
  if (art.screen_codes.size() != static_cast<std::size_t>(area.height) * 16)
    broken("rows do not match the area", art.screen_codes.size(),
           static_cast<std::size_t>(area.height));
  for (std::size_t i = 0; i < art.screen_codes.size(); ++i) {
    const auto position = editor_cell_position(art, i);
    if (!position) {
      if (art.screen_codes[i] != kBlankScreencode)
        broken("padding is not blank", i, art.screen_codes[i]);
      continue;
    }
    const std::uint8_t code =
        screen
            .cells[static_cast<std::size_t>(position->y) * static_cast<std::size_t>(screen.width) +
                   static_cast<std::size_t>(position->x)]
            .code;
    const std::uint8_t expected = selection.reverse == ReverseCells::Plain ? code & 0x7F : code;
    if (art.screen_codes[i] != expected) broken("selected code differs", i, art.screen_codes[i]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size < kHeaderLength) return 0;
  const std::span<const std::uint8_t> data(bytes + kHeaderLength, size - kHeaderLength);
  const unsigned reader = bytes[0] & 3;

  looks_like_petmate(data);
  looks_like_c_array(data);
  looks_like_png(data);
  has_extension(kNames[reader], ".petmate");
  parse_editor_area(std::string_view(reinterpret_cast<const char*>(data.data()),
                                     std::min<std::size_t>(data.size(), 40)));

  EditorSelection selection;
  selection.frame = 1 + (bytes[0] >> 4 & 3);
  if (bytes[0] & 4) selection.area = EditorArea{bytes[3], bytes[4], bytes[5], bytes[6]};
  selection.reverse = bytes[0] & 8      ? ReverseCells::Plain
                      : bytes[0] & 0x40 ? ReverseCells::Control
                                        : ReverseCells::Refuse;

  EditorFile file;
  try {
    file = read_file(reader, data, bytes[1], bytes[2]);
  } catch (const Failure&) {
    return 0;
  }
  check_file(file, data.size());
  // JSON holds no NUL byte, after its value or anywhere else.
  if (reader == 0 && std::find(data.begin(), data.end(), std::uint8_t{0}) != data.end())
    broken("a Petmate workspace with a NUL byte was accepted", 0, 0);
  try {
    const EditorArt art = select_editor_art(file, selection);
    check_art(file, selection, art);
    const ArtBuffer petscii = editor_art_to_petscii(art, file.file_name);
    if (petscii.size() != art.screen_codes.size()) broken("conversion changed the length", 0, 0);
  } catch (const Failure&) {
  }
  return 0;
}
