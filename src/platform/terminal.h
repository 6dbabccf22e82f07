// What the standard output can show, decided per platform.
#pragma once

namespace namequilt {

// Whether the standard output is a terminal that takes UTF-8 text with SGR
// escape sequences (colours, reverse video). On a Windows console this also
// switches the console to UTF-8 output and virtual-terminal processing; a
// console that refuses the latter gets plain text.
bool standard_output_takes_styles();

// Whether the standard output is a terminal (a console on Windows): where
// bytes that are no text must not go.
bool standard_output_is_terminal();

}  // namespace namequilt
