// The Windows save and read at the moments another process or a console
// event can hit them, reached through the library's seams; and which files
// a save must not overwrite, by their identity on the volume.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "base/messages.h"
#include "platform/file_io.h"

namespace namequilt {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

struct TempDir {
  fs::path path;
  TempDir() {
    static unsigned counter = 0;
    path =
        fs::temp_directory_path() / ("namequilt-test-" + std::to_string(::GetCurrentProcessId()) +
                                     "-" + std::to_string(++counter));
    fs::create_directories(path);
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string operator/(const std::string& name) const {
    return reinterpret_cast<const char*>((path / name).u8string().c_str());
  }
};

void write_file(const std::string& path, const std::string& text) {
  std::ofstream(fs::u8path(path), std::ios::binary) << text;
}

Bytes read_file(const std::string& path) {
  std::ifstream in(fs::u8path(path), std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes bytes_of(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

std::vector<std::string> temporary_files_in(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".namequilt-")) names.push_back(name);
  }
  return names;
}

// Resets the seams whichever way a test ends.
struct SeamsReset {
  ~SeamsReset() { file_io_seams() = FileIoSeams{}; }
};

TEST(FileIdentity, IsTheSameForEveryNameOfAFileAndDiffersBetweenFiles) {
  const TempDir dir;
  write_file(dir / "a.bin", "a");
  write_file(dir / "b.bin", "b");
  fs::create_hard_link(fs::u8path(dir / "a.bin"), fs::u8path(dir / "hard.bin"));

  const auto a = identity_of_file(dir / "a.bin");
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(identity_of_file(dir / "hard.bin"), a);
  EXPECT_EQ(identity_of_file(dir / "sub/../a.bin").value_or(FileIdentity{}), *a)
      << "a name through a directory that is not there first";
  EXPECT_NE(identity_of_file(dir / "b.bin"), a);
  EXPECT_EQ(identity_of_file(dir / "missing.bin"), std::nullopt);
}

TEST(ProtectFile, CoversFilesOnADiskOnly) {
  const TempDir dir;
  write_file(dir / "art.bin", "art");
  fs::create_directories(fs::u8path(dir / "folder"));

  const auto file = protect_file(dir / "art.bin", "Couldn't write output file: it is the source");
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->identity, identity_of_file(dir / "art.bin"));
  EXPECT_EQ(file->refusal, "Couldn't write output file: it is the source");
  EXPECT_EQ(protect_file(dir / "folder", "x"), std::nullopt);
  EXPECT_EQ(protect_file("NUL", "x"), std::nullopt);
  EXPECT_EQ(protect_file(dir / "missing.bin", "x"), std::nullopt);
}

TEST(SaveOverTheSource, IsRefusedThroughAnyNameAndChangesNothing) {
  const TempDir dir;
  write_file(dir / "art.bin", "the source");
  fs::create_hard_link(fs::u8path(dir / "art.bin"), fs::u8path(dir / "hard.bin"));
  const auto source = protect_file(dir / "art.bin", "Couldn't write output file: source");
  ASSERT_TRUE(source.has_value());
  const Bytes image(1000, 0x42);

  for (const std::string name : {"art.bin", "hard.bin", "./art.bin", ".\\art.bin", "ART.BIN"}) {
    SCOPED_TRACE(name);
    try {
      replace_file_atomically(dir / name, image, "Couldn't write output file",
                              protected_files({source}));
      ADD_FAILURE() << "the source was replaced";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.text, "Couldn't write output file: source\n");
    }
    EXPECT_EQ(read_file(dir / "art.bin"), bytes_of("the source"));
    EXPECT_EQ(temporary_files_in(dir.path), std::vector<std::string>{});
  }

  // Another file, and a new one, are saved as usual.
  write_file(dir / "other.d64", "old");
  replace_file_atomically(dir / "other.d64", image, "Couldn't write output file",
                          protected_files({source}));
  replace_file_atomically(dir / "new.d64", image, "Couldn't write output file",
                          protected_files({source}));
  EXPECT_EQ(read_file(dir / "other.d64"), image);
  EXPECT_EQ(read_file(dir / "new.d64"), image);
}

// What the shrinking seam does: cut the source to this many bytes.
std::string g_source_path;
LONGLONG g_shrink_to = 0;
void shrink_source() {
  const HANDLE file = ::CreateFileW(fs::u8path(g_source_path).wstring().c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  LARGE_INTEGER size{};
  size.QuadPart = g_shrink_to;
  EXPECT_TRUE(::SetFilePointerEx(file, size, nullptr, FILE_BEGIN));
  EXPECT_TRUE(::SetEndOfFile(file));
  ::CloseHandle(file);
}

// Windows gives every directory its device names, with any extension: such
// an output would go to the device, so it is refused, and nothing is made.
TEST(SaveToADeviceName, IsRefusedWithTheDeviceWhateverTheExtensionAndCase) {
  const TempDir dir;
  const struct {
    std::string name;
    std::string device;
  } refused[] = {
      {"NUL", "NUL"},     {"nul.d64", "NUL"},  {"Con", "CON"},       {"aux.txt", "AUX"},
      {"PRN.d64", "PRN"}, {"COM1", "COM1"},    {"com9.d64", "COM9"}, {"LPT1.x.y", "LPT1"},
      {"lpt9", "LPT9"},   {"nul .d64", "NUL"},
  };
  for (const auto& c : refused) {
    for (const std::string& path : {c.name, dir / c.name}) {
      SCOPED_TRACE(path);
      try {
        replace_file_atomically(path, bytes_of("image"), "Couldn't write output file");
        ADD_FAILURE() << "written";
      } catch (const Failure& failure) {
        EXPECT_EQ(failure.text, "Couldn't write output file: " + c.device +
                                    " is a device on Windows, whatever its extension; name the "
                                    "output otherwise\n");
      }
    }
  }
  EXPECT_TRUE(fs::is_empty(dir.path));
  // Names that only look like them are files.
  for (const std::string name : {"COM10.d64", "console.d64", "nul_.d64", "LPT.d64", "a.nul"}) {
    SCOPED_TRACE(name);
    replace_file_atomically(dir / name, bytes_of("image"), "Couldn't write output file");
    EXPECT_EQ(read_file(dir / name), bytes_of("image"));
  }
}

TEST(SourceReading, ASourceThatShrinksWhileOpenIsReadAsItThenIs) {
  const SeamsReset reset;
  const TempDir dir;
  g_source_path = dir / "source.txt";
  std::string text;
  while (text.size() < 5 * 4096) text += "$20 $20 $20 $20 $20 $20 $20 $20\n";
  for (const LONGLONG size : {0LL, 10LL, 4096LL, 12000LL}) {
    SCOPED_TRACE(size);
    write_file(g_source_path, text);
    g_shrink_to = size;
    file_io_seams().after_source_sized = shrink_source;

    const FileContent content = map_whole_file(g_source_path, "Couldn't open source file");

    // Read, never mapped: what was read is what the file held, and nothing
    // is lost afterwards.
    EXPECT_FALSE(content_cut_short(content));
    EXPECT_EQ(Bytes(content.bytes.begin(), content.bytes.end()),
              Bytes(text.begin(), text.begin() + size));
  }
}

// Replaces `path` while the seam sends Ctrl+C to the process, in a child
// process that the event is expected to end.
HANDLE g_event_seen = nullptr;
BOOL WINAPI note_console_event(DWORD) {
  ::SetEvent(g_event_seen);
  return FALSE;  // on to the save's own handler
}
void send_ctrl_c() {
  // The child has no console of its own under a test runner: it gets one, and
  // takes Ctrl+C as an interactive program does.
  ::FreeConsole();
  ASSERT_TRUE(::AllocConsole());
  ASSERT_TRUE(::SetConsoleCtrlHandler(nullptr, FALSE));
  g_event_seen = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // Registered after the save's handler, so called just before it.
  ASSERT_TRUE(::SetConsoleCtrlHandler(note_console_event, TRUE));
  ASSERT_TRUE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
  // The event is delivered on a thread of its own; give the save's handler,
  // which comes next on that thread, a moment to take it.
  ASSERT_EQ(::WaitForSingleObject(g_event_seen, 10000), WAIT_OBJECT_0);
  ::Sleep(100);
}

[[noreturn]] void save_under_console_event(const std::string& path, const Bytes& bytes) {
  file_io_seams().after_temporary_created = send_ctrl_c;
  replace_file_atomically(path, bytes, "Couldn't write output file");
  std::_Exit(0);
}

TEST(SaveConsoleEventsDeathTest, CtrlCWhileTheTemporaryFileExistsRemovesItAndEndsTheRun) {
  const Bytes bytes(1000, 0x42);
  const std::string previous_text = "previous contents";
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "over an existing file" : "new file");
    const TempDir dir;
    const std::string path = dir / "out.d64";
    if (existing) write_file(path, previous_text);

    // The exit code is the one the system's own Ctrl+C handler ends with.
    EXPECT_EXIT(save_under_console_event(path, bytes),
                ::testing::ExitedWithCode(static_cast<int>(STATUS_CONTROL_C_EXIT)), "");

    EXPECT_EQ(temporary_files_in(dir.path), std::vector<std::string>{});
    if (existing) {
      EXPECT_EQ(read_file(path), bytes_of(previous_text));
    } else {
      EXPECT_FALSE(fs::exists(fs::u8path(path)));
    }
  }
}

}  // namespace
}  // namespace namequilt
