// namequilt-list: shows a D64 disk image's directory as a C64 lists it.
#include <cstdio>
#include <new>
#include <string_view>
#include <vector>

#include "list/list_command.h"
#include "messages.h"

int main(int argc, char** argv) {
  try {
    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return namequilt::list::run_namequilt_list(args);
  } catch (const namequilt::Failure& failure) {
    namequilt::print_failure(failure);
  } catch (const std::bad_alloc&) {
    // Standard output holds the listing only.
    std::fputs("Out of memory\n", stderr);
  }
  return namequilt::kFailureStatus;
}
