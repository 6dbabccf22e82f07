// The moments of a save or a read that another process or a signal can hit,
// reached through the library's seams instead of timing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "process.h"
#include "tools/namequilt/run.h"

namespace namequilt {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;
using Bytes = std::vector<std::uint8_t>;

// Resets the seams whichever way a test ends.
struct SeamsReset {
  ~SeamsReset() { file_io_seams() = FileIoSeams{}; }
};

std::vector<std::string> temporary_files_in(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".namequilt-")) names.push_back(name);
  }
  return names;
}

// What the truncating seam does: shrink the source to this many bytes.
std::string g_source_path;
off_t g_shrink_to = 0;
void shrink_source() {
  ASSERT_EQ(::truncate(g_source_path.c_str(), g_shrink_to), 0);
}

// Reads every byte, as the number reader would; the sum goes where the
// compiler cannot drop it.
volatile unsigned g_sum = 0;
void read_every_byte(std::span<const std::uint8_t> bytes) {
  unsigned sum = 0;
  for (const std::uint8_t byte : bytes) sum += byte;
  g_sum = sum;
}

TEST(SourceReading, ASourceCutShortWhileMappedIsMarkedAndReadAgainAsItThenIs) {
  const SeamsReset reset;
  const TempDir dir;
  g_source_path = dir / "source.txt";
  // Several pages, so that whole pages are lost.
  std::string text;
  while (text.size() < 5 * 4096) text += "$20 $20 $20 $20 $20 $20 $20 $20\n";
  for (const off_t size : {off_t{0}, off_t{10}, off_t{4096}, off_t{4097}, off_t{12000}}) {
    SCOPED_TRACE(size);
    write_file(g_source_path, text);
    g_shrink_to = size;
    file_io_seams().after_source_sized = shrink_source;

    FileContent content = map_whole_file(g_source_path, "Couldn't open source file");
    read_every_byte(content.bytes);
    EXPECT_TRUE(content_cut_short(content));
    read_content_again(content, "Couldn't open source file");

    EXPECT_FALSE(content_cut_short(content));
    EXPECT_EQ(Bytes(content.bytes.begin(), content.bytes.end()),
              Bytes(text.begin(), text.begin() + size));
  }
}

TEST(SourceReading, AnUntouchedSourceIsNotCutShort) {
  const TempDir dir;
  const std::string text = "$01 $02\n";
  write_file(dir / "source.txt", text);

  const FileContent content = map_whole_file(dir / "source.txt", "Couldn't open source file");
  read_every_byte(content.bytes);

  EXPECT_FALSE(content_cut_short(content));
  EXPECT_EQ(Bytes(content.bytes.begin(), content.bytes.end()), Bytes(text.begin(), text.end()));
}

TEST(SourceReading, ArtOfASourceCutShortWhileReadIsTheArtOfWhatIsLeft) {
  const SeamsReset reset;
  const TempDir dir;
  g_source_path = dir / "source.txt";
  const std::string row = "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n";
  std::string text;
  while (text.size() < 8 * 4096) text += row;
  write_file(g_source_path, text);
  // Two whole rows are left.
  g_shrink_to = static_cast<off_t>(2 * row.size());
  file_io_seams().after_source_sized = shrink_source;

  const ArtBuffer art = art_from_text_file(g_source_path, CodeMode::Screencodes);

  const ArtBuffer expected =
      art_from_text(Bytes(text.begin(), text.begin() + g_shrink_to), CodeMode::Screencodes);
  EXPECT_EQ(art, expected);
  EXPECT_EQ(art.size(), 32u);
}

// The signal the seam raises while the temporary file exists.
int g_signal = 0;
void raise_signal() {
  ::raise(g_signal);
}

// Replaces `path` with `bytes` while the seam raises g_signal, in a child
// process that the signal is expected to end.
[[noreturn]] void save_under_signal(const std::string& path, const Bytes& bytes) {
  file_io_seams().after_temporary_created = raise_signal;
  replace_file_atomically(path, bytes, "Couldn't write output file");
  std::_Exit(0);
}

TEST(SaveSignalsDeathTest, ASignalWhileTheTemporaryFileExistsRemovesItAndEndsTheRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const Bytes bytes(1000, 0x42);
  const std::string previous_text = "previous contents";
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    for (const bool existing : {false, true}) {
      SCOPED_TRACE(existing ? "over an existing file" : "new file");
      const TempDir dir;
      const std::string path = dir / "out.d64";
      if (existing) write_file(path, previous_text);
      g_signal = signal;

      EXPECT_EXIT(save_under_signal(path, bytes), ::testing::KilledBySignal(signal), "");

      EXPECT_EQ(temporary_files_in(dir.path), std::vector<std::string>{});
      if (existing) {
        EXPECT_EQ(read_file(path), Bytes(previous_text.begin(), previous_text.end()));
      } else {
        EXPECT_FALSE(std::filesystem::exists(path));
      }
    }
  }
}

TEST(SaveSignals, AnIgnoredSignalDoesNotStopTheSave) {
  const SeamsReset reset;
  const TempDir dir;
  const std::string path = dir / "out.d64";
  const Bytes bytes(1000, 0x42);
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ASSERT_EQ(::sigaction(SIGHUP, &ignore, &previous), 0);
  g_signal = SIGHUP;
  file_io_seams().after_temporary_created = raise_signal;

  replace_file_atomically(path, bytes, "Couldn't write output file");

  ::sigaction(SIGHUP, &previous, nullptr);
  EXPECT_EQ(read_file(path), bytes);
  EXPECT_EQ(temporary_files_in(dir.path), std::vector<std::string>{});
}

}  // namespace
}  // namespace namequilt
