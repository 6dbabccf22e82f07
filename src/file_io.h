// Whole-file reading and atomic whole-file replacement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

namespace namequilt {

// Reads the file at `path` to its end without seeking, so pipes and FIFOs work.
// Stops once more than `max_bytes` bytes were read (the result then holds
// `max_bytes + 1` bytes), which lets callers refuse oversized input without
// reading an endless stream. If the file cannot be opened or read:
// report_system_error(failure_text, ...).
std::vector<std::uint8_t> read_whole_file(
    const std::string& path, const char* failure_text,
    std::size_t max_bytes = std::numeric_limits<std::size_t>::max() - 1);

// Replaces the file at `path` with `bytes` atomically: the data goes to a
// temporary file beside the target, is flushed to disk and renamed over it, so
// an existing file is either fully replaced or left exactly as it was. Keeps
// the permission bits of an existing file; a new file gets 0666 less the
// umask. A symbolic link is followed and stays a link. A target that exists
// and is neither a regular file nor a directory (a device, a FIFO) is written
// in place, since it cannot be replaced. On failure:
// report_system_error(failure_text, ...), with no temporary file left.
void replace_file_atomically(const std::string& path, std::span<const std::uint8_t> bytes,
                             const char* failure_text);

}  // namespace namequilt
