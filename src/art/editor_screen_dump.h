// Raw screen dumps: screen codes row by row (`.bin`, `.scr`), or the same after
// a two-byte load address (`.prg`), often followed by as many colour bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "art/editor_screens.h"

namespace namequilt {

inline constexpr int kDefaultDumpWidth = kScreenColumns;

// True for the names that carry a load address (".prg", any case).
bool has_load_address(std::string_view file_name);

// Reads one screen of `width` cells a row (40, with a notice, when none is
// given). With a height the dump holds W*H codes, or W*H codes and W*H
// colours; without one it is taken as 25 rows, with colours when it holds
// exactly twice as many bytes, and otherwise as codes only, as many whole rows
// as it holds. A dump of no whole row stops the run with a message naming
// `file_name`.
EditorFile read_screen_dump(std::span<const std::uint8_t> bytes, std::string_view file_name,
                            std::optional<int> width, std::optional<int> height = std::nullopt);

}  // namespace namequilt
