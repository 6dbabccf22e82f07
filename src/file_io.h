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

// The whole content of a file. A regular file is mapped into memory rather
// than copied, which saves the copy and keeps only one image of the file in
// memory; anything else (pipes, FIFOs, empty files, whose size says nothing)
// is read with read_whole_file. The descriptor is closed before returning.
// A file that another program truncates while it is mapped raises SIGBUS when
// the lost pages are read; the run then ends before anything is written.
struct FileContent {
  std::span<const std::uint8_t> bytes;
  std::vector<std::uint8_t> read_bytes;  // the content, when it was read
  void* mapping = nullptr;
  std::size_t mapping_size = 0;

  FileContent() = default;
  FileContent(FileContent&& other) noexcept;
  FileContent& operator=(FileContent&&) = delete;
  FileContent(const FileContent&) = delete;
  FileContent& operator=(const FileContent&) = delete;
  ~FileContent();
};

// Reads the file at `path` whole, as FileContent. If it cannot be opened or
// read: report_system_error(failure_text, ...).
FileContent map_whole_file(const std::string& path, const char* failure_text);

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
