// Writes one of the shipped example images to the path given: `blank` is how
// examples/blank.d64 was made, `demo` how examples/demo.d64 was; a test checks
// that both still are.
#include <cstdio>
#include <cstring>

#include "demo_disk.h"
#include "disk_builder.h"

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "blank") != 0 && std::strcmp(argv[1], "demo") != 0)) {
    std::fputs("usage: make_example_image blank|demo out.d64\n", stderr);
    return 1;
  }
  const auto image = std::strcmp(argv[1], "blank") == 0 ? namequilt::testing::format_blank_image()
                                                        : namequilt::testing::demo_disk();
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) return 1;
  const bool written =
      std::fwrite(image.bytes.data(), 1, image.bytes.size(), out) == image.bytes.size();
  return std::fclose(out) == 0 && written ? 0 : 1;
}
