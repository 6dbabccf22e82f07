// Writes a freshly formatted 35-track image to the path given; this is how
// examples/blank.d64 was made.
#include <cstdio>

#include "disk_builder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make_blank_image out.d64\n", stderr);
    return 1;
  }
  const auto image = namequilt::testing::format_blank_image();
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) return 1;
  const bool written =
      std::fwrite(image.bytes.data(), 1, image.bytes.size(), out) == image.bytes.size();
  return std::fclose(out) == 0 && written ? 0 : 1;
}
