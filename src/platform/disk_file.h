// Disk image files: read whole into a DiskImage, saved whole and atomically.
#pragma once

#include <optional>
#include <string>

#include "disk/disk_image.h"
#include "platform/file_io.h"

namespace namequilt {

// Reads the image file at `path`; stops the run when it cannot be read or its
// size is not one of the accepted images'.
DiskImage load_disk_image(const std::string& path, const AcceptedImages& accepted);

// Saves the image as replace_file_atomically does; stops with a protected
// input's refusal when the output is that file.
void save_disk_image(const DiskImage& image, const std::string& path,
                     std::span<const ProtectedFile> protected_inputs = {});

}  // namespace namequilt
