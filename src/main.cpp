// namequilt: writes directory art into a D64 disk image.
#include <cstdio>
#include <new>
#include <string_view>
#include <vector>

#include "messages.h"
#include "run.h"

int main(int argc, char** argv) {
  try {
    // With argc 0 both ends are argv, giving an empty list instead of a reversed range.
    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return namequilt::run_namequilt(args);
  } catch (const namequilt::Failure& failure) {
    namequilt::print_failure(failure);
  } catch (const std::bad_alloc&) {
    std::fputs("Out of memory\n", stdout);
  }
  // Reached only after a handler above; otherwise run_namequilt's status is returned.
  return namequilt::kFailureStatus;
}
