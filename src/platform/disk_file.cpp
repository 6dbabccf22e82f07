#include "platform/disk_file.h"

namespace namequilt {

DiskImage load_disk_image(const std::string& path, const AcceptedImages& accepted) {
  // Reading one byte past the largest size is enough to refuse a larger file.
  const std::size_t largest = largest_file_size(accepted.kinds);
  return disk_image_from_bytes(read_whole_file(path, "Couldn't open disk file", largest), accepted);
}

void save_disk_image(const DiskImage& image, const std::string& path,
                     std::span<const ProtectedFile> protected_inputs) {
  replace_file_atomically(path, image.bytes, "Couldn't write output file", protected_inputs);
}

}  // namespace namequilt
