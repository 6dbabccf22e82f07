// Loading a module beside the executable on POSIX systems. The executable's
// own path comes from the system (Linux's /proc/self/exe, macOS's
// _NSGetExecutablePath), not from argv[0] or PATH.
#include <dlfcn.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

#include <climits>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/loadable_module.h"

namespace namequilt {
namespace {

// The executable's directory with its links resolved, or nullopt.
std::optional<std::string> executable_directory() {
  std::string path;
#if defined(__linux__)
  std::vector<char> buffer(PATH_MAX + 1);
  const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return std::nullopt;
  path.assign(buffer.data(), static_cast<std::size_t>(length));
#elif defined(__APPLE__)
  std::uint32_t size = 0;
  ::_NSGetExecutablePath(nullptr, &size);
  std::vector<char> buffer(size + 1);
  if (::_NSGetExecutablePath(buffer.data(), &size) != 0) return std::nullopt;
  char* resolved = ::realpath(buffer.data(), nullptr);
  if (resolved == nullptr) return std::nullopt;
  path = resolved;
  std::free(resolved);
#else
  return std::nullopt;
#endif
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || path.front() != '/') return std::nullopt;
  path.resize(slash);
  return path;
}

}  // namespace

void* load_module(const char* relative_directory, const char* file_name, std::string& why) {
  const std::optional<std::string> directory = executable_directory();
  if (!directory) {
    why = std::string("the executable's directory, where ") + file_name +
          " is looked for, is not known";
    return nullptr;
  }
  // Absolute paths, so that dlopen searches nothing.
  const std::string installed = *directory + "/" + relative_directory + "/" + file_name;
  for (const std::string& path : {installed, *directory + "/" + file_name}) {
    if (::access(path.c_str(), F_OK) != 0) continue;
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      const char* error = ::dlerror();
      why = error != nullptr ? error : path + ": cannot be loaded";
    }
    return module;
  }
  why = installed + " is missing";
  return nullptr;
}

void* module_symbol(void* module, const char* symbol) {
  return ::dlsym(module, symbol);
}

}  // namespace namequilt
