// "-" on the command line of namequilt-compose and namequilt-list: standard
// input where a file is read, standard output where one is written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "disk/disk_image.h"
#include "platform/file_io.h"

namespace namequilt {

inline constexpr std::string_view kStandardStream = "-";

// How messages name an input path: "standard input" for "-".
std::string input_name(const std::string& path);

// How messages name an output path: "standard output" for "-".
std::string output_name(const std::string& path);

// The file at `path`, or standard input for "-", read whole as
// read_whole_file reads it.
std::vector<std::uint8_t> read_input(
    const std::string& path, const char* failure_text,
    std::size_t max_bytes = std::numeric_limits<std::size_t>::max() - 1);

// The disk image at `path`, or on standard input for "-", as load_disk_image
// reads it, of any format namequilt-compose and namequilt-list take.
DiskImage load_input_disk(const std::string& path);

// protect_file for `path`, or for the file standard input is for "-".
std::optional<ProtectedFile> protect_input(const std::string& path, std::string refusal,
                                           Guard guard = Guard::Always);

}  // namespace namequilt
