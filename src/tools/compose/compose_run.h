// namequilt-compose's run: from the command line to the saved image.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "jobs/compose_job.h"
#include "tools/compose/compose_command.h"

namespace namequilt {

// Whether the listing gets colours: always or never as asked; otherwise on
// a terminal whose TERM is set and not "dumb", unless NO_COLOR is set and not
// empty while --color was not given. `term` and `no_color` may be null.
bool colours_wanted(const ComposeSettings& settings, bool on_terminal, const char* term,
                    const char* no_color);

// The whole run for the arguments after the program name; returns the exit
// status of a successful run. Failures are thrown as `Failure`.
int run_namequilt_compose(std::span<const std::string_view> args);

}  // namespace namequilt
