#include "listing/terminal_render.h"

#include <cstdio>
#include <string_view>

#include "c64/charset.h"

namespace namequilt::list {
namespace {

const char* const kResetAttributes = "\x1b[0m";

bool is_trailing_blank(const ScreenCell& cell) {
  return cell.screen_code == kBlankScreenCode && !cell.reverse;
}

// Attributes of a cell: its colour on the background, reversed where the
// cell is, so that the terminal swaps them as the C64 does.
std::string sgr_for(const ScreenCell& cell) {
  const Rgb fg = colour_rgb(cell.colour);
  const Rgb bg = colour_rgb(kBackgroundColour);
  char text[64];
  std::snprintf(text, sizeof text, "\x1b[0;38;2;%u;%u;%u;48;2;%u;%u;%u%sm", unsigned{fg.red},
                unsigned{fg.green}, unsigned{fg.blue}, unsigned{bg.red}, unsigned{bg.green},
                unsigned{bg.blue}, cell.reverse ? ";7" : "");
  return text;
}

}  // namespace

std::string render_terminal(const Screen& screen, TerminalStyle style) {
  std::string out;
  for (const ScreenRow& row : screen.rows) {
    std::size_t length = row.size();
    if (style == TerminalStyle::Plain) {
      while (length > 0 && is_trailing_blank(row[length - 1])) --length;
    }
    // A cell's attributes are written only where they change; the text is
    // made only then, which is most of the rendering's time otherwise.
    const ScreenCell* styled_like = nullptr;
    for (std::size_t i = 0; i < length; ++i) {
      if (style == TerminalStyle::Sgr &&
          (styled_like == nullptr || styled_like->colour != row[i].colour ||
           styled_like->reverse != row[i].reverse)) {
        out += sgr_for(row[i]);
        styled_like = &row[i];
      }
      append_utf8(out, screen_code_to_unicode(row[i].screen_code, screen.character_set));
    }
    if (style == TerminalStyle::Sgr) out += kResetAttributes;
    out += '\n';
  }
  return out;
}

}  // namespace namequilt::list
