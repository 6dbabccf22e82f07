// Petmate workspaces (`.petmate`): JSON with the screens in `framebufs`.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "art/editor_screens.h"

namespace namequilt {

// Reads a workspace of versions 1 to 4: every screen of `framebufs`, in order,
// with its size, cells and character set. Keys it does not need are ignored,
// keys come in any order, and of a key given twice the last counts. The JSON
// is read as it is parsed, without a tree of its values: memory follows the
// cells. Broken JSON, a missing or mis-sized `framebuf`, or a cell that is
// no cell of whole numbers stops the run with a message naming `file_name`;
// a code above 255 or a colour above 15 is kept apart (out_of_range) for the
// selection to refuse.
EditorFile read_petmate(std::span<const std::uint8_t> bytes, std::string_view file_name);

}  // namespace namequilt
