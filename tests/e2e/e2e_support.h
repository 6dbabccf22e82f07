// Helpers shared by the end-to-end tests: running the built tool in a
// directory of its own, comparing whole images and building the image a run
// is expected to leave.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "process.h"

// Defined when the tests are built with AddressSanitizer, whose shadow memory
// makes address-space limits meaningless.
#if defined(__SANITIZE_ADDRESS__)
#define NAMEQUILT_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NAMEQUILT_TEST_ASAN 1
#endif
#endif

namespace namequilt::e2e {

using Bytes = std::vector<std::uint8_t>;

inline const std::string kTool = NAMEQUILT_EXE;
inline const std::string kCompose = NAMEQUILT_COMPOSE_EXE;
inline const std::string kList = NAMEQUILT_LIST_EXE;
inline const std::string kExamplesDir = NAMEQUILT_EXAMPLES_DIR;

// Image offsets of track 18, written out here so that the tests do not lean on
// the tool's own layout constants.
inline constexpr std::size_t kTrack18 = 0x16500;
inline constexpr std::size_t kSectorBytes = 256;
inline constexpr std::size_t kTrack18FreeCount = kTrack18 + 4 * 18;  // $16548
inline constexpr std::size_t kTrack18Bitmap = kTrack18FreeCount + 1;

inline constexpr std::size_t sector18(int sector) {
  return kTrack18 + static_cast<std::size_t>(sector) * kSectorBytes;
}

// Runs the tool with `directory` as its working directory, so that the tests
// can name files by relative paths, as a user in that directory would.
inline testing::ProcessResult run_tool_in(const std::string& directory,
                                          const std::vector<std::string>& args,
                                          testing::ProcessOptions options = {}) {
  options.working_directory = directory;
  return testing::run_process(kTool, args, options);
}

// Root may write anywhere, so a test of a refused write runs the tool as an
// unprivileged user when it runs as root: from a copy of the tool in `dir`,
// which that user may enter and write to, as the build tree may lie in a
// folder that user cannot enter (root's home). namequilt-list's picture
// encoders go beside its copy, where it looks for them. Returns the tool to
// run.
inline std::string tool_run_unprivileged(const testing::TempDir& dir,
                                         testing::ProcessOptions& options,
                                         const std::string& built_tool = kTool) {
  if (::geteuid() != 0) return built_tool;
  constexpr unsigned kNobody = 65534;
  options.user_id = kNobody;
  EXPECT_EQ(::chmod(dir.path.c_str(), 0777), 0);
  const std::filesystem::path built(built_tool);
  const std::string tool = dir / built.filename().string();
  std::filesystem::copy_file(built, tool, std::filesystem::copy_options::overwrite_existing);
  EXPECT_EQ(::chmod(tool.c_str(), 0755), 0);
  const std::filesystem::path module(NAMEQUILT_ENCODER_MODULE_FILE);
  if (!module.empty() && std::filesystem::exists(module)) {
    const std::string copy = dir / module.filename().string();
    std::filesystem::copy_file(module, copy, std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(::chmod(copy.c_str(), 0755), 0);
  }
  return tool;
}

// The lines of a tool's output, without their line ends.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline Bytes bytes_of(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

inline Bytes concat(const std::vector<Bytes>& rows) {
  Bytes all;
  for (const auto& row : rows) all.insert(all.end(), row.begin(), row.end());
  return all;
}

// Compares two images without printing hundreds of kilobytes on a mismatch.
inline ::testing::AssertionResult same_bytes(const Bytes& actual, const Bytes& expected) {
  if (actual.size() != expected.size()) {
    return ::testing::AssertionFailure()
           << "size " << actual.size() << ", expected " << expected.size();
  }
  for (std::size_t i = 0; i < actual.size(); ++i) {
    if (actual[i] != expected[i]) {
      return ::testing::AssertionFailure()
             << "first difference at offset " << i << " ($" << std::hex << i << "): $"
             << int{actual[i]} << ", expected $" << int{expected[i]};
    }
  }
  return ::testing::AssertionSuccess();
}

// `image` as a run should leave it when the directory's first sector has
// room for every row and holds no files: each row becomes a new DEL entry of
// sector 1, in order. Slot 0 keeps its first two bytes, the sector's link.
inline Bytes with_new_entries(Bytes image, const std::vector<Bytes>& rows) {
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::size_t entry = sector18(1) + 32 * r;
    for (std::size_t i = r == 0 ? 2 : 0; i < 32; ++i) image.at(entry + i) = 0;
    image.at(entry + 2) = 0x80;
    for (std::size_t i = 0; i < 16; ++i) image.at(entry + 5 + i) = rows[r].at(i);
  }
  return image;
}

inline bool exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// Names in `directory` that look like the tool's temporary files.
inline std::vector<std::string> temporary_files_in(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".namequilt-")) names.push_back(name);
  }
  return names;
}

}  // namespace namequilt::e2e
