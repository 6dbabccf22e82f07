// Whole-file reading and safe whole-file replacement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/messages.h"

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
// than copied, which saves the copy (a third of a large run's time); anything
// else (pipes, FIFOs, empty files, whose size says nothing) is read with
// read_whole_file.
//
// Another program may truncate a mapped file, and the pages it loses would
// raise SIGBUS when read. While the mapping lives, such a page is replaced by
// zeros instead and the content is marked cut short (content_cut_short);
// whoever read it then reads the file again (read_content_again), as it now
// is, and starts over. Only one mapping is protected at a time.
//
// On Windows nothing is mapped: the content is always read, so it is never
// cut short.
struct FileContent {
  std::span<const std::uint8_t> bytes;
  std::vector<std::uint8_t> read_bytes;  // the content, when it was read
  void* mapping = nullptr;
  std::size_t mapping_size = 0;
  int descriptor = -1;  // kept open while mapped, for reading again

  FileContent() = default;
  FileContent(FileContent&& other) noexcept;
  FileContent& operator=(FileContent&&) = delete;
  FileContent(const FileContent&) = delete;
  FileContent& operator=(const FileContent&) = delete;
  ~FileContent();
};

// How far a file that is read (not mapped) is read.
enum class ReadEnd {
  EndOfFile,
  // Up to the end of the read that brought the first zero byte, or the end
  // of the file: for a text that ends at a zero byte, so that an endless
  // source (/dev/zero) is not read on for nothing.
  FirstZeroByte,
};

// Reads the file at `path` whole, as FileContent. If it cannot be opened or
// read: report_system_error(failure_text, ...).
FileContent map_whole_file(const std::string& path, const char* failure_text,
                           ReadEnd read_end = ReadEnd::EndOfFile);

// True when pages of the mapping were lost since it was made, so that what
// was read from `bytes` is not the file.
bool content_cut_short(const FileContent& content);

// Drops the mapping and reads the same open file from its start to its
// present end into `read_bytes`. On failure: report_system_error(failure_text,
// ...), with EIO where the system names no reason.
void read_content_again(FileContent& content, const char* failure_text);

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

// When a save refuses an input as its output.
enum class Guard {
  // Under any name: the source or the art file.
  Always,
  // Only where the save would write into the open file itself (a descriptor
  // name such as /dev/stdout): the disk image a run changes may be replaced
  // whole, but writing it in place would read back as another image.
  InPlace,
};

// An input that a save must not overwrite, and the whole line (without its
// line feed) that refuses it on standard error.
struct ProtectedFile {
  FileIdentity identity;
  std::string refusal;
  Guard guard = Guard::Always;
};

// The ProtectedFile for the regular file at `path`, or none when it is no
// regular file or cannot be found (then no output can be it).
std::optional<ProtectedFile> protect_file(const std::string& path, std::string refusal,
                                          Guard guard = Guard::Always);

// The inputs a save must not overwrite: those of `inputs` that are there.
inline std::vector<ProtectedFile> protected_files(
    std::initializer_list<std::optional<ProtectedFile>> inputs) {
  std::vector<ProtectedFile> present;
  for (const std::optional<ProtectedFile>& input : inputs) {
    if (input) present.push_back(*input);
  }
  return present;
}

// Standard input, read to its end as read_whole_file reads a file.
std::vector<std::uint8_t> read_standard_input(
    const char* failure_text, std::size_t max_bytes = std::numeric_limits<std::size_t>::max() - 1);

// The ProtectedFile for the regular file that standard input is, or none.
std::optional<ProtectedFile> protect_standard_input(std::string refusal,
                                                    Guard guard = Guard::Always);

// The identity of the regular file that standard output is, or none (a
// terminal, a pipe, a device).
std::optional<FileIdentity> identity_of_standard_output();

// Replaces the file at `path` with `bytes`:
// - The path is walked one name at a time through directory descriptors, so
//   no check can be raced. A symbolic link in a sticky, world-writable
//   directory is followed only if the caller or the directory's owner owns it;
//   any other is refused with EACCES and nothing changes. The same holds for
//   a FIFO or a regular file at the output's name there.
// - A regular file (or a new one) is replaced atomically: the data goes to a
//   temporary `.namequilt-XXXXXX` beside the file that is finally replaced, is
//   flushed to disk and renamed over it, so the file is either fully replaced
//   or left exactly as it was. A link stays a link. A file the user may not
//   write to is refused, as opening it would be. The permission bits are kept
//   but for set-user-ID and set-group-ID, which are always dropped (an image
//   is no program); the owner and the group are kept each where the system
//   allows it. A new file gets 0666 less the umask.
// - One of this process's open descriptors, named as /dev/stdout, /dev/fd/N,
//   /proc/self/fd/N and the like, is written through that descriptor, at its
//   offset or appended as it is open; a device or FIFO is opened and written
//   in place, once the open descriptor is shown to be the device or FIFO the
//   walk found (anything else there is refused with EACCES). Neither can be
//   atomic.
// - Every signal another process can send whose default action ends the
//   process (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGXCPU, the
//   real-time signals and the like) arriving while the temporary file exists
//   is held back until it is renamed or removed, then takes effect as usual; on
//   Windows the console's events (Ctrl+C, Ctrl+Break, close, logoff,
//   shutdown) are, and the path is resolved by name, with no walk. There an
//   output whose last name is a device's (NUL, CON, AUX, PRN, COM1-COM9,
//   LPT1-LPT9, with any extension) is refused: Windows would write the device.
// - When the output is one of `protected_inputs` (for Guard::InPlace: when the
//   file written in place is), the run stops with its refusal before anything
//   is written.
// On failure: report_system_error(failure_text, ...), with no temporary file
// left.
void replace_file_atomically(const std::string& path, std::span<const std::uint8_t> bytes,
                             const char* failure_text,
                             std::span<const ProtectedFile> protected_inputs = {});

// Writes `bytes` (an image or a picture, the product of a run) to standard
// output as a save writes through a descriptor name: a closed pipe or a file
// size limit fails the write (SIGPIPE and SIGXFSZ are ignored meanwhile) with
// report_system_error(failure_text, ...), rather than ending the process.
void save_to_standard_output(std::span<const std::uint8_t> bytes, const char* failure_text);

// The folder of `path` when this run may not create files in it, which the
// atomic save needs for its temporary file; nothing when it may, or when that
// cannot be told (on Windows the system's reason stands alone).
std::optional<std::string> unwritable_folder(const std::string& path);

// A failed save to `path` whose reason is "Permission denied" names the
// folder when the folder is what refuses: the output file itself may well be
// writable.
Failure naming_unwritable_folder(const Failure& failure, const std::string& path);

// Runs `save`, which writes `path`; a failure it raises names the path, and
// the folder when that is what refuses.
template <typename Save>
void saving_to(const std::string& path, Save&& save) {
  with_context(path, [&] {
    try {
      save();
    } catch (const Failure& failure) {
      throw naming_unwritable_folder(failure, path);
    }
    return 0;
  });
}

// Test seams: called, when set, at the moments another process or a signal
// can get in the way, so tests can act there without sleeping.
struct FileIoSeams {
  void (*after_source_sized)() = nullptr;       // a source is open (and mapped), not yet read
  void (*after_temporary_created)() = nullptr;  // the temporary output file exists
  void (*before_in_place_open)() = nullptr;     // a device or FIFO output was found, not opened
};
FileIoSeams& file_io_seams();

}  // namespace namequilt
