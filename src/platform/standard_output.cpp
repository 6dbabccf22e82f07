/*
 * Writes the bytes and flushes them at once, so that an error held back by buffering is still
 * reported here.
 */
#include "platform/standard_output.h"

#include <cerrno>
#include <cstdio>

#include "base/messages.h"

namespace namequilt {

void write_standard_output(std::string_view text, const char* failure_text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    report_system_error(failure_text, errno != 0 ? errno : EIO);
  }
}

}  // namespace namequilt
