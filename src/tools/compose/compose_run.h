// namequilt-compose's run: from the command line to the saved image.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "disk/disk_image.h"
#include "tools/compose/compose_command.h"

namespace namequilt {

// Entries of `image` along the chain that show type PRG without being a
// program and come before the first real program, counted from 1.
std::vector<std::size_t> art_programs_before_first_program(const DiskImage& image);

// The index, from 0, of the first entry after the last entry that holds a
// file (0 when none does).
std::size_t first_entry_after_files(const DiskImage& image);

// Whether the listing gets colours: always or never as asked; otherwise on
// a terminal whose TERM is set and not "dumb", unless NO_COLOR is set and not
// empty while --color was not given. `term` and `no_color` may be null.
bool colours_wanted(const ComposeSettings& settings, bool on_terminal, const char* term,
                    const char* no_color);

// The listing namequilt-list shows for the image, as terminal text.
std::string listing_text(const DiskImage& image, bool lower, bool styled);

// The whole run for the arguments after the program name; returns the exit
// status of a successful run. Failures are thrown as `Failure`.
int run_namequilt_compose(std::span<const std::string_view> args);

}  // namespace namequilt
