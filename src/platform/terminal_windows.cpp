#include <io.h>
#include <windows.h>

#include <cstdio>

#include "platform/terminal.h"

namespace namequilt {

bool standard_output_takes_styles() {
  const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  // A file or a pipe: the bytes go out as they are, UTF-8 without styles.
  if (out == INVALID_HANDLE_VALUE || out == nullptr || !::GetConsoleMode(out, &mode)) return false;
  ::SetConsoleOutputCP(CP_UTF8);
  if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return true;
  return ::SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

bool standard_output_is_terminal() {
  return ::_isatty(::_fileno(stdout)) != 0;
}

}  // namespace namequilt
