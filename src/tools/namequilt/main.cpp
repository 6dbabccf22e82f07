// namequilt: writes directory art into a D64 disk image.
#include "platform/main_frame.h"
#include "tools/namequilt/run.h"

int main(int argc, char** argv) {
  return namequilt::run_main(namequilt::kNamequiltFrame, argc, argv, namequilt::run_namequilt);
}
