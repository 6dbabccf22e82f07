// namequilt-list: shows a D64 disk image's directory as a C64 lists it.
#include "list/list_command.h"
#include "main_frame.h"

int main(int argc, char** argv) {
  return namequilt::run_main(namequilt::kListFrame, argc, argv,
                             namequilt::list::run_namequilt_list);
}
