// What was drawn against what the C64 shows: each art row's cells compared
// with the cells its name puts on the whole-listing view, and every byte of
// a name that is not a plain character explained. Both read the same traced
// listing (the cells' sources and the machine's events), and both word the
// causes through one table, so what they say cannot disagree with the listing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "c64/screen.h"
#include "disk/directory_chain.h"
#include "disk/disk_image.h"

namespace namequilt::list {

// A row that differs from its drawing fails the check, unless it is meant to.
enum class RowCheck { Checked, Meant };

// An art row as placed: the entry that took it and its 16 bytes, whose
// trailing $A0 are the name's padding and not drawn.
struct DrawnRow {
  std::size_t slot = 0;  // the entry along the chain, from 0
  std::array<std::uint8_t, kEntryNameLength> bytes{};
  RowCheck check = RowCheck::Checked;
  // The colour each cell was drawn in, for editor files.
  std::optional<std::array<Colour, kEntryNameLength>> colours;
  // The control codes typed by their names, by column (from 0): each that
  // stands inside the name's quotes shows as a reverse glyph and does
  // nothing, which the check says.
  std::vector<std::pair<std::size_t, std::string>> named_controls = {};
};

struct RowDifference {
  std::size_t row = 0;  // the art row, from 1
  bool meant = false;
  std::string text;  // the whole message, without a line end
  // The name's columns that show otherwise (from 1); empty when the row
  // differs as a whole. Column k stands in the whole listing's screen row
  // `screen_row`, column `screen_column + k - 1` (both from 0).
  std::vector<int> columns;
  int screen_row = -1;
  int screen_column = -1;
};

struct CheckReport {
  std::vector<RowDifference> differences;  // by row, then column
  std::vector<std::string> notes;          // said once, without line ends
  std::size_t failed_rows = 0;             // rows that differ and are not meant
};

// Compares each row as drawn in `drawn_set` with the cells the whole listing
// of `image` shows for its name.
CheckReport check_drawn_rows(const DiskImage& image, std::span<const DrawnRow> rows,
                             CharacterSet drawn_set);

// Every listed entry's name bytes, and for each byte that is not a plain
// character what the drive, LIST and the screen editor do with it and where
// the cursor goes. Lines end in a line feed.
struct Explanation {
  std::string text;
  std::optional<BadChainLink> bad_link;
};
Explanation explain_listing(const DiskImage& image, CharacterSet set);

}  // namespace namequilt::list
