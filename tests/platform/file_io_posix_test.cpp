// The moments of a save or a read that another process or a signal can hit,
// reached through the library's seams instead of timing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "base/messages.h"
#include "platform/file_io.h"
#include "process.h"
#include "tools/compose/compose_run.h"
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

// namequilt-compose's art file cut short after it was opened: the run takes
// what the file then holds, never zeros for the part that went.
TEST(SourceReading, ComposeReadsAnArtFileCutShortAsWhatIsLeft) {
  const SeamsReset reset;
  const TempDir dir;
  g_source_path = dir / "art.bin";
  write_file(g_source_path, Bytes(2304, 0x01));
  g_shrink_to = 1152;
  file_io_seams().after_source_sized = shrink_source;
  const std::string cut = dir / "cut.d64";
  const std::vector<std::string_view> cut_run = {"--format=binary", "--blank", g_source_path, cut};

  EXPECT_EQ(run_namequilt_compose(cut_run), 0);

  file_io_seams() = FileIoSeams{};
  const std::string whole = dir / "whole.d64";
  const std::string left = dir / "left.bin";
  write_file(left, Bytes(1152, 0x01));
  const std::vector<std::string_view> left_run = {"--format=binary", "--blank", left, whole};
  EXPECT_EQ(run_namequilt_compose(left_run), 0);
  EXPECT_EQ(read_file(cut), read_file(whole));
}

// The signal the seam raises while the temporary file exists.
int g_signal = 0;
void raise_signal() {
  ::raise(g_signal);
}

// Replaces `path` with `bytes` while the seam raises g_signal, in a child
// process that the signal is expected to end.
[[noreturn]] void save_under_signal(const std::string& path, const Bytes& bytes) {
  // As in a fresh process: the test's runner may have blocked some (SIGPROF).
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, g_signal);
  ::sigprocmask(SIG_UNBLOCK, &one, nullptr);
  ::signal(g_signal, SIG_DFL);
  file_io_seams().after_temporary_created = raise_signal;
  replace_file_atomically(path, bytes, "Couldn't write output file");
  std::_Exit(0);
}

TEST(SaveSignalsDeathTest, ASignalWhileTheTemporaryFileExistsRemovesItAndEndsTheRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const Bytes bytes(1000, 0x42);
  const std::string previous_text = "previous contents";
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU,
                           SIGVTALRM, SIGPROF, SIGRTMIN, SIGRTMAX}) {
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

// What the swapping seam does: put a hard link to g_victim_path where the
// output FIFO was, between the walk's look at the name and its opening.
std::string g_output_path;
std::string g_victim_path;
void swap_fifo_for_hard_link() {
  ASSERT_EQ(::unlink(g_output_path.c_str()), 0);
  ASSERT_EQ(::link(g_victim_path.c_str(), g_output_path.c_str()), 0);
}

TEST(SaveInPlace, AFifoSwappedForAHardLinkBeforeItIsOpenedIsRefusedAndTheFileKept) {
  const SeamsReset reset;
  const TempDir dir;
  g_output_path = dir / "out.d64";
  g_victim_path = dir / "victim";
  const std::string victim_text = "the user's own file";
  write_file(g_victim_path, victim_text);
  ASSERT_EQ(::mkfifo(g_output_path.c_str(), 0600), 0);
  // A reader, so that opening the FIFO for writing would not wait.
  const int reader = ::open(g_output_path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  file_io_seams().before_in_place_open = swap_fifo_for_hard_link;

  try {
    replace_file_atomically(g_output_path, Bytes(1000, 0x42), "Couldn't write output file");
    ADD_FAILURE() << "the save wrote into the swapped-in file";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.text, "Couldn't write output file: Permission denied\n");
  }

  ::close(reader);
  EXPECT_EQ(read_file(g_victim_path), Bytes(victim_text.begin(), victim_text.end()));
}

TEST(SaveInPlace, AFifoWithItsReaderGetsTheBytes) {
  const TempDir dir;
  const std::string path = dir / "out.fifo";
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const Bytes bytes(1000, 0x42);

  replace_file_atomically(path, bytes, "Couldn't write output file");

  Bytes got(2000);
  const ssize_t n = ::read(reader, got.data(), got.size());
  ::close(reader);
  ASSERT_EQ(n, 1000);
  got.resize(1000);
  EXPECT_EQ(got, bytes);
}

}  // namespace
}  // namespace namequilt
