// Modules (shared objects) the tools load only when a run needs them, found
// beside the executable, never through a search path: not the working
// directory, not an environment variable.
#pragma once

#include <string>

namespace namequilt {

// Loads the module `file_name`, looked for under the running executable's
// directory: first in `relative_directory` (where an installation puts it),
// then in the directory itself (where the build tree has it). The module
// stays loaded. Null when it is not found or cannot be loaded, with the
// reason in `why`.
void* load_module(const char* relative_directory, const char* file_name, std::string& why);

// The address of `symbol` in a loaded module, or null.
void* module_symbol(void* module, const char* symbol);

}  // namespace namequilt
