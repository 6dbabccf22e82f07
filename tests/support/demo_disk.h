// The demo disk of examples/demo.d64: a freshly formatted disk with two small
// real files, a BASIC program and a text file, as a release disk holds them
// before its directory art goes on.
#pragma once

#include "disk/disk_image.h"

namespace namequilt::testing {

DiskImage demo_disk();

}  // namespace namequilt::testing
