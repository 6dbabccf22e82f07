// Writing a tool's output to standard output.
#pragma once

#include <string_view>

namespace namequilt {

// Writes `text` to standard output and flushes it; a failure stops the run as
// report_system_error(failure_text, ...) does.
void write_standard_output(std::string_view text, const char* failure_text);

}  // namespace namequilt
