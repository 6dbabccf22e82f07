/*
 * Turns the bytes of a raw dump into a file with one screen. The load address is cut off first,
 * then the size of what remains decides the number of rows and whether colours follow. The cells
 * are filled only after the size checks, so the copying loop needs no bounds checks of its own. A
 * dump of the wrong size stops the run through fail_editor_file.
 */
#include "art/editor_screen_dump.h"

#include <cctype>
#include <string>

namespace namequilt {
namespace {

constexpr std::size_t kLoadAddressLength = 2;
constexpr std::uint8_t kColourMask = 0x0F;  // colour memory holds four bits

// Only `name` is folded, so `suffix` must be given in lower case. The cast keeps a byte above 127
// from reaching tolower as a negative number, which it does not accept.
bool ends_with_folded(std::string_view name, std::string_view suffix) {
  if (name.size() < suffix.size()) return false;
  const std::string_view end = name.substr(name.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(end[i])) != suffix[i]) return false;
  }
  return true;
}

}  // namespace

bool has_load_address(std::string_view file_name) {
  return ends_with_folded(file_name, ".prg");
}

EditorFile read_screen_dump(std::span<const std::uint8_t> bytes, std::string_view file_name,
                            std::optional<int> width, std::optional<int> height) {
  EditorFile file;
  file.file_name = file_name;
  std::span<const std::uint8_t> data = bytes;
  if (has_load_address(file_name)) {
    if (bytes.size() < kLoadAddressLength) {
      fail_editor_file(file_name, "holds %zu byte%s, too few for a .prg's load address",
                       bytes.size(), bytes.size() == 1 ? "" : "s");
    }
    data = bytes.subspan(kLoadAddressLength);
  }
  const int row_width = width.value_or(kDefaultDumpWidth);
  // Tested before the width is used as a divisor below, where 0 would be a division by zero.
  if (row_width < 1)
    fail_editor_file(file_name, "a screen is at least 1 cell wide, not %d", row_width);
  if (height && *height < 1)
    fail_editor_file(file_name, "a screen is at least 1 row tall, not %d", *height);
  // In 64 bits the product of two ints cannot wrap: it stays below 2^62, and below 2^63 with
  // colours.
  const std::uint64_t row = static_cast<std::uint64_t>(row_width);
  const std::uint64_t size = data.size();

  std::uint64_t rows = 0;
  bool with_colours = false;
  if (height) {
    const std::uint64_t cells = row * static_cast<std::uint64_t>(*height);
    if (size != cells && size != 2 * cells) {
      fail_editor_file(
          file_name, "holds %llu bytes of screen, but %dx%d takes %llu (or %llu with colours)",
          static_cast<unsigned long long>(size), row_width, *height,
          static_cast<unsigned long long>(cells), static_cast<unsigned long long>(2 * cells));
    }
    rows = static_cast<std::uint64_t>(*height);
    with_colours = size == 2 * cells;
  } else if (size == 2 * row * kScreenRows) {
    // This reading wins over plain rows: at 40 wide, 2000 bytes are 25 rows and their colours, not
    // 50 rows of codes. 1000 bytes go to the branch below and give 25 rows without colours.
    rows = kScreenRows;
    with_colours = true;
  } else {
    // No bytes are no rows: the export of an empty directory.
    if (size % row != 0) {
      fail_editor_file(file_name,
                       "holds %llu bytes of screen, which is no whole number of rows of %d",
                       static_cast<unsigned long long>(size), row_width);
    }
    rows = size / row;
  }
  if (rows > static_cast<std::uint64_t>(INT32_MAX)) {
    fail_editor_file(file_name, "holds more rows than a screen can have");
  }

  EditorScreen screen;
  screen.width = row_width;
  screen.height = static_cast<int>(rows);
  screen.charset_name = "upper";
  const std::size_t cells = static_cast<std::size_t>(row * rows);
  screen.cells.resize(cells);
  for (std::size_t i = 0; i < cells; ++i) {
    screen.cells[i].code = data[i];
    // All codes come before the first colour, so cell i has its colour at cells + i.
    screen.cells[i].colour =
        with_colours ? static_cast<std::uint8_t>(data[cells + i] & kColourMask) : 0;
  }
  file.screens.push_back(std::move(screen));

  if (!width) {
    file.notices.push_back(std::string(file_name) + ": no --width given: read as " +
                           std::to_string(kDefaultDumpWidth) + " cells a row, " +
                           std::to_string(rows) + " rows" +
                           (with_colours ? ", then their colours\n" : ", no colours\n"));
  }
  return file;
}

}  // namespace namequilt
