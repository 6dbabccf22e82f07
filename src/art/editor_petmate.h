// Petmate workspaces (`.petmate`): JSON with the screens in `framebufs`.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "art/editor_screens.h"

namespace namequilt {

// Reads a workspace of versions 1 to 4: every screen of `framebufs`, in order,
// with its size, cells and character set. Keys it does not need are ignored.
// Broken JSON, a missing or mis-sized `framebuf`, or a cell whose code is not
// 0-255 or whose colour is not 0-15 stops the run with a message naming
// `file_name`.
EditorFile read_petmate(std::span<const std::uint8_t> bytes, std::string_view file_name);

}  // namespace namequilt
