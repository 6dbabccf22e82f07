// The screen model as text for a terminal: each cell's character in UTF-8,
// with reverse video and the C64's colours as SGR escape sequences, or plain.
#pragma once

#include <optional>
#include <string>

#include "c64/screen.h"

namespace namequilt::list {

enum class TerminalStyle {
  Plain,  // characters only, trailing blanks of each row left out
  Sgr,    // full 40-column rows in 24-bit colour on the C64's blue
};

// One line of text per screen row, each ending in a line feed.
std::string render_terminal(const Screen& screen, TerminalStyle style);

}  // namespace namequilt::list
