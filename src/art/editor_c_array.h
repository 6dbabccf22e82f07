// C arrays as PETSCII editors export them: one `frameNNNN[]` per screen with
// the border and background colours, the screen codes and the colours, and a
// `// META: W H MACHINE CHARSET` comment with the size.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "art/editor_screens.h"

namespace namequilt {

// Reads every `frameNNNN` array in the order of the file; other declarations
// are skipped. Each frame takes its size and set from the nearest META line
// after it (or, after the last one, from the one before it); without any it is
// a 40x25 C64 screen of the upper set; a set other than "upper" or "lower" is
// the file's own font (`Custom`). A value that is not a byte, a frame
// whose values do not make W*H codes and W*H colours, or a META line that
// names another machine stops the run with a message naming `file_name`.
EditorFile read_c_array(std::span<const std::uint8_t> bytes, std::string_view file_name);

}  // namespace namequilt
