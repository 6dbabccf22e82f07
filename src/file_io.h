// Whole-file reading and safe whole-file replacement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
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

// The whole content of a file. A regular file is read into one buffer of its
// size, taken from the system ready to fill, which spares the page-by-page
// growth of a vector; anything else (pipes, FIFOs, empty files, whose size
// says nothing) is read with read_whole_file. The file is copied rather than
// mapped, so that another program truncating it cannot take the pages away
// under the reader: a file that shrinks is read as it then is. The descriptor
// is closed before returning.
struct FileContent {
  std::span<const std::uint8_t> bytes;
  std::vector<std::uint8_t> read_bytes;  // the content, when it was read piecewise
  void* mapping = nullptr;               // the sized buffer, when one was used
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

// Which file a name leads to: the same for hard links and for symbolic links
// to it.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file `path` names, following links; none if it cannot
// be found.
std::optional<FileIdentity> identity_of_file(const std::string& path);

// An input that a save must not overwrite, and the whole line (without its
// line feed) that refuses it on standard error.
struct ProtectedFile {
  FileIdentity identity;
  std::string refusal;
};

// The ProtectedFile for the file at `path`, or none when it cannot be found
// (then no output can be it).
std::optional<ProtectedFile> protect_file(const std::string& path, std::string refusal);

// Replaces the file at `path` with `bytes`:
// - The path is walked one name at a time through directory descriptors, so
//   no check can be raced. A symbolic link in a sticky, world-writable
//   directory is followed only if the caller or the directory's owner owns it;
//   any other is refused with EACCES and nothing changes.
// - A regular file (or a new one) is replaced atomically: the data goes to a
//   temporary `.namequilt-XXXXXX` beside the file that is finally replaced, is
//   flushed to disk and renamed over it, so the file is either fully replaced
//   or left exactly as it was. A link stays a link. A file the user may not
//   write to is refused, as opening it would be. The permission bits are kept;
//   the owner and the group are kept each where the system allows it, and the
//   set-user-ID and set-group-ID bits are dropped when either is lost. A new
//   file gets 0666 less the umask.
// - One of this process's open descriptors, named as /dev/stdout, /dev/fd/N,
//   /proc/self/fd/N and the like, is written through that descriptor, at its
//   offset or appended as it is open; a device or FIFO is opened and written
//   in place. Neither can be atomic.
// - SIGINT, SIGTERM and SIGHUP arriving while the temporary file exists are
//   held back until it is renamed or removed, then take effect as usual.
// - When the output is `protected_file`, the run stops with its refusal.
// On failure: report_system_error(failure_text, ...), with no temporary file
// left.
void replace_file_atomically(const std::string& path, std::span<const std::uint8_t> bytes,
                             const char* failure_text,
                             const std::optional<ProtectedFile>& protected_file = std::nullopt);

// Test seams: called, when set, at the moments another process or a signal
// can get in the way, so tests can act there without sleeping.
struct FileIoSeams {
  void (*after_source_sized)() = nullptr;       // a regular source is open and sized
  void (*after_temporary_created)() = nullptr;  // the temporary output file exists
};
FileIoSeams& file_io_seams();

}  // namespace namequilt
