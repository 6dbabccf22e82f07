/*
 * Answers both questions alike, by asking isatty about the standard output's file descriptor.
 */
#include <unistd.h>

#include "platform/terminal.h"

namespace namequilt {

bool standard_output_takes_styles() {
  return ::isatty(STDOUT_FILENO) == 1;
}

bool standard_output_is_terminal() {
  return ::isatty(STDOUT_FILENO) == 1;
}

}  // namespace namequilt
