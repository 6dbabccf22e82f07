// Files as the tool meets them: sources and disks that cannot be read, image
// sizes, pipes, and how the output is saved (in place, atomically, with its
// permission bits and links kept, and never half written).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "disk_builder.h"
#include "e2e_support.h"
#include "process.h"

namespace namequilt::e2e {
namespace {

using testing::format_blank_image;
using testing::numbered_rows;
using testing::ProcessOptions;
using testing::ProcessResult;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// A blank image whose every byte off track 18, error bytes included, carries
// a pattern, so that a byte the tool loses or moves shows up.
Bytes patterned_image(int tracks = 35, bool error_bytes = false) {
  Bytes image = format_blank_image(tracks, error_bytes).bytes;
  for (std::size_t i = 0; i < image.size(); ++i) {
    if (i < kTrack18 || i >= sector18(19)) image[i] = static_cast<std::uint8_t>(i * 131 + 7);
  }
  return image;
}

const Bytes kRow = bytes_of("FILES TEST ROW 1");

mode_t permission_bits(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) throw std::runtime_error("cannot stat " + path);
  return info.st_mode & 07777;
}

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(dir / "art.bin", kRow);
    write_file(dir / "disk.d64", disk);
  }

  // Raw PETSCII art, so that the row lands in the image unchanged.
  ProcessResult run_art(const std::string& disk_path, const std::string& output_path,
                        const ProcessOptions& options = {}) {
    return run_tool_in(dir.path, {"-b", "-p", "art.bin", disk_path, output_path}, options);
  }

  static void expect_success(const ProcessResult& result) {
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
  }

  TempDir dir;
  const Bytes disk = patterned_image();
  const Bytes expected = with_new_entries(disk, {kRow});
};

TEST_F(FilesTest, InputThatCannotBeOpenedIsReportedWithTheSystemsReason) {
  std::filesystem::create_directory(dir / "folder");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"missing.bin", "disk.d64", "out.d64"},
       "Couldn't open source file: No such file or directory\n"},
      {{"folder", "disk.d64", "out.d64"}, "Couldn't open source file: Is a directory\n"},
      {{"-b", "-p", "art.bin", "missing.d64", "out.d64"},
       "Couldn't open disk file: No such file or directory\n"},
      {{"-b", "-p", "art.bin", "folder", "out.d64"}, "Couldn't open disk file: Is a directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    const ProcessResult result = run_tool_in(dir.path, c.args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
    EXPECT_FALSE(exists(dir / "out.d64"));
  }
}

TEST_F(FilesTest, AllFourImageSizesAreCarriedThroughByteForByte) {
  struct Case {
    int tracks;
    bool error_bytes;
    std::size_t size;
  };
  for (const Case c : {Case{35, false, 174848}, Case{35, true, 175531}, Case{40, false, 196608},
                       Case{40, true, 197376}}) {
    SCOPED_TRACE(c.size);
    const Bytes image = patterned_image(c.tracks, c.error_bytes);
    ASSERT_EQ(image.size(), c.size);
    write_file(dir / "sized.d64", image);

    expect_success(run_art("sized.d64", "out.d64"));
    EXPECT_TRUE(same_bytes(read_file(dir / "out.d64"), with_new_entries(image, {kRow})));
  }
}

TEST_F(FilesTest, ImagesOfAnyOtherSizeAreRefused) {
  // One byte past the largest size matters: the disk is read only that far.
  for (const std::size_t size : {std::size_t{0}, std::size_t{174847}, std::size_t{174849},
                                 std::size_t{197377}, std::size_t{1} << 20}) {
    SCOPED_TRACE(size);
    Bytes image = patterned_image(40, true);
    image.resize(size, 0x5A);
    write_file(dir / "odd.d64", image);

    const ProcessResult result = run_art("odd.d64", "out.d64");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "Disk file is not a valid D64\n");
    EXPECT_EQ(result.err, "");
    EXPECT_FALSE(exists(dir / "out.d64"));
  }
}

TEST_F(FilesTest, EmptyArtCopiesTheImage) {
  const Bytes image = patterned_image(40, true);
  write_file(dir / "full.d64", image);
  write_file(dir / "empty.bin", Bytes{});
  write_file(dir / "blanks.txt", " , ,\n\n ,");
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"-b", "empty.bin", "full.d64", "out.d64"}, {"blanks.txt", "full.d64", "out.d64"}}) {
    SCOPED_TRACE(args[args.size() - 3]);
    expect_success(run_tool_in(dir.path, args));
    EXPECT_TRUE(same_bytes(read_file(dir / "out.d64"), image));
  }
}

TEST_F(FilesTest, OutputNamingTheInputUpdatesItInPlace) {
  expect_success(run_art("disk.d64", "disk.d64"));

  EXPECT_TRUE(same_bytes(read_file(dir / "disk.d64"), expected));
  EXPECT_EQ(temporary_files_in(dir.path), std::vector<std::string>{});
}

// Paths are UTF-8 on every platform; on Windows they reach the wide file
// functions intact only if the arguments arrive as UTF-8.
TEST_F(FilesTest, PathsInAnyScriptWork) {
  std::filesystem::create_directory(dir / "\u00e4rt \u2713");
  write_file(dir / "\u00e4rt \u2713/r\u00e4d.bin", kRow);
  write_file(dir / "d\u00edsk \u30c7\u30a3\u30b9\u30af.d64", disk);

  expect_success(run_tool_in(
      dir.path, {"-b", "-p", "\u00e4rt \u2713/r\u00e4d.bin",
                 "d\u00edsk \u30c7\u30a3\u30b9\u30af.d64", "\u00e4rt \u2713/\u00fcber.d64"}));
  EXPECT_TRUE(same_bytes(read_file(dir / "\u00e4rt \u2713/\u00fcber.d64"), expected));
  // The output names the input: replaced in place, under its own name.
  expect_success(run_tool_in(dir.path, {"-b", "-p", "\u00e4rt \u2713/r\u00e4d.bin",
                                        "d\u00edsk \u30c7\u30a3\u30b9\u30af.d64",
                                        "d\u00edsk \u30c7\u30a3\u30b9\u30af.d64"}));
  EXPECT_TRUE(same_bytes(read_file(dir / "d\u00edsk \u30c7\u30a3\u30b9\u30af.d64"), expected));
  EXPECT_EQ(temporary_files_in(dir.path), std::vector<std::string>{});
}

TEST_F(FilesTest, OutputThatCannotBeCreatedIsReported) {
  std::filesystem::create_directory(dir / "folder");
  struct Case {
    std::string output;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"nowhere/out.d64", "Couldn't write output file: No such file or directory\n"},
      {"folder", "Couldn't write output file: Is a directory\n"},
      {"folder/", "Couldn't write output file: Is a directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    const ProcessResult result = run_art("disk.d64", c.output);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
    EXPECT_FALSE(exists(dir / "nowhere"));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "folder"));
    EXPECT_EQ(temporary_files_in(dir.path), std::vector<std::string>{});
  }
}

TEST_F(FilesTest, OutputThatCannotBeWrittenInFullLeavesEverythingAsItWas) {
  // The limit lets the tool start and report, but not write a whole image.
  ProcessOptions options;
  options.file_size_limit = 100000;
  struct Case {
    std::string output;
    bool existed;
  };
  for (const Case& c : {Case{"disk.d64", true}, Case{"new.d64", false}}) {
    SCOPED_TRACE(c.output);
    const ProcessResult result = run_art("disk.d64", c.output, options);

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Couldn't write output file: File too large\n");
    EXPECT_TRUE(same_bytes(read_file(dir / "disk.d64"), disk));
    EXPECT_EQ(exists(dir / c.output), c.existed);
    EXPECT_EQ(temporary_files_in(dir.path), std::vector<std::string>{});
  }
}

// Sets the process's umask for one scope; the tool inherits it.
struct ScopedUmask {
  mode_t previous;
  explicit ScopedUmask(mode_t mask) : previous(::umask(mask)) {}
  ~ScopedUmask() { ::umask(previous); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;
};

TEST_F(FilesTest, ExistingOutputKeepsItsPermissionBits) {
  // A umask that would give a new file other bits than these.
  const ScopedUmask umask(077);
  for (const mode_t mode : {mode_t{0640}, mode_t{0604}}) {
    SCOPED_TRACE(mode);
    write_file(dir / "out.d64", "previous contents");
    ASSERT_EQ(::chmod((dir / "out.d64").c_str(), mode), 0);

    expect_success(run_art("disk.d64", "out.d64"));

    EXPECT_EQ(permission_bits(dir / "out.d64"), mode);
    EXPECT_TRUE(same_bytes(read_file(dir / "out.d64"), expected));
  }
}

TEST_F(FilesTest, NewOutputTakesItsPermissionBitsFromTheUmask) {
  for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
    SCOPED_TRACE(mask);
    std::filesystem::remove(dir / "new.d64");
    {
      const ScopedUmask umask(mask);
      expect_success(run_art("disk.d64", "new.d64"));
    }
    EXPECT_EQ(permission_bits(dir / "new.d64"), 0666 & ~mask);
    EXPECT_TRUE(same_bytes(read_file(dir / "new.d64"), expected));
  }
}

TEST_F(FilesTest, ReadOnlyOutputIsRefusedAndKept) {
  ProcessOptions options;
  const std::string tool = tool_run_unprivileged(dir, options);
  write_file(dir / "out.d64", "previous contents");
  ASSERT_EQ(::chmod((dir / "out.d64").c_str(), 0444), 0);
  options.working_directory = dir.path;

  const ProcessResult result =
      testing::run_process(tool, {"-b", "-p", "art.bin", "disk.d64", "out.d64"}, options);

  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Couldn't write output file: Permission denied\n");
  EXPECT_EQ(read_file(dir / "out.d64"), bytes_of("previous contents"));
  EXPECT_EQ(permission_bits(dir / "out.d64"), 0444u);
  EXPECT_EQ(temporary_files_in(dir.path), std::vector<std::string>{});
}

TEST_F(FilesTest, SymbolicLinkOutputUpdatesItsTargetAndStaysALink) {
  // A relative link into another directory: the file must be replaced where
  // it really is, not beside the link.
  std::filesystem::create_directory(dir / "images");
  write_file(dir / "images/real.d64", "previous contents");
  ASSERT_EQ(::chmod((dir / "images/real.d64").c_str(), 0640), 0);
  std::filesystem::create_symlink("images/real.d64", dir / "link.d64");

  expect_success(run_art("disk.d64", "link.d64"));

  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.d64"));
  EXPECT_EQ(std::filesystem::read_symlink(dir / "link.d64"), "images/real.d64");
  EXPECT_TRUE(same_bytes(read_file(dir / "images/real.d64"), expected));
  EXPECT_EQ(permission_bits(dir / "images/real.d64"), 0640);
  EXPECT_EQ(temporary_files_in(dir.path), std::vector<std::string>{});
  EXPECT_EQ(temporary_files_in(dir / "images"), std::vector<std::string>{});
}

// namequilt's usage text on a full device: the run fails as it does after
// the usage, and says why the text is not there.
TEST_F(FilesTest, AMessageThatCannotBeWrittenIsExplainedOnStandardError) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  for (const std::string option : {"--help", "-?", "-x"}) {
    SCOPED_TRACE(option);
    const ProcessResult run =
        testing::run_process("/bin/sh", {"-c", "\"$0\" \"$1\" >/dev/full", NAMEQUILT_EXE, option});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Couldn't write standard output: No space left on device\n");
  }
}

// Writes all of `bytes` to `fd` and closes it, as the other end of a shell
// pipeline would. A reader that goes away early must not kill the test with
// SIGPIPE: blocked on this thread, the signal stays pending and the write
// fails instead.
void feed_and_close(int fd, const Bytes& bytes) {
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

// A named FIFO fed from a thread.
class FifoFeeder {
 public:
  FifoFeeder(std::string path, Bytes bytes) : path_(std::move(path)), bytes_(std::move(bytes)) {
    if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    writer_ = std::thread([this] {
      const int fd = ::open(path_.c_str(), O_WRONLY);  // waits for a reader
      if (fd >= 0) feed_and_close(fd, bytes_);
      done_ = true;
    });
  }
  ~FifoFeeder() { finish(); }
  FifoFeeder(const FifoFeeder&) = delete;
  FifoFeeder& operator=(const FifoFeeder&) = delete;

  // Waits for the writer. If the tool never opened the FIFO, or stopped
  // reading early, the writer would wait for a reader for ever, so one is
  // opened here that takes whatever is left.
  void finish() {
    if (!writer_.joinable()) return;
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    char sink[4096];
    while (!done_) {
      if (fd >= 0 && ::read(fd, sink, sizeof sink) > 0) continue;
      std::this_thread::yield();
    }
    writer_.join();
    if (fd >= 0) ::close(fd);
  }

 private:
  std::string path_;
  Bytes bytes_;
  std::atomic<bool> done_{false};
  std::thread writer_;
};

// An anonymous pipe fed from a thread, for standard input. Reopening a named
// FIFO through /dev/stdin waits for a writer that may be gone already; a pipe
// has no such wait, and is what a shell pipeline gives.
class PipeFeeder {
 public:
  explicit PipeFeeder(Bytes bytes) : bytes_(std::move(bytes)) {
    // Close-on-exec: the tool must hold only the read end it opens itself,
    // or the write end would keep it from ever seeing the end of the data.
    const testing::Pipe pipe = testing::close_on_exec_pipe();
    read_end_ = pipe.read_end;
    writer_ =
        std::thread([this, write_end = pipe.write_end] { feed_and_close(write_end, bytes_); });
  }
  ~PipeFeeder() { finish(); }
  PipeFeeder(const PipeFeeder&) = delete;
  PipeFeeder& operator=(const PipeFeeder&) = delete;

  // A path that the child opens between fork and exec, while it still holds
  // the test's descriptors.
  std::string path() const { return "/dev/fd/" + std::to_string(read_end_); }

  // Closing the last read end makes a writer that is still waiting fail.
  void finish() {
    if (read_end_ < 0) return;
    ::close(read_end_);
    read_end_ = -1;
    writer_.join();
  }

 private:
  Bytes bytes_;
  int read_end_ = -1;
  std::thread writer_;
};

// 16 screen codes as text; they become the PETSCII codes of kRow.
const std::string kRowAsScreencodeText =
    "6 9 12 5 19 32 20 5 19 20 32 18 15 23 32 49\n";  // "FILES TEST ROW 1"

TEST_F(FilesTest, SourceAndDiskCanBeFifos) {
  // The image is larger than a pipe holds, so it arrives in several reads.
  FifoFeeder source(dir / "art.fifo", bytes_of(kRowAsScreencodeText));
  FifoFeeder image(dir / "disk.fifo", disk);

  const ProcessResult result = run_tool_in(dir.path, {"art.fifo", "disk.fifo", "out.d64"});
  source.finish();
  image.finish();

  expect_success(result);
  EXPECT_TRUE(same_bytes(read_file(dir / "out.d64"), expected));
}

// A named FIFO whose data a thread collects. The thread opens it without
// waiting for a writer and stops when asked, so a tool that never writes to
// it (or replaces it by a file) cannot make the test hang.
class FifoCollector {
 public:
  explicit FifoCollector(std::string path) : path_(std::move(path)) {
    if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    fd_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd_ < 0) throw std::runtime_error("cannot open FIFO");
    reader_ = std::thread([this] { collect(); });
  }
  ~FifoCollector() {
    finish();
    ::close(fd_);
  }
  FifoCollector(const FifoCollector&) = delete;
  FifoCollector& operator=(const FifoCollector&) = delete;

  // Everything received once the writer closed, or up to the moment the tool
  // ended if it never closed a writer.
  Bytes finish() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    return received_;
  }

 private:
  void collect() {
    char buffer[4096];
    while (true) {
      pollfd ready{fd_, POLLIN, 0};
      // A FIFO reports a hang-up only after a writer came and went.
      if (::poll(&ready, 1, 50) <= 0) {
        if (stop_) return;
        continue;
      }
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n > 0) {
        received_.insert(received_.end(), buffer, buffer + n);
      } else if (n == 0 || errno != EAGAIN) {
        return;
      }
    }
  }

  std::string path_;
  int fd_ = -1;
  std::atomic<bool> stop_{false};
  Bytes received_;
  std::thread reader_;
};

TEST_F(FilesTest, OutputThatIsAFifoIsWrittenInPlace) {
  // A FIFO (or a device) cannot be replaced by a file; it is written to.
  FifoCollector output(dir / "out.fifo");

  const ProcessResult result = run_art("disk.d64", "out.fifo");
  const Bytes received = output.finish();

  expect_success(result);
  EXPECT_TRUE(same_bytes(received, expected));
  struct stat info {};
  ASSERT_EQ(::lstat((dir / "out.fifo").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_EQ(temporary_files_in(dir.path), std::vector<std::string>{});
}

TEST_F(FilesTest, SourceOrDiskCanComeThroughAPipeOnStandardInput) {
  struct Case {
    std::vector<std::string> args;
    Bytes input;
  };
  const std::vector<Case> cases = {
      {{"/dev/stdin", "disk.d64", "out.d64"}, bytes_of(kRowAsScreencodeText)},
      {{"-b", "-p", "art.bin", "/dev/stdin", "out.d64"}, disk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[c.args.size() - 3]);
    std::filesystem::remove(dir / "out.d64");
    PipeFeeder feeder(c.input);
    ProcessOptions options;
    options.stdin_path = feeder.path();

    const ProcessResult result = run_tool_in(dir.path, c.args, options);
    feeder.finish();

    expect_success(result);
    EXPECT_TRUE(same_bytes(read_file(dir / "out.d64"), expected));
  }
}

TEST_F(FilesTest, TextSourcesWithCarriageReturnLineEnds) {
  struct Case {
    const char* what;
    std::string text;
    std::string out;  // empty for a run that succeeds
  };
  const std::vector<Case> cases = {
      {"CRLF line ends", "6 9 12 5 19 32 20 5\r\n19 20 32 18 15 23 32 49\r\n", ""},
      {"empty CRLF lines between", "6 9 12 5 19 32 20 5\r\n\r\n\r\n19 20 32 18 15 23 32 49", ""},
      // A carriage return anywhere else belongs to its token, which is dropped.
      {"a stray carriage return", "6 9 12 5 19 32 20 5\r 19 20 32 18 15 23 32 49\r\n",
       "Art length must be a multiple of 16\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir / "out.d64");
    write_file(dir / "art.txt", c.text);

    const ProcessResult result = run_tool_in(dir.path, {"art.txt", "disk.d64", "out.d64"});

    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
    if (c.out.empty()) {
      EXPECT_EQ(result.status, 0);
      EXPECT_TRUE(same_bytes(read_file(dir / "out.d64"), expected));
    } else {
      EXPECT_EQ(result.status, 1);
      EXPECT_FALSE(exists(dir / "out.d64"));
    }
  }
}

TEST_F(FilesTest, NineRowsOnAFreshImageGrowTheDirectoryByOneSector) {
  // Sector 4 is free but holds leftovers, which the new directory sector
  // must not keep.
  Bytes image = patterned_image();
  for (std::size_t i = sector18(4); i < sector18(5); ++i) image[i] = 0xEE;
  write_file(dir / "fresh.d64", image);
  const Bytes art = numbered_rows(9);
  write_file(dir / "nine.bin", art);

  expect_success(run_tool_in(dir.path, {"-b", "-p", "nine.bin", "fresh.d64", "out.d64"}));

  Bytes want = image;
  for (std::size_t r = 0; r < 9; ++r) {
    const std::size_t entry = r < 8 ? sector18(1) + 32 * r : sector18(4);
    if (r == 8) std::fill(want.begin() + sector18(4), want.begin() + sector18(5), 0);
    want[entry + 2] = 0x80;
    std::copy_n(art.begin() + static_cast<std::ptrdiff_t>(16 * r), 16, want.begin() + entry + 5);
  }
  want[sector18(1)] = 18;  // sector 1 now links to sector 4
  want[sector18(1) + 1] = 4;
  want[kTrack18Bitmap] &= static_cast<std::uint8_t>(~0x10);  // sector 4 in use
  want[kTrack18FreeCount] -= 1;
  EXPECT_TRUE(same_bytes(read_file(dir / "out.d64"), want));
}

TEST_F(FilesTest, FailedRunCreatesNoOutputAndLeavesTheImageUntouched) {
  struct Case {
    const char* what;
    Bytes art;
    Bytes image;
    std::string out;
  };
  DiskImage bad_link{disk};
  for (int slot = 0; slot < 8; ++slot) {
    testing::place_file(bad_link, 1, slot, {.first_sector = static_cast<std::uint8_t>(slot)});
  }
  testing::set_link(bad_link, 1, 19, 0);
  DiskImage track_full{disk};
  for (int sector = 0; sector < 19; ++sector) testing::mark_used(track_full, sector);

  const std::vector<Case> cases = {
      {"art of 17 bytes", Bytes(17, 0x41), disk, "Art length must be a multiple of 16\n"},
      {"link off track 18", numbered_rows(9), bad_link.bytes,
       "Directory contains invalid T/S link to 19/0\n"},
      {"no sector left on track 18", numbered_rows(9), track_full.bytes,
       "Not enough free sectors on track 18\n"},
  };
  for (const auto& c : cases) {
    for (const std::string output : {"new.d64", "disk.d64"}) {
      SCOPED_TRACE(std::string(c.what) + ", output " + output);
      write_file(dir / "art.bin", c.art);
      write_file(dir / "disk.d64", c.image);

      const ProcessResult result = run_art("disk.d64", output);

      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.out, c.out);
      EXPECT_EQ(result.err, "");
      EXPECT_FALSE(exists(dir / "new.d64"));
      EXPECT_TRUE(same_bytes(read_file(dir / "disk.d64"), c.image));
      EXPECT_EQ(temporary_files_in(dir.path), std::vector<std::string>{});
    }
  }
}

TEST_F(FilesTest, RunningOutOfMemoryIsReported) {
#ifdef NAMEQUILT_TEST_ASAN
  GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
  // A sparse file costs nothing to make, yet reading it needs more memory
  // than the limit allows.
  std::filesystem::resize_file(dir / "art.bin", std::uintmax_t{100} << 20);
  ProcessOptions options;
  options.address_space_limit = std::uintmax_t{64} << 20;

  for (const auto& args : std::vector<std::vector<std::string>>{
           {"-b", "-p", "art.bin", "disk.d64", "out.d64"}, {"art.bin", "disk.d64", "out.d64"}}) {
    SCOPED_TRACE(args.front());
    const ProcessResult result = run_tool_in(dir.path, args, options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "Out of memory\n");
    EXPECT_EQ(result.err, "");
    EXPECT_FALSE(exists(dir / "out.d64"));
  }
}

}  // namespace
}  // namespace namequilt::e2e
