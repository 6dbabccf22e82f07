/*
 * Lets "-" stand for a standard stream: each function compares the path with it and otherwise
 * treats the path as a file's.
 */
#include "tools/options/standard_streams.h"

#include "platform/disk_file.h"

namespace namequilt {

// The match is exact, so "./-" still names a file called "-".
std::string input_name(const std::string& path) {
  return path == kStandardStream ? "standard input" : path;
}

std::string output_name(const std::string& path) {
  return path == kStandardStream ? "standard output" : path;
}

std::vector<std::uint8_t> read_input(const std::string& path, const char* failure_text,
                                     std::size_t max_bytes) {
  if (path == kStandardStream) return read_standard_input(failure_text, max_bytes);
  return read_whole_file(path, failure_text, max_bytes);
}

// Both branches take kAllImages, so a piped image may have the same formats as a named one.
DiskImage load_input_disk(const std::string& path) {
  if (path != kStandardStream) return load_disk_image(path, kAllImages);
  // Reading one byte past the largest size is enough to refuse a larger one.
  return disk_image_from_bytes(read_standard_input("Couldn't open disk file", kLargestImageSize),
                               kAllImages);
}

// `refusal` is moved in one branch only, as the first returns.
std::optional<ProtectedFile> protect_input(const std::string& path, std::string refusal,
                                           Guard guard) {
  if (path == kStandardStream) return protect_standard_input(std::move(refusal), guard);
  return protect_file(path, std::move(refusal), guard);
}

}  // namespace namequilt
