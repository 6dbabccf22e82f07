// The save and the read on POSIX systems. Linux is where this is built and
// tested; what only Linux has is marked where it is used, with what other
// systems (macOS, the BSDs) get instead.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/vfs.h>  // fstatfs, to know /proc
#endif
#if defined(__APPLE__)
#include <sys/random.h>  // getentropy; elsewhere it is in <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iterator>
#include <string_view>
#include <vector>

#include "base/messages.h"
#include "platform/file_io.h"

namespace namequilt {
namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
constexpr int kMaxSymlinkDepth = 40;
constexpr std::size_t kMaxLinkLength = 4096;
constexpr mode_t kPlainCreateMode = 0666;
constexpr mode_t kPermissionBits = 07777;
constexpr std::string_view kTemporaryPrefix = ".namequilt-";
constexpr std::string_view kNameLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kTemporaryNameLetters = 6;
constexpr int kTemporaryNameAttempts = 100;
// Every signal whose default action ends the process and that another
// process can send: the keyboard's, the terminal's, the system's and the
// timers'. Faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL) and abort() cannot be held
// back; SIGPIPE and SIGXFSZ are ignored while writing.
constexpr int kTerminatingSignals[] = {
    SIGINT,    SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1, SIGUSR2,
    SIGALRM,   SIGXCPU, SIGVTALRM, SIGPROF, SIGTRAP, SIGSYS,
#if defined(SIGPOLL)
    SIGPOLL,
#endif
#if defined(SIGPWR)
    SIGPWR,
#endif
#if defined(SIGSTKFLT)
    SIGSTKFLT,
#endif
};
// Linux can populate a mapping at once; elsewhere pages fault in as read.
#if defined(MAP_POPULATE)
constexpr int kPopulate = MAP_POPULATE;
#else
constexpr int kPopulate = 0;
#endif
// The walk holds directories open only to name things relative to them.
// Linux (and FreeBSD 14) open them for that alone with O_PATH, which needs no
// read permission; O_SEARCH needs search permission only; elsewhere a
// directory the user may not read cannot be walked through.
#if defined(O_PATH)
constexpr int kDirectoryHandle = O_PATH;
#elif defined(O_SEARCH)
constexpr int kDirectoryHandle = O_SEARCH;
#else
constexpr int kDirectoryHandle = O_RDONLY;
#endif

// Closes a descriptor when the scope ends, whichever way it ends.
struct FileDescriptor {
  int fd = -1;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  explicit FileDescriptor(int value) : fd(value) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd(other.fd) { other.fd = -1; }
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
  void reset(int value) {
    if (fd >= 0) ::close(fd);
    fd = value;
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

mode_t mode_of_new_file() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return kPlainCreateMode & ~mask;
}

FileIdentity identity_of(const struct stat& info) {
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
}

// Writing past a file size limit raises SIGXFSZ, and writing into a pipe
// whose reader is gone raises SIGPIPE; their default actions kill the process
// before it could clean up or say why. While they are ignored the write fails
// with EFBIG or EPIPE instead.
struct IgnoreWriteSignals {
  struct sigaction previous_file_size {};
  struct sigaction previous_pipe {};
  IgnoreWriteSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, &previous_file_size);
    ::sigaction(SIGPIPE, &ignore, &previous_pipe);
  }
  ~IgnoreWriteSignals() {
    ::sigaction(SIGXFSZ, &previous_file_size, nullptr);
    ::sigaction(SIGPIPE, &previous_pipe, nullptr);
  }
  IgnoreWriteSignals(const IgnoreWriteSignals&) = delete;
  IgnoreWriteSignals& operator=(const IgnoreWriteSignals&) = delete;
};

// Holds back the signals that end a run from the keyboard, the terminal or
// the system while the temporary file exists, so that none can strike between
// creating it and renaming or removing it. Before the rename the save asks
// whether one came: if so it removes the file and restores the mask, and the
// signal then acts as it would have (by default: ends the process by that
// signal, so a shell loop still stops on Ctrl-C). One that comes after the
// last look acts once the rename is done.
std::vector<int> terminating_signals() {
  std::vector<int> signals(std::begin(kTerminatingSignals), std::end(kTerminatingSignals));
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  // The real-time signals end the process by default too.
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
#endif
  return signals;
}

struct HoldTerminatingSignals {
  std::vector<int> signals = terminating_signals();
  sigset_t held{};
  sigset_t previous{};
  HoldTerminatingSignals() {
    sigemptyset(&held);
    for (const int signal : signals) sigaddset(&held, signal);
    ::sigprocmask(SIG_BLOCK, &held, &previous);
  }
  ~HoldTerminatingSignals() { release(); }
  HoldTerminatingSignals(const HoldTerminatingSignals&) = delete;
  HoldTerminatingSignals& operator=(const HoldTerminatingSignals&) = delete;

  // True when a held signal is waiting that would not just be ignored.
  bool one_arrived() const {
    sigset_t pending;
    sigemptyset(&pending);
    if (::sigpending(&pending) != 0) return false;
    for (const int signal : signals) {
      if (sigismember(&pending, signal) != 1 || sigismember(&previous, signal) == 1) continue;
      struct sigaction action {};
      if (::sigaction(signal, nullptr, &action) == 0 && action.sa_handler != SIG_IGN) return true;
    }
    return false;
  }
  // Restores the mask; a waiting signal takes effect now.
  void release() {
    if (released) return;
    released = true;
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  }
  bool released = false;
};

[[noreturn]] void refuse(const ProtectedFile& protected_file) {
  throw Failure{Stream::Err, protected_file.refusal + "\n"};
}

// `in_place`: the save would write into this very file, not replace it.
void check_not_protected(const struct stat& info, std::span<const ProtectedFile> protected_inputs,
                         bool in_place) {
  for (const ProtectedFile& input : protected_inputs) {
    if (input.guard == Guard::InPlace && !in_place) continue;
    if (identity_of(info) == input.identity) refuse(input);
  }
}

// Linux's rule for links in shared directories: in a sticky, world-writable
// directory only a link of the caller's own or of the directory's owner is
// followed, so that nobody can plant one there that redirects another user's
// write. Applied here whatever the system's own setting is, since the save
// follows links itself.
bool may_follow_link(const struct stat& directory, const struct stat& link) {
  const bool shared = (directory.st_mode & S_ISVTX) != 0 && (directory.st_mode & S_IWOTH) != 0;
  return !shared || link.st_uid == ::geteuid() || link.st_uid == directory.st_uid;
}

// The same rule for the FIFO or file at the output's name (Linux's
// protected_fifos and protected_regular, again whatever the system says): one
// that someone else planted there would take the image (a FIFO) or hand it,
// with the planter's owner and mode, to the planter (a file).
bool may_write_to(const struct stat& directory, const struct stat& file) {
  if (!S_ISFIFO(file.st_mode) && !S_ISREG(file.st_mode)) return true;
  return may_follow_link(directory, file);
}

// The place a save writes to, found by walking the path.
struct SaveTarget {
  FileDescriptor directory{-1};  // holds `name`; opened with kDirectoryHandle
  std::string name;
  bool exists = false;
  struct stat info {};
  int own_descriptor = -1;  // set when the path names an open descriptor of this process
};

std::deque<std::string> components_of(std::string_view path) {
  std::deque<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = std::min(path.find('/', start), path.size());
    parts.emplace_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

int open_directory_path(int at, const char* name) {
  return ::openat(at, name, kDirectoryHandle | O_DIRECTORY | O_CLOEXEC);
}

#if defined(__linux__)
// True when `here` is one of /proc's views of this process's descriptors:
// the process's (which /dev/stdout, /dev/fd and /proc/self/fd lead to) or its
// thread's (/proc/thread-self/fd, /proc/PID/task/TID/fd), a directory of its
// own in /proc that lists the same descriptors.
bool is_own_descriptor_directory(const struct stat& here) {
  for (const char* view : {"/proc/self/fd", "/proc/thread-self/fd"}) {
    struct stat own {};
    if (::stat(view, &own) == 0 && identity_of(here) == identity_of(own)) return true;
  }
  return false;
}
#endif

// The descriptor number that `name` in `directory` stands for, when the
// directory is this process's own descriptor directory in /proc; otherwise -1.
// Only Linux has it. On macOS and the BSDs, /dev/fd/N is a device whose
// opening duplicates descriptor N, so such a name is written in place as a
// device, without this offset-keeping path.
int own_descriptor_named(int directory, const std::string& name) {
#if defined(__linux__)
  constexpr long kProcFilesystemMagic = 0x9fa0;
  struct statfs filesystem {};
  if (::fstatfs(directory, &filesystem) != 0 || filesystem.f_type != kProcFilesystemMagic) {
    return -1;
  }
  struct stat here {};
  if (::fstat(directory, &here) != 0 || !is_own_descriptor_directory(here)) return -1;
  int number = -1;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
  if (error != std::errc() || end != name.data() + name.size() || number < 0) return -1;
  return ::fcntl(number, F_GETFD) >= 0 ? number : -1;
#else
  (void)directory;
  (void)name;
  return -1;
#endif
}

// Walks `path` from the working or the root directory, following links by
// hand under the shared-directory rule, to the directory and name of the file
// that is finally written. Nothing is resolved twice: every step opens the
// next directory relative to the last one.
SaveTarget find_save_target(const std::string& path, const char* failure_text) {
  if (path.empty()) report_system_error(failure_text, ENOENT);
  // The system refuses such a path as a whole, before looking at any part.
  if (path.size() >= PATH_MAX) report_system_error(failure_text, ENAMETOOLONG);
  SaveTarget target;
  std::deque<std::string> pending = components_of(path);
  const auto start_at = [&](bool absolute) {
    target.directory.reset(open_directory_path(AT_FDCWD, absolute ? "/" : "."));
    if (target.directory.fd < 0) report_system_error(failure_text, errno);
  };
  start_at(path.front() == '/');
  int links_followed = 0;

  while (!pending.empty()) {
    std::string name = std::move(pending.front());
    pending.pop_front();
    const bool last = pending.empty();
    if (name.empty() || name == ".") {
      // A path that ends in a slash or a dot names a directory.
      if (last) report_system_error(failure_text, EISDIR);
      continue;
    }
    struct stat info {};
    if (::fstatat(target.directory.fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (last && errno == ENOENT) {
        target.name = std::move(name);
        return target;
      }
      report_system_error(failure_text, errno);
    }
    if (S_ISLNK(info.st_mode)) {
      if (last) {
        target.own_descriptor = own_descriptor_named(target.directory.fd, name);
        if (target.own_descriptor >= 0) return target;
      }
      struct stat directory {};
      if (::fstat(target.directory.fd, &directory) != 0) report_system_error(failure_text, errno);
      if (!may_follow_link(directory, info)) report_system_error(failure_text, EACCES);
      if (++links_followed > kMaxSymlinkDepth) report_system_error(failure_text, ELOOP);
      std::string link(kMaxLinkLength, '\0');
      const ssize_t length =
          ::readlinkat(target.directory.fd, name.c_str(), link.data(), link.size());
      if (length < 0) report_system_error(failure_text, errno);
      if (static_cast<std::size_t>(length) == link.size()) {
        report_system_error(failure_text, ENAMETOOLONG);
      }
      link.resize(static_cast<std::size_t>(length));
      if (link.empty()) report_system_error(failure_text, ENOENT);
      std::deque<std::string> parts = components_of(link);
      pending.insert(pending.begin(), parts.begin(), parts.end());
      if (link.front() == '/') start_at(true);
      continue;
    }
    if (last) {
      if (S_ISDIR(info.st_mode)) report_system_error(failure_text, EISDIR);
      struct stat directory {};
      if (::fstat(target.directory.fd, &directory) != 0) report_system_error(failure_text, errno);
      if (!may_write_to(directory, info)) report_system_error(failure_text, EACCES);
      target.name = std::move(name);
      target.exists = true;
      target.info = info;
      return target;
    }
    const int next = ::openat(target.directory.fd, name.c_str(),
                              kDirectoryHandle | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) report_system_error(failure_text, errno);
    target.directory.reset(next);
  }
  report_system_error(failure_text, EISDIR);
}

// A fresh `.namequilt-XXXXXX` in `directory`, created exclusively.
int create_temporary_file(int directory, std::string& name) {
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    std::uint8_t random[kTemporaryNameLetters];
    // getentropy: Linux (glibc 2.25, musl), macOS, the BSDs; never short.
    if (::getentropy(random, sizeof random) != 0) return -1;
    name = kTemporaryPrefix;
    for (const std::uint8_t value : random) name += kNameLetters[value % kNameLetters.size()];
    const int fd =
        ::openat(directory, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Gives the temporary file the existing file's owner and group, each on its
// own, since a user may often set the group but never the owner. Returns
// whether both are kept; what is not stays the user's.
bool keep_owner_and_group(int fd, const struct stat& existing) {
  struct stat fresh {};
  if (::fstat(fd, &fresh) != 0) return false;
  bool kept = true;
  if (fresh.st_uid != existing.st_uid &&
      ::fchown(fd, existing.st_uid, static_cast<gid_t>(-1)) != 0) {
    kept = false;
  }
  if (fresh.st_gid != existing.st_gid &&
      ::fchown(fd, static_cast<uid_t>(-1), existing.st_gid) != 0) {
    kept = false;
  }
  return kept;
}

void write_through_descriptor(int fd, std::span<const std::uint8_t> bytes, const char* failure_text,
                              std::span<const ProtectedFile> protected_inputs) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) report_system_error(failure_text, errno);
  check_not_protected(info, protected_inputs, true);
  if (!write_all(fd, bytes)) report_system_error(failure_text, errno);
}

// The name is opened again here, after the walk looked at it, so the file
// opened must be shown to be the one the walk saw before anything is written:
// someone may have put a hard link to one of the user's files there meanwhile.
// Nothing is truncated on opening (a device or FIFO has nothing to truncate),
// and the open does not wait for a FIFO's reader or a device's line unless
// the walk saw a FIFO that has no reader yet.
void write_in_place(const SaveTarget& target, std::span<const std::uint8_t> bytes,
                    const char* failure_text) {
  if (file_io_seams().before_in_place_open != nullptr) file_io_seams().before_in_place_open();
  constexpr int kFlags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC;
  FileDescriptor out(::openat(target.directory.fd, target.name.c_str(), kFlags | O_NONBLOCK));
  if (out.fd < 0 && errno == ENXIO && S_ISFIFO(target.info.st_mode)) {
    out.reset(::openat(target.directory.fd, target.name.c_str(), kFlags));
  }
  if (out.fd < 0) report_system_error(failure_text, errno);
  struct stat opened {};
  if (::fstat(out.fd, &opened) != 0) report_system_error(failure_text, errno);
  if (identity_of(opened) != identity_of(target.info) || S_ISREG(opened.st_mode)) {
    report_system_error(failure_text, EACCES);
  }
  const int flags = ::fcntl(out.fd, F_GETFL);
  if (flags < 0 || ::fcntl(out.fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    report_system_error(failure_text, errno);
  }
  if (!write_all(out.fd, bytes) || !out.close_checked()) report_system_error(failure_text, errno);
}

void replace_through_temporary(const SaveTarget& target, std::span<const std::uint8_t> bytes,
                               const char* failure_text) {
  const int directory = target.directory.fd;
  HoldTerminatingSignals hold_signals;
  std::string temporary;
  FileDescriptor out(create_temporary_file(directory, temporary));
  if (out.fd < 0) report_system_error(failure_text, errno);
  const auto fail = [&](int error) {
    ::unlinkat(directory, temporary.c_str(), 0);
    report_system_error(failure_text, error);
  };
  try {
    if (file_io_seams().after_temporary_created != nullptr)
      file_io_seams().after_temporary_created();
  } catch (...) {
    ::unlinkat(directory, temporary.c_str(), 0);
    throw;
  }

  // A disk image is never a program: set-user-ID and set-group-ID bits are
  // not carried over, whoever owns the file.
  const mode_t mode =
      target.exists
          ? (target.info.st_mode & kPermissionBits & ~static_cast<mode_t>(S_ISUID | S_ISGID))
          : mode_of_new_file();
  if (target.exists) keep_owner_and_group(out.fd, target.info);
  // After the owner: changing it would clear bits set before.
  if (::fchmod(out.fd, mode) != 0) fail(errno);
  if (!write_all(out.fd, bytes)) fail(errno);
  if (::fsync(out.fd) != 0) fail(errno);
  if (!out.close_checked()) fail(errno);
  if (hold_signals.one_arrived()) {
    ::unlinkat(directory, temporary.c_str(), 0);
    hold_signals.release();
    // Still here: the signal has a handler that returned. The save is
    // abandoned all the same.
    report_system_error(failure_text, EINTR);
  }
  if (::renameat(directory, temporary.c_str(), directory, target.name.c_str()) != 0) fail(errno);

  // Make the rename itself durable; the data is already safe, so a failure
  // here is not worth failing the run for.
  const FileDescriptor readable(::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (readable.fd >= 0) ::fsync(readable.fd);
}

// Reads an open file to its end, after what `content` already holds; `info`
// is its fstat, or null.
std::vector<std::uint8_t> read_to_end(int fd, const struct stat* info, const char* failure_text,
                                      std::size_t max_bytes, ReadEnd read_end = ReadEnd::EndOfFile,
                                      std::vector<std::uint8_t> content = {}) {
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
      report_system_error(failure_text, error != 0 ? error : EIO);
    }
    content.resize(old_size + static_cast<std::size_t>(n));
    if (n == 0) break;
    if (read_end == ReadEnd::FirstZeroByte &&
        std::find(content.begin() + static_cast<std::ptrdiff_t>(old_size), content.end(), 0) !=
            content.end()) {
      break;
    }
  }
  return content;
}

// The one mapping whose lost pages are replaced by zeros, for the SIGBUS
// handler, which may only touch plain data.
struct MappingGuard {
  std::uintptr_t start = 0;
  std::uintptr_t end = 0;  // rounded up to whole pages
  std::uintptr_t page_size = 4096;
  volatile std::sig_atomic_t lost = 0;
  struct sigaction previous {};
  bool active = false;
};
MappingGuard g_guard;

// A page of the guarded mapping that is gone (the file was truncated, or the
// page could not be read) is replaced, with every page after it, by zeros;
// the faulting read then goes on and the content is marked cut short. A
// fault anywhere else takes the default action.
void on_lost_page(int, siginfo_t* info, void*) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  if (address >= g_guard.start && address < g_guard.end) {
    const std::uintptr_t page = address & ~(g_guard.page_size - 1);
    void* zeros = ::mmap(reinterpret_cast<void*>(page), g_guard.end - page, PROT_READ,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (zeros != MAP_FAILED) {
      g_guard.lost = 1;
      return;
    }
  }
  // Returning re-runs the read, which now ends the process as it would have.
  ::signal(SIGBUS, SIG_DFL);
}

void guard_mapping(void* mapping, std::size_t size) {
  const long page = ::sysconf(_SC_PAGESIZE);
  g_guard.page_size = page > 0 ? static_cast<std::uintptr_t>(page) : 4096;
  g_guard.start = reinterpret_cast<std::uintptr_t>(mapping);
  g_guard.end =
      g_guard.start + (size + g_guard.page_size - 1) / g_guard.page_size * g_guard.page_size;
  g_guard.lost = 0;
  struct sigaction action {};
  action.sa_sigaction = on_lost_page;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  g_guard.active = ::sigaction(SIGBUS, &action, &g_guard.previous) == 0;
}

void stop_guarding_mapping() {
  if (g_guard.active) ::sigaction(SIGBUS, &g_guard.previous, nullptr);
  g_guard.active = false;
  g_guard.start = g_guard.end = 0;
}

}  // namespace

FileIoSeams& file_io_seams() {
  static FileIoSeams seams;
  return seams;
}

std::vector<std::uint8_t> read_whole_file(const std::string& path, const char* failure_text,
                                          std::size_t max_bytes) {
  const FileDescriptor in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.fd < 0) report_system_error(failure_text, errno);
  struct stat info {};
  const bool known = ::fstat(in.fd, &info) == 0;
  if (file_io_seams().after_source_sized != nullptr) file_io_seams().after_source_sized();
  return read_to_end(in.fd, known ? &info : nullptr, failure_text, max_bytes);
}

FileContent::FileContent(FileContent&& other) noexcept
    : bytes(other.bytes),
      read_bytes(std::move(other.read_bytes)),
      mapping(other.mapping),
      mapping_size(other.mapping_size),
      descriptor(other.descriptor) {
  if (mapping == nullptr) bytes = read_bytes;
  other.mapping = nullptr;
  other.descriptor = -1;
  other.bytes = {};
}

FileContent::~FileContent() {
  if (mapping != nullptr) {
    stop_guarding_mapping();
    ::munmap(mapping, mapping_size);
  }
  if (descriptor >= 0) ::close(descriptor);
}

FileContent map_whole_file(const std::string& path, const char* failure_text, ReadEnd read_end) {
  FileContent content;
  FileDescriptor in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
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
      content.descriptor = in.fd;
      in.fd = -1;
      guard_mapping(mapping, size);
      content.bytes =
          std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(mapping), size);
      if (file_io_seams().after_source_sized != nullptr) file_io_seams().after_source_sized();
      return content;
    }
  }
  // Not mappable: read it from the same descriptor, which also serves pipes.
  content.read_bytes = read_to_end(in.fd, known ? &info : nullptr, failure_text,
                                   std::numeric_limits<std::size_t>::max() - 1, read_end);
  content.bytes = content.read_bytes;
  return content;
}

bool content_cut_short(const FileContent& content) {
  return content.mapping != nullptr && g_guard.lost != 0;
}

void read_content_again(FileContent& content, const char* failure_text) {
  if (content.mapping != nullptr) {
    stop_guarding_mapping();
    ::munmap(content.mapping, content.mapping_size);
    content.mapping = nullptr;
    content.mapping_size = 0;
  }
  content.bytes = {};
  content.read_bytes.clear();
  if (content.descriptor < 0) report_system_error(failure_text, EIO);
  if (::lseek(content.descriptor, 0, SEEK_SET) != 0) report_system_error(failure_text, errno);
  content.read_bytes = read_to_end(content.descriptor, nullptr, failure_text,
                                   std::numeric_limits<std::size_t>::max() - 1);
  content.bytes = content.read_bytes;
}

std::optional<FileIdentity> identity_of_file(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return identity_of(info);
}

std::optional<ProtectedFile> protect_file(const std::string& path, std::string refusal,
                                          Guard guard) {
  // Only a regular file holds data that a save could destroy; a device or a
  // pipe may well be both input and output (/dev/null).
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return ProtectedFile{identity_of(info), std::move(refusal), guard};
}

void replace_file_atomically(const std::string& path, std::span<const std::uint8_t> bytes,
                             const char* failure_text,
                             std::span<const ProtectedFile> protected_inputs) {
  const SaveTarget target = find_save_target(path, failure_text);
  const IgnoreWriteSignals ignore_write_signals;
  if (target.own_descriptor >= 0) {
    write_through_descriptor(target.own_descriptor, bytes, failure_text, protected_inputs);
    return;
  }
  // A regular file is replaced; anything else (a device, a FIFO, which is
  // never an input of these) is written in place.
  if (target.exists) {
    check_not_protected(target.info, protected_inputs, !S_ISREG(target.info.st_mode));
  }
  if (target.exists && !S_ISREG(target.info.st_mode)) {
    write_in_place(target, bytes, failure_text);
    return;
  }
  // Renaming would replace a file the user may not write to; refuse it as
  // opening it for writing would.
  if (target.exists && ::faccessat(target.directory.fd, target.name.c_str(), W_OK, 0) != 0) {
    report_system_error(failure_text, errno);
  }
  replace_through_temporary(target, bytes, failure_text);
}

std::vector<std::uint8_t> read_standard_input(const char* failure_text, std::size_t max_bytes) {
  struct stat info {};
  const bool known = ::fstat(STDIN_FILENO, &info) == 0;
  return read_to_end(STDIN_FILENO, known ? &info : nullptr, failure_text, max_bytes);
}

std::optional<ProtectedFile> protect_standard_input(std::string refusal, Guard guard) {
  struct stat info {};
  if (::fstat(STDIN_FILENO, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return ProtectedFile{identity_of(info), std::move(refusal), guard};
}

std::optional<FileIdentity> identity_of_standard_output() {
  struct stat info {};
  if (::fstat(STDOUT_FILENO, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return identity_of(info);
}

void save_to_standard_output(std::span<const std::uint8_t> bytes, const char* failure_text) {
  const IgnoreWriteSignals ignore_write_signals;
  if (std::fflush(stdout) != 0) report_system_error(failure_text, errno != 0 ? errno : EIO);
  if (!write_all(STDOUT_FILENO, bytes)) report_system_error(failure_text, errno);
}

std::optional<std::string> unwritable_folder(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  if (::access(folder.c_str(), W_OK | X_OK) == 0 || errno != EACCES) return std::nullopt;
  return folder;
}

Failure naming_unwritable_folder(const Failure& failure, const std::string& path) {
  const std::string denied = std::string(": ") + std::strerror(EACCES) + "\n";
  if (!failure.text.ends_with(denied)) return failure;
  const std::optional<std::string> folder = unwritable_folder(path);
  if (!folder) return failure;
  std::string text = failure.text;
  text.pop_back();
  text += " to create files in the folder " + *folder +
          " (the save writes a temporary file there, then renames it)\n";
  return Failure{failure.stream, std::move(text), failure.status};
}

}  // namespace namequilt
