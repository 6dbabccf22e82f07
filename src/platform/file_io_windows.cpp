// Whole-file reading and atomic replacement with the Win32 API. Paths arrive
// in UTF-8 and are converted to UTF-16 for the wide functions, so a name in
// any script works whatever the system's code page is. Files are read as bytes:
// nothing translates line ends.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "base/messages.h"
#include "platform/file_io.h"

namespace namequilt {
namespace {

constexpr DWORD kReadChunk = 64 * 1024;
constexpr int kTemporaryNameAttempts = 100;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Closes a handle when the scope ends, whichever way it ends.
struct Handle {
  HANDLE handle = INVALID_HANDLE_VALUE;
  explicit Handle(HANDLE value) : handle(value) {}
  Handle(Handle&& other) noexcept : handle(std::exchange(other.handle, INVALID_HANDLE_VALUE)) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (valid()) ::CloseHandle(handle);
  }
  bool valid() const { return handle != INVALID_HANDLE_VALUE && handle != nullptr; }
  // Closes now and reports whether the close succeeded.
  bool close_checked() {
    const HANDLE value = handle;
    handle = INVALID_HANDLE_VALUE;
    return ::CloseHandle(value) != 0;
  }
};

// The messages give the C library's reason, as they do on POSIX systems, so
// the Win32 error is turned into the errno value that means the same.
int errno_of(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_CANT_RESOLVE_FILENAME:
      return ELOOP;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:  // writing into a pipe whose reader is gone
      return EPIPE;
    default:
      return EIO;
  }
}

[[noreturn]] void fail_with_last_error(const char* failure_text) {
  report_system_error(failure_text, errno_of(::GetLastError()));
}

// The UTF-16 form of a UTF-8 path; none when it is empty or not UTF-8.
std::optional<std::wstring> wide_path_or_none(const std::string& path) {
  if (path.empty()) return std::nullopt;
  const int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(),
                                           static_cast<int>(path.size()), nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()),
                        wide.data(), length);
  return wide;
}

std::wstring wide_path(const std::string& path, const char* failure_text) {
  if (path.empty()) report_system_error(failure_text, ENOENT);
  std::optional<std::wstring> wide = wide_path_or_none(path);
  if (!wide) report_system_error(failure_text, EINVAL);
  return std::move(*wide);
}

// The directory part of `path` with its trailing separator (or drive colon),
// so that a name can be appended as it is; empty for a bare name.
std::wstring directory_prefix_of(const std::wstring& path) {
  const auto end = path.find_last_of(L"/\\:");
  if (end == std::wstring::npos) return L"";
  return path.substr(0, end + 1);
}

bool write_all(HANDLE file, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data() + done, chunk, &written, nullptr)) return false;
    if (written == 0) {
      ::SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    done += written;
  }
  return true;
}

Handle open_for_reading(const std::string& path, const char* failure_text) {
  const std::wstring wide = wide_path(path, failure_text);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    report_system_error(failure_text, EISDIR);
  }
  Handle in(::CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                          FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!in.valid()) fail_with_last_error(failure_text);
  return in;
}

std::vector<std::uint8_t> read_to_end(HANDLE file, const char* failure_text, std::size_t max_bytes,
                                      ReadEnd read_end = ReadEnd::EndOfFile) {
  std::vector<std::uint8_t> content;
  LARGE_INTEGER size{};
  if (::GetFileType(file) == FILE_TYPE_DISK && ::GetFileSizeEx(file, &size) && size.QuadPart > 0) {
    // Only a hint: the file may still grow or shrink while it is read.
    content.reserve(std::min<std::size_t>(static_cast<std::size_t>(size.QuadPart), max_bytes) + 1);
  }
  const std::size_t limit = max_bytes + 1;
  while (content.size() < limit) {
    if (content.capacity() == content.size()) {
      content.reserve(std::max<std::size_t>(content.size() * 2, kReadChunk));
    }
    const std::size_t old_size = content.size();
    const DWORD room = static_cast<DWORD>(
        std::min<std::size_t>(std::min(content.capacity(), limit) - old_size, 1u << 30));
    content.resize(old_size + room);
    DWORD got = 0;
    if (!::ReadFile(file, content.data() + old_size, room, &got, nullptr)) {
      const DWORD error = ::GetLastError();
      content.resize(old_size);
      // The writer of a pipe closing its end is the pipe's end of file.
      if (error == ERROR_BROKEN_PIPE) break;
      report_system_error(failure_text, errno_of(error));
    }
    content.resize(old_size + got);
    if (got == 0) break;
    if (read_end == ReadEnd::FirstZeroByte &&
        std::find(content.begin() + static_cast<std::ptrdiff_t>(old_size), content.end(), 0) !=
            content.end()) {
      break;
    }
  }
  return content;
}

// The names Windows keeps for its devices in every directory, whatever
// extension follows: "nul.d64" is NUL, and "COM1" a serial port.
constexpr const wchar_t* kDeviceNames[] = {L"CON",  L"PRN",  L"AUX",  L"NUL",  L"COM1", L"COM2",
                                           L"COM3", L"COM4", L"COM5", L"COM6", L"COM7", L"COM8",
                                           L"COM9", L"LPT1", L"LPT2", L"LPT3", L"LPT4", L"LPT5",
                                           L"LPT6", L"LPT7", L"LPT8", L"LPT9"};

// The device that the last name of `path` stands for, or nothing: its part
// before the first dot, without the blanks Windows drops, is a device name.
const wchar_t* device_named(const std::wstring& path) {
  const auto name_start = path.find_last_of(L"/\\:");
  std::wstring stem = path.substr(name_start == std::wstring::npos ? 0 : name_start + 1);
  stem = stem.substr(0, stem.find(L'.'));
  while (!stem.empty() && stem.back() == L' ') stem.pop_back();
  for (const wchar_t* device : kDeviceNames) {
    if (::CompareStringOrdinal(stem.c_str(), -1, device, -1, TRUE) == CSTR_EQUAL) return device;
  }
  return nullptr;
}

// A device (CON, NUL, a serial port) or a pipe cannot be replaced by a file;
// it is written in place, as on POSIX systems.
bool is_device(const std::wstring& path) {
  Handle probe(::CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr));
  return probe.valid() && ::GetFileType(probe.handle) != FILE_TYPE_DISK;
}

void write_in_place(const std::wstring& path, std::span<const std::uint8_t> bytes,
                    const char* failure_text) {
  Handle out(
      ::CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!out.valid()) fail_with_last_error(failure_text);
  if (!write_all(out.handle, bytes) || !out.close_checked()) fail_with_last_error(failure_text);
}

// The file a symbolic link or junction finally names, so that the link itself
// stays a link and the temporary file is made beside the file replaced.
std::wstring final_path_of(const std::wstring& path, const char* failure_text) {
  Handle file(::CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file.valid()) fail_with_last_error(failure_text);
  std::wstring final(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetFinalPathNameByHandleW(
        file.handle, final.data(), static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
    if (length == 0) fail_with_last_error(failure_text);
    if (length < final.size()) {
      final.resize(length);
      return final;
    }
    final.resize(length + 1);
  }
}

// A temporary name beside the target that no file has yet, created empty.
// Names start with ".namequilt-", as on POSIX systems.
Handle create_temporary(const std::wstring& directory_prefix, std::wstring& name,
                        const char* failure_text) {
  static unsigned counter = 0;
  const unsigned long long seed =
      ::GetTickCount64() ^ (static_cast<unsigned long long>(::GetCurrentProcessId()) << 32);
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    wchar_t suffix[32];
    std::swprintf(suffix, sizeof suffix / sizeof suffix[0], L".namequilt-%08llx%04x",
                  seed * 0x9E3779B97F4A7C15ull >> 32, ++counter & 0xFFFF);
    name = directory_prefix + suffix;
    Handle file(::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.valid()) return file;
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      report_system_error(failure_text, errno_of(error));
    }
  }
  report_system_error(failure_text, EEXIST);
}

// Which file an open handle is: the volume's serial number and the file's
// index on it, the same for every name (hard link, symbolic link, junction)
// that leads to it. ReFS has 128-bit file IDs, of which this index holds the
// low 64 bits only.
std::optional<FileIdentity> identity_of_handle(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file, &info)) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// Opens the file a path leads to, following links, for asking about it only.
// Only a name the directory lists is opened: opening a device or a pipe, even
// just to ask, can take data from it (a FIFO under Wine loses what its writer
// sent), and neither is a file that a save could destroy.
Handle open_for_identity(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA listed{};
  if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &listed)) {
    return Handle(INVALID_HANDLE_VALUE);
  }
  return Handle(::CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

[[noreturn]] void refuse(const ProtectedFile& protected_file) {
  throw Failure{Stream::Err, protected_file.refusal + "\n"};
}

// Console events that end a run (Ctrl+C, Ctrl+Break, the console window
// closed, logoff, shutdown) are held back while the temporary file exists, as
// SIGINT, SIGTERM and SIGHUP are on POSIX systems. The handler runs on a
// thread of its own: during a save it only marks the event and waits; the
// save looks for the mark before the replace, removes its temporary file if
// one came, and then ends the process as the system's own handler would. An
// event during the replace ends it once the replace is done. Outside a save
// the handler passes the event on, so the system's handler ends the run.

struct ConsoleEvents {
  SRWLOCK lock = SRWLOCK_INIT;
  CONDITION_VARIABLE save_over = CONDITION_VARIABLE_INIT;
  bool saving = false;
  bool arrived = false;
};
ConsoleEvents g_console_events;

BOOL WINAPI on_console_event(DWORD) {
  ::AcquireSRWLockExclusive(&g_console_events.lock);
  if (g_console_events.saving) {
    g_console_events.arrived = true;
    // The save ends the process itself; for a closed console the system
    // waits for this handler a few seconds, far longer than a save takes.
    while (g_console_events.saving) {
      ::SleepConditionVariableSRW(&g_console_events.save_over, &g_console_events.lock, INFINITE, 0);
    }
  }
  ::ReleaseSRWLockExclusive(&g_console_events.lock);
  return FALSE;
}

struct HoldConsoleEvents {
  HoldConsoleEvents() {
    ::AcquireSRWLockExclusive(&g_console_events.lock);
    g_console_events.saving = true;
    g_console_events.arrived = false;
    ::ReleaseSRWLockExclusive(&g_console_events.lock);
    ::SetConsoleCtrlHandler(on_console_event, TRUE);
  }
  ~HoldConsoleEvents() { release(); }
  HoldConsoleEvents(const HoldConsoleEvents&) = delete;
  HoldConsoleEvents& operator=(const HoldConsoleEvents&) = delete;

  bool one_arrived() {
    ::AcquireSRWLockShared(&g_console_events.lock);
    const bool arrived = g_console_events.arrived;
    ::ReleaseSRWLockShared(&g_console_events.lock);
    return arrived;
  }
  // Ends the hold; an event that came meanwhile ends the process now.
  void release() {
    if (released) return;
    released = true;
    ::AcquireSRWLockExclusive(&g_console_events.lock);
    g_console_events.saving = false;
    const bool arrived = g_console_events.arrived;
    ::ReleaseSRWLockExclusive(&g_console_events.lock);
    if (arrived) ::ExitProcess(STATUS_CONTROL_C_EXIT);
    ::WakeAllConditionVariable(&g_console_events.save_over);
    ::SetConsoleCtrlHandler(on_console_event, FALSE);
  }
  bool released = false;
};

}  // namespace

std::vector<std::uint8_t> read_whole_file(const std::string& path, const char* failure_text,
                                          std::size_t max_bytes) {
  const Handle in = open_for_reading(path, failure_text);
  if (file_io_seams().after_source_sized != nullptr) file_io_seams().after_source_sized();
  return read_to_end(in.handle, failure_text, max_bytes);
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

// Nothing is mapped on Windows: a mapped file could not be replaced while
// the run holds it, and the inputs are small next to what a copy costs.
FileContent::~FileContent() = default;

FileIoSeams& file_io_seams() {
  static FileIoSeams seams;
  return seams;
}

FileContent map_whole_file(const std::string& path, const char* failure_text, ReadEnd read_end) {
  FileContent content;
  {
    const Handle in = open_for_reading(path, failure_text);
    if (file_io_seams().after_source_sized != nullptr) file_io_seams().after_source_sized();
    content.read_bytes =
        read_to_end(in.handle, failure_text, std::numeric_limits<std::size_t>::max() - 1, read_end);
  }
  content.bytes = content.read_bytes;
  return content;
}

// The content was read, not mapped: a file that shrinks while it is read
// gives what was there when each part was read, and nothing can be lost
// afterwards.
bool content_cut_short(const FileContent&) {
  return false;
}

// Never needed here (nothing is cut short); the bytes read stay as they are.
void read_content_again(FileContent& content, const char*) {
  content.bytes = content.read_bytes;
}

std::optional<FileIdentity> identity_of_file(const std::string& path) {
  const std::optional<std::wstring> wide = wide_path_or_none(path);
  if (!wide) return std::nullopt;
  const Handle file = open_for_identity(*wide);
  if (!file.valid()) return std::nullopt;
  return identity_of_handle(file.handle);
}

std::optional<ProtectedFile> protect_file(const std::string& path, std::string refusal,
                                          Guard guard) {
  // Only a file on a disk holds data that a save could destroy; a device or a
  // pipe may well be both input and output (NUL).
  const std::optional<std::wstring> wide = wide_path_or_none(path);
  if (!wide) return std::nullopt;
  const Handle file = open_for_identity(*wide);
  if (!file.valid() || ::GetFileType(file.handle) != FILE_TYPE_DISK) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file.handle, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::nullopt;
  }
  const std::optional<FileIdentity> identity = identity_of_handle(file.handle);
  if (!identity) return std::nullopt;
  return ProtectedFile{*identity, std::move(refusal), guard};
}

void replace_file_atomically(const std::string& path, std::span<const std::uint8_t> bytes,
                             const char* failure_text,
                             std::span<const ProtectedFile> protected_inputs) {
  const std::wstring wide = wide_path(path, failure_text);
  // Such a name never makes a file: the image would go to the device (into
  // nothing for NUL, out of a port for COM1) while the run said it was saved.
  if (const wchar_t* device = device_named(wide)) {
    std::string name;
    for (const wchar_t* c = device; *c != L'\0'; ++c) name += static_cast<char>(*c);
    throw Failure{Stream::Err, std::string(failure_text) + ": " + name +
                                   " is a device on Windows, whatever its extension; "
                                   "name the output otherwise\n"};
  }
  if (is_device(wide)) {
    write_in_place(wide, bytes, failure_text);
    return;
  }
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (!exists) {
    // Only a name that leads nowhere is a new file; a link that loops or a
    // path that cannot be resolved is refused, not replaced.
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) report_system_error(failure_text, errno_of(error));
  }
  if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    report_system_error(failure_text, EISDIR);
  }
  // The file this name leads to, through any link, compared by identity; the
  // name is resolved again by the replace below, as Windows has no way to
  // replace a file relative to an open directory.
  // Only devices and pipes are written in place here, and no input guarded
  // as Guard::InPlace is one: those inputs may be replaced.
  const bool guarded =
      std::any_of(protected_inputs.begin(), protected_inputs.end(),
                  [](const ProtectedFile& input) { return input.guard == Guard::Always; });
  if (exists && guarded) {
    const Handle file = open_for_identity(wide);
    if (!file.valid()) fail_with_last_error(failure_text);
    const std::optional<FileIdentity> identity = identity_of_handle(file.handle);
    for (const ProtectedFile& input : protected_inputs) {
      if (input.guard == Guard::Always && identity == input.identity) refuse(input);
    }
  }
  // Replacing would remove a file marked read-only; refuse it as opening it
  // for writing would.
  if (exists && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    report_system_error(failure_text, EACCES);
  }
  const std::wstring target = exists && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0
                                  ? final_path_of(wide, failure_text)
                                  : wide;

  HoldConsoleEvents hold_events;
  std::wstring temporary;
  Handle out = create_temporary(directory_prefix_of(target), temporary, failure_text);
  const auto fail = [&](DWORD error) {
    if (out.valid()) out.close_checked();
    ::DeleteFileW(temporary.c_str());
    report_system_error(failure_text, errno_of(error));
  };
  try {
    if (file_io_seams().after_temporary_created != nullptr)
      file_io_seams().after_temporary_created();
  } catch (...) {
    if (out.valid()) out.close_checked();
    ::DeleteFileW(temporary.c_str());
    throw;
  }
  if (!write_all(out.handle, bytes)) fail(::GetLastError());
  if (!::FlushFileBuffers(out.handle)) fail(::GetLastError());
  if (!out.close_checked()) fail(::GetLastError());
  if (hold_events.one_arrived()) {
    ::DeleteFileW(temporary.c_str());
    hold_events.release();  // ends the process
  }

  // ReplaceFileW keeps the replaced file's attributes and access control
  // list, as a POSIX rename here keeps the permission bits. A new file, or a
  // volume where ReplaceFileW cannot work, gets the one-step move.
  if (exists && ::ReplaceFileW(target.c_str(), temporary.c_str(), nullptr,
                               REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
    return;
  }
  if (!::MoveFileExW(temporary.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    fail(::GetLastError());
  }
}

std::vector<std::uint8_t> read_standard_input(const char* failure_text, std::size_t max_bytes) {
  return read_to_end(::GetStdHandle(STD_INPUT_HANDLE), failure_text, max_bytes);
}

namespace {

// The identity of a standard handle that is a file on a disk.
std::optional<FileIdentity> identity_of_standard_handle(DWORD which) {
  const HANDLE handle = ::GetStdHandle(which);
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr ||
      ::GetFileType(handle) != FILE_TYPE_DISK) {
    return std::nullopt;
  }
  return identity_of_handle(handle);
}

}  // namespace

std::optional<ProtectedFile> protect_standard_input(std::string refusal, Guard guard) {
  const std::optional<FileIdentity> identity = identity_of_standard_handle(STD_INPUT_HANDLE);
  if (!identity) return std::nullopt;
  return ProtectedFile{*identity, std::move(refusal), guard};
}

void save_to_standard_output(std::span<const std::uint8_t> bytes, const char* failure_text) {
  if (std::fflush(stdout) != 0) report_system_error(failure_text, errno != 0 ? errno : EIO);
  if (!write_all(::GetStdHandle(STD_OUTPUT_HANDLE), bytes)) fail_with_last_error(failure_text);
}

std::optional<FileIdentity> identity_of_standard_output() {
  return identity_of_standard_handle(STD_OUTPUT_HANDLE);
}

std::optional<std::string> unwritable_folder(const std::string&) {
  return std::nullopt;
}

Failure naming_unwritable_folder(const Failure& failure, const std::string&) {
  return failure;
}

}  // namespace namequilt
