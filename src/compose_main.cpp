// namequilt-compose: a release disk's whole directory in one run.
#include "compose_run.h"
#include "main_frame.h"

int main(int argc, char** argv) {
  return namequilt::run_main(namequilt::kComposeFrame, argc, argv,
                             namequilt::run_namequilt_compose);
}
