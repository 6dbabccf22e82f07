#include "platform/disk_file.h"

namespace namequilt {

DiskImage load_disk_image(const std::string& path) {
  // Reading one byte past the largest size is enough to refuse a larger file.
  return disk_image_from_bytes(read_whole_file(path, "Couldn't open disk file", kLargestImageSize));
}

void save_disk_image(const DiskImage& image, const std::string& path,
                     const std::optional<ProtectedFile>& protected_file) {
  replace_file_atomically(path, image.bytes, "Couldn't write output file", protected_file);
}

}  // namespace namequilt
