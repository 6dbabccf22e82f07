// PETSCII streams (.seq): the bytes an editor prints with CHROUT. What they
// draw is what the screen editor makes of them, so they are printed through
// the listing's own screen editor model and the screen it leaves is read.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "art/editor_screens.h"
#include "c64/screen.h"

namespace namequilt::list {

// Prints `bytes` onto a cleared 40-column screen as tall as they need, in
// `set` until a case switch ($0E, $8E) changes it, in light blue until a
// colour code changes it. The screen is as wide as the widest printed line
// and reaches down to the last row printed on; reverse cells keep bit 7 of
// their screen code. The screen's set is the one in force at the end.
EditorFile read_seq(std::span<const std::uint8_t> bytes, std::string_view file_name,
                    CharacterSet set);

}  // namespace namequilt::list
