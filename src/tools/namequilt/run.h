// The run sequence: from the command line to the saved image.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "art/art_buffer.h"
#include "art/source_art.h"

namespace namequilt {

// Reads the text source file at `path` and turns it into art as
// art_from_text does; a file that another program cuts short meanwhile is
// read again as it then is. Read failures stop the run with "Couldn't open
// source file: <reason>".
ArtBuffer art_from_text_file(const std::string& path, CodeMode code_mode);

// The whole run for the arguments after the program name; returns the exit
// status of a successful run. Failures are thrown as `Failure`.
int run_namequilt(std::span<const std::string_view> args);

}  // namespace namequilt
