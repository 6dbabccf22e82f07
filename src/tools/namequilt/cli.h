// The command line: run settings and the usage text.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "art/art_buffer.h"

namespace namequilt {

struct RunSettings {
  SourceMode source_mode = SourceMode::Text;
  CodeMode code_mode = CodeMode::Screencodes;
  std::string source_path;
  std::string disk_path;
  std::string output_path;
};

// The usage text, without the final line feed.
std::string usage_text();

// Scans the arguments that follow the program name. Stops the run with the
// usage text when there are none, when help is asked for or when a path is
// missing; with a message on an unknown option or a fourth path.
RunSettings scan_command_line(std::span<const std::string_view> args);

}  // namespace namequilt
