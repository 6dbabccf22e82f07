// Saves that other users, shells and the tool's own inputs could turn against
// the user: links planted in shared directories, descriptors named as files,
// other owners' files, and outputs that are the run's own inputs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "disk_builder.h"
#include "e2e_support.h"
#include "process.h"

namespace namequilt::e2e {
namespace {

using testing::format_blank_image;
using testing::ProcessOptions;
using testing::ProcessResult;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

constexpr unsigned kRunner = 65534;      // the unprivileged user who runs the tool
constexpr unsigned kOtherUser = 4242;    // someone else
constexpr unsigned kSharedGroup = 4343;  // a group the runner belongs to
constexpr unsigned kOtherGroup = 4444;   // a group the runner does not belong to

const Bytes kRow = bytes_of("SAFE WRITES ROW1");
const std::string kRefused = "Couldn't write output file: Permission denied\n";

struct FileOwner {
  unsigned user;
  unsigned group;
  mode_t mode;
};

FileOwner owner_of(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) throw std::runtime_error("cannot stat " + path);
  return FileOwner{info.st_uid, info.st_gid, info.st_mode & 07777};
}

class SafeWritesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(dir / "art.bin", kRow);
    write_file(dir / "disk.d64", disk);
  }

  ProcessResult run_art(const std::string& output, ProcessOptions options = {}) {
    return run_tool_in(dir.path, {"-b", "-p", "art.bin", "disk.d64", output}, options);
  }

  // Runs the tool as kRunner, from a copy that user can reach; needs root.
  ProcessResult run_art_as_runner(const std::string& output, std::vector<unsigned> groups = {}) {
    ProcessOptions options;
    // The copy of the tool is made once, at the first call.
    if (runner_tool.empty()) runner_tool = tool_run_unprivileged(dir, options);
    if (::geteuid() == 0) options.user_id = kRunner;
    const std::string tool = runner_tool;
    options.working_directory = dir.path;
    options.supplementary_groups = std::move(groups);
    return testing::run_process(tool, {"-b", "-p", "art.bin", "disk.d64", output}, options);
  }

  // Runs a bash command line in the test directory; $TOOL is the tool.
  ProcessResult run_shell(const std::string& command) {
    ProcessOptions options;
    options.working_directory = dir.path;
    return testing::run_process("/bin/bash", {"-c", "TOOL='" + kTool + "'; " + command}, options);
  }

  TempDir dir;
  std::string runner_tool;
  const Bytes disk = format_blank_image().bytes;
  const Bytes expected = with_new_entries(disk, {kRow});
};

#define REQUIRE_ROOT() \
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as other users"

// A sticky, world-writable directory owned by root, as /tmp is, holding links
// that various users planted; the links lead into a directory of the runner's.
TEST_F(SafeWritesTest, LinksInASharedDirectoryAreFollowedOnlyWhenTheRunnerOrItsOwnerOwnsThem) {
  REQUIRE_ROOT();
  const std::string shared = dir / "tmp";
  const std::string victim = dir / "victim";
  std::filesystem::create_directory(shared);
  std::filesystem::create_directory(victim);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  ASSERT_EQ(::chown(victim.c_str(), kRunner, kRunner), 0);
  const Bytes previous = bytes_of("the runner's own file");

  const struct {
    const char* what;
    std::string link;    // in the shared directory
    std::string target;  // what the link holds
    std::string output;  // the path given to the tool, from the test directory
    std::string file;    // the file the link leads to, from the test directory
    unsigned link_owner;
    bool file_exists;
    bool followed;
  } cases[] = {
      {"another user's link to an existing file", "a.d64", "../victim/a.d64", "tmp/a.d64",
       "victim/a.d64", kOtherUser, true, false},
      {"another user's dangling link", "b.d64", "../victim/b.d64", "tmp/b.d64", "victim/b.d64",
       kOtherUser, false, false},
      {"another user's link to a directory, on the way", "sub", "../victim", "tmp/sub/c.d64",
       "victim/c.d64", kOtherUser, true, false},
      {"another user's absolute link", "d.d64", victim + "/d.d64", "tmp/d.d64", "victim/d.d64",
       kOtherUser, true, false},
      {"the runner's own link", "e.d64", "../victim/e.d64", "tmp/e.d64", "victim/e.d64", kRunner,
       true, true},
      {"the directory owner's link", "f.d64", "../victim/f.d64", "tmp/f.d64", "victim/f.d64", 0,
       true, true},
      {"the runner's own dangling link", "g.d64", "../victim/g.d64", "tmp/g.d64", "victim/g.d64",
       kRunner, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string link = shared + "/" + c.link;
    const std::string file = dir / c.file;
    std::filesystem::create_symlink(c.target, link);
    ASSERT_EQ(::lchown(link.c_str(), c.link_owner, c.link_owner), 0);
    if (c.file_exists) {
      write_file(file, previous);
      ASSERT_EQ(::chown(file.c_str(), kRunner, kRunner), 0);
    }

    const ProcessResult result = run_art_as_runner(c.output);

    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link), c.target);
    EXPECT_EQ(result.out, "");
    if (c.followed) {
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.err, "");
      EXPECT_TRUE(same_bytes(read_file(file), expected));
    } else {
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err, kRefused);
      if (c.file_exists) {
        EXPECT_EQ(read_file(file), previous);
      } else {
        EXPECT_FALSE(exists(file));
      }
    }
    EXPECT_EQ(temporary_files_in(shared), std::vector<std::string>{});
    EXPECT_EQ(temporary_files_in(victim), std::vector<std::string>{});
  }
}

// Files and FIFOs that other users planted at the output's name in a sticky,
// world-writable directory are refused as their links are; the runner's own
// are written.
TEST_F(SafeWritesTest,
       FilesAndFifosInASharedDirectoryAreWrittenOnlyWhenTheRunnerOrItsOwnerOwnsThem) {
  REQUIRE_ROOT();
  const std::string shared = dir / "tmp";
  std::filesystem::create_directory(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  const Bytes previous = bytes_of("planted");
  const struct {
    const char* what;
    const char* name;
    bool fifo;
    unsigned owner;
    mode_t mode;
    bool written;
  } cases[] = {
      {"another user's set-user-ID file", "a.d64", false, kOtherUser, 04777, false},
      {"another user's file", "b.d64", false, kOtherUser, 0666, false},
      {"another user's FIFO", "c.d64", true, kOtherUser, 0666, false},
      {"the runner's own file", "d.d64", false, kRunner, 0644, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = shared + "/" + c.name;
    if (c.fifo) {
      ASSERT_EQ(::mkfifo(path.c_str(), c.mode), 0);
    } else {
      write_file(path, previous);
    }
    ASSERT_EQ(::chown(path.c_str(), c.owner, c.owner), 0);
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);

    const ProcessResult result = run_art_as_runner(std::string("tmp/") + c.name);

    EXPECT_EQ(result.out, "");
    if (c.written) {
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.err, "");
      EXPECT_TRUE(same_bytes(read_file(path), expected));
    } else {
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err, kRefused);
      const FileOwner after = owner_of(path);
      EXPECT_EQ(after.user, c.owner);
      EXPECT_EQ(after.mode, c.mode) << std::oct << after.mode;
      if (!c.fifo) {
        EXPECT_EQ(read_file(path), previous);
      }
    }
    EXPECT_EQ(temporary_files_in(shared), std::vector<std::string>{});
  }
}

TEST_F(SafeWritesTest, DescriptorNamesAreWrittenThroughTheDescriptorAtItsOffset) {
  const std::string earlier = "earlier lines\n";
  const struct {
    const char* command;
    Bytes log;
  } cases[] = {
      {"\"$TOOL\" -b -p art.bin disk.d64 /dev/stdout >>log", concat({bytes_of(earlier), expected})},
      {"\"$TOOL\" -b -p art.bin disk.d64 /dev/stderr 2>>log",
       concat({bytes_of(earlier), expected})},
      {"\"$TOOL\" -b -p art.bin disk.d64 /dev/fd/3 3>>log", concat({bytes_of(earlier), expected})},
      {"\"$TOOL\" -b -p art.bin disk.d64 /proc/self/fd/3 3>>log",
       concat({bytes_of(earlier), expected})},
      {"ln -s /dev/stdout out.d64; \"$TOOL\" -b -p art.bin disk.d64 out.d64 >>log",
       concat({bytes_of(earlier), expected})},
      // The thread's own view of the same descriptors, by its short name and
      // by the tool's own process and thread number (exec keeps the shell's).
      {"\"$TOOL\" -b -p art.bin disk.d64 /proc/thread-self/fd/3 3>>log",
       concat({bytes_of(earlier), expected})},
      {"sh -c 'exec \"$0\" -b -p art.bin disk.d64 /proc/$$/task/$$/fd/3' \"$TOOL\" 3>>log",
       concat({bytes_of(earlier), expected})},
      // Not in append mode: at the offset the shell's earlier writes left.
      {"{ echo head; \"$TOOL\" -b -p art.bin disk.d64 /dev/stdout; echo tail; } >log",
       concat({bytes_of("head\n"), expected, bytes_of("tail\n")})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    write_file(dir / "log", earlier);
    std::filesystem::remove(dir / "out.d64");

    const ProcessResult result = run_shell(c.command);

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(same_bytes(read_file(dir / "log"), c.log));
    EXPECT_EQ(temporary_files_in(dir.path), std::vector<std::string>{});
  }
}

// A descriptor name is written into the open file itself, so one that is
// the disk image (or an art file) is refused before a byte is written,
// whichever of the names the save writes through leads to it; the disk named
// as such is still replaced whole.
TEST_F(SafeWritesTest, ADescriptorNameThatIsAnInputIsRefusedBeforeAnythingIsWritten) {
  write_file(dir / "art.txt", "HELLO\n");
  const std::string namequilt = "\"$TOOL\" -b -p art.bin disk.d64 ";
  const std::string compose = "\"$COMPOSE\" art.txt disk.d64 ";
  const std::string disk_refused = "Couldn't write output file: Output is the disk file\n";
  const struct {
    std::string command;
    std::string file;  // the input the output leads to
    std::string err;
  } cases[] = {
      {namequilt + "/dev/stdout >> disk.d64", "disk.d64", disk_refused},
      {namequilt + "/dev/stdout 1<> disk.d64", "disk.d64", disk_refused},
      {namequilt + "/proc/self/fd/1 1<> disk.d64", "disk.d64", disk_refused},
      {namequilt + "/dev/fd/3 3>> disk.d64", "disk.d64", disk_refused},
      {namequilt + "/proc/self/fd/3 3<> disk.d64", "disk.d64", disk_refused},
      {namequilt + "/proc/thread-self/fd/3 3>> disk.d64", "disk.d64", disk_refused},
      {"ln disk.d64 hard.d64; \"$TOOL\" -b -p art.bin hard.d64 /dev/stdout >> disk.d64", "disk.d64",
       disk_refused},
      {"ln -s /dev/stdout out.d64; " + namequilt + "out.d64 >> disk.d64", "disk.d64", disk_refused},
      {namequilt + "/dev/stdout >> art.bin", "art.bin",
       "Couldn't write output file: Output is the source file\n"},
      {compose + "/dev/stdout >> disk.d64", "disk.d64",
       "namequilt-compose: /dev/stdout: " + disk_refused},
      {compose + "/proc/self/fd/3 3<> disk.d64", "disk.d64",
       "namequilt-compose: /proc/self/fd/3: " + disk_refused},
      {"\"$COMPOSE\" art.txt - /dev/fd/3 < disk.d64 3>> disk.d64", "disk.d64",
       "namequilt-compose: /dev/fd/3: " + disk_refused},
      {compose + "/dev/stdout >> art.txt", "art.txt",
       "namequilt-compose: /dev/stdout: Couldn't write output file: Output is the art file\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    write_file(dir / "disk.d64", disk);
    std::filesystem::remove(dir / "hard.d64");
    std::filesystem::remove(dir / "out.d64");
    const Bytes before = read_file(dir / c.file);

    const ProcessResult result =
        run_shell("COMPOSE='" + std::string(NAMEQUILT_COMPOSE_EXE) + "'; " + c.command);

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.err);
    EXPECT_TRUE(same_bytes(read_file(dir / c.file), before));
  }

  // The refusal goes to standard error, so a disk opened there holds it
  // after the disk's own bytes, and nothing of an image.
  const ProcessResult on_stderr = run_shell(namequilt + "/dev/stderr 2>> disk.d64");
  EXPECT_EQ(on_stderr.status, 1);
  EXPECT_TRUE(same_bytes(read_file(dir / "disk.d64"), concat({disk, bytes_of(disk_refused)})));

  // Named as itself, the disk is the output, replaced whole.
  write_file(dir / "disk.d64", disk);
  const ProcessResult replaced = run_art("disk.d64");
  EXPECT_EQ(replaced.status, 0);
  EXPECT_TRUE(same_bytes(read_file(dir / "disk.d64"), expected));
}

TEST_F(SafeWritesTest, ClosedPipeAsOutputEndsTheRunWithItsReason) {
  // The image is larger than a pipe holds, so the writer meets the closed end
  // whenever the reader goes.
  const ProcessResult result =
      run_shell("\"$TOOL\" -b -p art.bin disk.d64 /dev/stdout | true; exit \"${PIPESTATUS[0]}\"");

  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "Couldn't write output file: Broken pipe\n");
}

TEST_F(SafeWritesTest, AnotherUsersFileKeepsWhatOwnershipTheRunnerMaySet) {
  REQUIRE_ROOT();
  const struct {
    const char* what;
    FileOwner before;
    FileOwner after;
  } cases[] = {
      // The owner cannot be kept, the group can; the set-ID bits go.
      {"another user's file in the runner's group",
       {kOtherUser, kSharedGroup, 02664},
       {kRunner, kSharedGroup, 0664}},
      {"another user's set-user-ID file",
       {kOtherUser, kSharedGroup, 04664},
       {kRunner, kSharedGroup, 0664}},
      // Both kept; the set-ID bits go all the same: an image is no program.
      {"the runner's file in its other group",
       {kRunner, kSharedGroup, 02664},
       {kRunner, kSharedGroup, 0664}},
      {"the runner's set-user-ID file", {kRunner, kRunner, 04755}, {kRunner, kRunner, 0755}},
      // Neither can be kept.
      {"another user's file in a foreign group",
       {kOtherUser, kOtherGroup, 02666},
       {kRunner, kRunner, 0666}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = dir / "out.d64";
    write_file(out, "previous contents");
    ASSERT_EQ(::chown(out.c_str(), c.before.user, c.before.group), 0);
    ASSERT_EQ(::chmod(out.c_str(), c.before.mode), 0);

    const ProcessResult result = run_art_as_runner("out.d64", {kSharedGroup});

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(same_bytes(read_file(out), expected));
    const FileOwner after = owner_of(out);
    EXPECT_EQ(after.user, c.after.user);
    EXPECT_EQ(after.group, c.after.group);
    EXPECT_EQ(after.mode, c.after.mode) << std::oct << after.mode;
  }
}

TEST_F(SafeWritesTest, RootKeepsOwnerAndGroupButNoSetIdBits) {
  REQUIRE_ROOT();
  const std::string out = dir / "out.d64";
  write_file(out, "previous contents");
  ASSERT_EQ(::chown(out.c_str(), kOtherUser, kOtherGroup), 0);
  ASSERT_EQ(::chmod(out.c_str(), 06640), 0);

  const ProcessResult result = run_art("out.d64");

  EXPECT_EQ(result.status, 0);
  const FileOwner after = owner_of(out);
  EXPECT_EQ(after.user, kOtherUser);
  EXPECT_EQ(after.group, kOtherGroup);
  EXPECT_EQ(after.mode, 0640u) << std::oct << after.mode;
}

TEST_F(SafeWritesTest, OutputThatIsTheSourceIsRefusedWhateverItsName) {
  std::filesystem::create_hard_link(dir / "art.bin", dir / "hard.bin");
  std::filesystem::create_symlink("art.bin", dir / "soft.bin");
  for (const std::string output : {"art.bin", "hard.bin", "soft.bin", "./art.bin"}) {
    SCOPED_TRACE(output);

    const ProcessResult result = run_art(output);

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Couldn't write output file: Output is the source file\n");
    EXPECT_EQ(read_file(dir / "art.bin"), kRow);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "soft.bin"));
    EXPECT_EQ(temporary_files_in(dir.path), std::vector<std::string>{});
  }
}

TEST_F(SafeWritesTest, ADeviceMayBeBothSourceAndOutput) {
  // An empty binary art copies the image, here into the device it came from.
  const ProcessResult result =
      run_tool_in(dir.path, {"-b", "-p", "/dev/null", "disk.d64", "/dev/null"});

  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
}

TEST_F(SafeWritesTest, SourceRefusalComesOnlyWhereTheOutputWouldBeWritten) {
  // A failure found earlier is the one reported.
  write_file(dir / "bad.bin", bytes_of("SHORT"));
  const ProcessResult result =
      run_tool_in(dir.path, {"-b", "-p", "bad.bin", "disk.d64", "bad.bin"});

  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "Art length must be a multiple of 16\n");
  EXPECT_EQ(result.err, "");
}

// namequilt-list asked to write its picture (`option`: --png or --gif) onto
// its disk, by the disk's name or a hard link's: refused, the disk kept and
// no temporary file left. Skipped where the build has no such output.
void expect_picture_onto_the_disk_refused(const TempDir& dir, const Bytes& disk,
                                          const std::string& option,
                                          const std::string& not_available) {
  std::filesystem::create_hard_link(dir / "disk.d64", dir / "hard.d64");
  for (const std::string output : {"disk.d64", "hard.d64"}) {
    SCOPED_TRACE(output);
    ProcessOptions options;
    options.working_directory = dir.path;

    const ProcessResult result =
        testing::run_process(NAMEQUILT_LIST_EXE, {option, output, "disk.d64"}, options);

    if (result.err.find(not_available) != std::string::npos) {
      GTEST_SKIP() << "namequilt-list was built without " << option;
    }
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "namequilt-list: " + output +
                              ": Couldn't write output file: Output is the disk file\n");
    EXPECT_TRUE(same_bytes(read_file(dir / "disk.d64"), disk));
    EXPECT_EQ(temporary_files_in(dir.path), std::vector<std::string>{});
  }
}

TEST_F(SafeWritesTest, PngThatIsTheDiskIsRefused) {
  expect_picture_onto_the_disk_refused(dir, disk, "--png", "PNG output is not available");
}

TEST_F(SafeWritesTest, GifThatIsTheDiskIsRefused) {
  expect_picture_onto_the_disk_refused(dir, disk, "--gif", "GIF output is not available");
}

}  // namespace
}  // namespace namequilt::e2e
