// namequilt-list: shows a D64 disk image's directory as a C64 lists it.
#include "platform/main_frame.h"
#include "tools/list/list_command.h"

int main(int argc, char** argv) {
  return namequilt::run_main(namequilt::kListFrame, argc, argv,
                             namequilt::list::run_namequilt_list);
}
