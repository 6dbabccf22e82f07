#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <string_view>

#include "file_io.h"
#include "messages.h"

namespace namequilt {
namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
constexpr int kMaxSymlinkDepth = 40;
constexpr std::size_t kMaxLinkLength = 4096;
constexpr mode_t kPlainCreateMode = 0666;
// Linux can populate a mapping at once; elsewhere pages fault in as read.
#if defined(MAP_POPULATE)
constexpr int kPopulate = MAP_POPULATE;
#else
constexpr int kPopulate = 0;
#endif

// Closes a descriptor when the scope ends, whichever way it ends.
struct FileDescriptor {
  int fd = -1;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  explicit FileDescriptor(int value) : fd(value) {}
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
  // Closes now and reports whether the close succeeded (errno is set if not).
  bool close_checked() {
    const int value = fd;
    fd = -1;
    return ::close(value) == 0;
  }
};

bool write_all(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string directory_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Follows symbolic links by hand so that the temporary file is made beside the
// file that is finally replaced, and the link itself survives.
std::string resolve_symlinks(std::string path, const char* failure_text) {
  for (int depth = 0; depth < kMaxSymlinkDepth; ++depth) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::string target(kMaxLinkLength, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0) report_system_error(failure_text, errno);
    if (static_cast<std::size_t>(length) == target.size()) {
      report_system_error(failure_text, ENAMETOOLONG);
    }
    target.resize(static_cast<std::size_t>(length));
    if (!target.empty() && target.front() != '/') target = directory_of(path) + "/" + target;
    path = std::move(target);
  }
  report_system_error(failure_text, ELOOP);
}

mode_t mode_of_new_file() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return kPlainCreateMode & ~mask;
}

// Writing past a file size limit raises SIGXFSZ, whose default action kills
// the process before it could clean up; while it is ignored the write fails
// with EFBIG instead.
struct IgnoreFileSizeSignal {
  struct sigaction previous {};
  IgnoreFileSizeSignal() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, &previous);
  }
  ~IgnoreFileSizeSignal() { ::sigaction(SIGXFSZ, &previous, nullptr); }
  IgnoreFileSizeSignal(const IgnoreFileSizeSignal&) = delete;
  IgnoreFileSizeSignal& operator=(const IgnoreFileSizeSignal&) = delete;
};

void write_in_place(const std::string& path, std::span<const std::uint8_t> bytes,
                    const char* failure_text) {
  FileDescriptor out(::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
  if (out.fd < 0) report_system_error(failure_text, errno);
  if (!write_all(out.fd, bytes) || !out.close_checked()) report_system_error(failure_text, errno);
}

// Reads an open file to its end; `info` is its fstat, or null.
std::vector<std::uint8_t> read_to_end(int fd, const struct stat* info, const char* failure_text,
                                      std::size_t max_bytes) {
  std::vector<std::uint8_t> content;
  if (info != nullptr && S_ISREG(info->st_mode) && info->st_size > 0) {
    // Only a hint: the file may still grow or shrink while it is read.
    content.reserve(std::min<std::size_t>(static_cast<std::size_t>(info->st_size), max_bytes) + 1);
  }
  const std::size_t limit = max_bytes + 1;
  while (content.size() < limit) {
    if (content.capacity() == content.size()) {
      content.reserve(std::max(content.size() * 2, kReadChunk));
    }
    const std::size_t old_size = content.size();
    const std::size_t room = std::min(content.capacity(), limit) - old_size;
    content.resize(old_size + room);
    const ssize_t n = ::read(fd, content.data() + old_size, room);
    if (n < 0) {
      const int error = errno;
      content.resize(old_size);
      if (error == EINTR) continue;
      report_system_error(failure_text, error);
    }
    content.resize(old_size + static_cast<std::size_t>(n));
    if (n == 0) break;
  }
  return content;
}

}  // namespace

std::vector<std::uint8_t> read_whole_file(const std::string& path, const char* failure_text,
                                          std::size_t max_bytes) {
  const FileDescriptor in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.fd < 0) report_system_error(failure_text, errno);
  struct stat info {};
  const bool known = ::fstat(in.fd, &info) == 0;
  return read_to_end(in.fd, known ? &info : nullptr, failure_text, max_bytes);
}

FileContent::FileContent(FileContent&& other) noexcept
    : bytes(other.bytes),
      read_bytes(std::move(other.read_bytes)),
      mapping(other.mapping),
      mapping_size(other.mapping_size) {
  if (mapping == nullptr) bytes = read_bytes;
  other.mapping = nullptr;
  other.bytes = {};
}

FileContent::~FileContent() {
  if (mapping != nullptr) ::munmap(mapping, mapping_size);
}

FileContent map_whole_file(const std::string& path, const char* failure_text) {
  FileContent content;
  const FileDescriptor in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.fd < 0) report_system_error(failure_text, errno);
  struct stat info {};
  const bool known = ::fstat(in.fd, &info) == 0;
  if (known && S_ISREG(info.st_mode) && info.st_size > 0) {
    const auto size = static_cast<std::size_t>(info.st_size);
    // Populating the whole mapping at once costs far less than a fault
    // per page as the reader walks through it.
    void* mapping = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | kPopulate, in.fd, 0);
    if (mapping != MAP_FAILED) {
      content.mapping = mapping;
      content.mapping_size = size;
      content.bytes =
          std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(mapping), size);
      return content;
    }
  }
  // Not mappable: read it from the same descriptor, which also serves pipes.
  content.read_bytes = read_to_end(in.fd, known ? &info : nullptr, failure_text,
                                   std::numeric_limits<std::size_t>::max() - 1);
  content.bytes = content.read_bytes;
  return content;
}

void replace_file_atomically(const std::string& path, std::span<const std::uint8_t> bytes,
                             const char* failure_text) {
  struct stat existing {};
  const bool exists = ::stat(path.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) report_system_error(failure_text, EISDIR);
  if (exists && !S_ISREG(existing.st_mode)) {
    write_in_place(path, bytes, failure_text);
    return;
  }
  // Renaming would replace a file the user may not write to; refuse it as
  // opening it for writing would.
  if (exists && ::access(path.c_str(), W_OK) != 0) report_system_error(failure_text, errno);

  const std::string target = resolve_symlinks(path, failure_text);
  std::string temporary = directory_of(target) + "/.namequilt-XXXXXX";
  const IgnoreFileSizeSignal ignore_file_size_signal;
  FileDescriptor out(::mkstemp(temporary.data()));
  if (out.fd < 0) report_system_error(failure_text, errno);

  const auto fail = [&](int error) {
    ::unlink(temporary.c_str());
    report_system_error(failure_text, error);
  };
  const mode_t mode = exists ? (existing.st_mode & 07777) : mode_of_new_file();
  if (exists && (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid())) {
    // Keeping the owner is only possible with the right privileges; a file
    // the user may replace but not chown still gets its permission bits.
    [[maybe_unused]] const int ignored = ::fchown(out.fd, existing.st_uid, existing.st_gid);
  }
  if (::fchmod(out.fd, mode) != 0) fail(errno);
  if (!write_all(out.fd, bytes)) fail(errno);
  if (::fsync(out.fd) != 0) fail(errno);
  if (!out.close_checked()) fail(errno);
  if (::rename(temporary.c_str(), target.c_str()) != 0) fail(errno);

  // Make the rename itself durable; the data is already safe, so a failure
  // here is not worth failing the run for.
  FileDescriptor directory(
      ::open(directory_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.fd >= 0) ::fsync(directory.fd);
}

}  // namespace namequilt
