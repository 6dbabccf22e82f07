// namequilt-compose: a release disk's whole directory in one run.
#include "platform/main_frame.h"
#include "tools/compose/compose_run.h"

int main(int argc, char** argv) {
  return namequilt::run_main(namequilt::kComposeFrame, argc, argv,
                             namequilt::run_namequilt_compose);
}
