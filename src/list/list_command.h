// namequilt-list: the command line and the run that shows a disk's directory.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "d64/disk_image.h"
#include "list/screen.h"

namespace namequilt::list {

struct ListSettings {
  std::string disk_path;
  std::optional<std::string> png_path;
  bool lower_case = false;
  bool plain = false;
  bool help_requested = false;
};

// The usage text, without the final line feed.
std::string list_usage_text();

// Scans the arguments after the program name, left to right. Stops the run
// on an unknown option, a second disk path or a --png without its file, and
// with the usage text when there are no arguments or no disk path.
ListSettings scan_list_command_line(std::span<const std::string_view> args);

// The screen after LOAD"$",8 and LIST of the image's directory.
Screen list_directory(const DiskImage& image, CharacterSet set);

// The whole run for the arguments after the program name; returns the exit
// status of a successful run. Failures are thrown as `Failure`.
int run_namequilt_list(std::span<const std::string_view> args);

}  // namespace namequilt::list
