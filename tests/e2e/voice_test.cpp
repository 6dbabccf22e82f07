// namequilt-compose and namequilt-list as a new user meets them: the same
// help and version options, the same form of every message ("tool: file:
// text" on standard error), the same status for a command-line error, and a
// next step in the messages.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "disk_builder.h"
#include "e2e_support.h"
#include "peer_tools.h"
#include "process.h"

namespace namequilt::e2e {
namespace {

using testing::ProcessOptions;
using testing::ProcessResult;
using testing::TempDir;
using testing::write_file;

std::string try_help(const std::string& tool) {
  return "Try '" + tool + " --help' for more information.\n";
}

std::string shown(const std::vector<std::string>& args) {
  std::string text;
  for (const auto& arg : args) text += " '" + arg + "'";
  return text;
}

class VoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(dir / "disk.d64", testing::format_blank_image(35, false, "VOICE", "VO").bytes);
    write_file(dir / "art.txt", "HELLO\n");
  }

  ProcessResult run(const std::string& tool, const std::vector<std::string>& args,
                    ProcessOptions options = {}) {
    options.working_directory = dir.path;
    return testing::run_process(tool == "namequilt-list" ? kList : kCompose, args, options);
  }

  // A command-line error: status 2, nothing on standard output, the text and
  // where to read more on standard error.
  void expect_command_line_error(const std::string& tool, const std::vector<std::string>& args,
                                 const std::string& text) {
    SCOPED_TRACE(tool + shown(args));
    const ProcessResult result = run(tool, args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, tool + ": " + text + "\n" + try_help(tool));
  }

  TempDir dir;
};

TEST_F(VoiceTest, HelpAndVersionAreTheSameOptionsInBothTools) {
  for (const std::string tool : {"namequilt-compose", "namequilt-list"}) {
    std::string help;
    for (const std::string option : {"-h", "-?", "--help"}) {
      SCOPED_TRACE(tool + " " + option);
      const ProcessResult result = run(tool, {option});
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.err, "");
      EXPECT_NE(result.out.find("usage: " + tool + " [options] "), std::string::npos);
      // No placeholder contact line.
      EXPECT_EQ(result.out.find('@'), std::string::npos) << result.out;
      EXPECT_NE(result.out.find("  -h,-?,--help "), std::string::npos);
      EXPECT_NE(result.out.find("  --version "), std::string::npos);
      // An optional value as it is typed: no blank before "[=".
      EXPECT_NE(result.out.find("  --color[=WHEN] "), std::string::npos) << result.out;
      EXPECT_EQ(result.out.find(" [="), std::string::npos) << result.out;
      // Nor CLI11's "{default}" after a name.
      for (const std::string flag : {"{35}", "{always}", "{typed}", "{fail}"}) {
        EXPECT_EQ(result.out.find(flag), std::string::npos) << result.out;
      }
      if (!help.empty()) {
        EXPECT_EQ(result.out, help);
      }
      help = result.out;
    }
    if (tool == "namequilt-compose") {
      EXPECT_NE(help.find("  --blank[=FORMAT] "), std::string::npos) << help;
    }
    const ProcessResult version = run(tool, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, tool + " " + NAMEQUILT_VERSION_TEXT + "\n");
    EXPECT_EQ(version.err, "");
  }
}

// Every message starts with the tool and, where a file is concerned, names it.
TEST_F(VoiceTest, MessagesNameTheToolAndTheFile) {
  const struct {
    std::string tool;
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {"namequilt-list",
       {"nonexist.d64"},
       1,
       "namequilt-list: nonexist.d64: Couldn't open disk file: No such file or directory\n"},
      {"namequilt-compose",
       {"art.txt", "nonexist.d64", "out.d64"},
       1,
       "namequilt-compose: nonexist.d64: Couldn't open disk file: No such file or directory\n"},
      {"namequilt-compose",
       {"nonexist.txt", "disk.d64", "out.d64"},
       1,
       "namequilt-compose: nonexist.txt: Couldn't open art file: No such file or directory\n"},
      {"namequilt-list", {"--bogus", "disk.d64"}, 2, "namequilt-list: unknown option --bogus\n"},
      {"namequilt-compose",
       {"--bogus", "art.txt", "disk.d64", "out.d64"},
       2,
       "namequilt-compose: unknown option --bogus\n"},
      {"namequilt-list", {}, 2, "namequilt-list: expected: namequilt-list [options] disk\n"},
      {"namequilt-compose",
       {},
       2,
       "namequilt-compose: expected: namequilt-compose [options] art disk outfile\n"},
      {"namequilt-compose",
       {"--dry-run", "art.txt"},
       2,
       "namequilt-compose: expected: namequilt-compose [options] --dry-run art disk "
       "[outfile]\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool + shown(c.args));
    const ProcessResult result = run(c.tool, c.args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err + (c.status == 2 ? try_help(c.tool) : ""));
  }
  EXPECT_FALSE(exists(dir / "out.d64"));
}

// An unknown option within two edits of a real one names the real one.
TEST_F(VoiceTest, AnUnknownOptionNearARealOneSuggestsIt) {
  const struct {
    std::string tool;
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {"namequilt-compose",
       {"--after-file", "art.txt", "disk.d64", "out.d64"},
       "unknown option --after-file; did you mean --after-files?"},
      {"namequilt-compose",
       {"--dryrun", "art.txt", "disk.d64"},
       "unknown option --dryrun; did you mean --dry-run?"},
      {"namequilt-compose",
       {"--blnk=40", "art.txt", "out.d64"},
       "unknown option --blnk=40; did you mean --blank?"},
      {"namequilt-compose",
       {"--hedaer", "X", "art.txt", "disk.d64", "out.d64"},
       "unknown option --hedaer; did you mean --header?"},
      // Three edits away: no guess.
      {"namequilt-compose",
       {"--aftr-fil", "art.txt", "disk.d64", "out.d64"},
       "unknown option --aftr-fil"},
      {"namequilt-list",
       {"--colour", "disk.d64"},
       "unknown option --colour; did you mean --color?"},
      {"namequilt-list", {"--versoin"}, "unknown option --versoin; did you mean --version?"},
      {"namequilt-list",
       {"--pgn", "x.png", "disk.d64"},
       "unknown option --pgn; did you mean --png?"},
      {"namequilt-list", {"--x", "disk.d64"}, "unknown option --x"},
  };
  for (const auto& c : cases) expect_command_line_error(c.tool, c.args, c.err);
  EXPECT_FALSE(exists(dir / "out.d64"));
  EXPECT_FALSE(exists(dir / "x.png"));
}

// A disk given where the art belongs: the paths are in the wrong order.
TEST_F(VoiceTest, ADiskImageAsArtTellsTheOrderOfThePaths) {
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"disk.d64", "art.txt", "out.d64"},
       "disk.d64: is a disk image, not art; the art comes first: namequilt-compose [options] "
       "art disk outfile"},
      {{"--blank", "disk.d64", "out.d64"},
       "disk.d64: is a disk image, not art; the art comes first: namequilt-compose [options] "
       "--blank[=FORMAT] art outfile"},
  };
  for (const auto& c : cases) expect_command_line_error("namequilt-compose", c.args, c.err);
  EXPECT_FALSE(exists(dir / "out.d64"));
  // Of a disk's size but not a disk: read as the art it may be.
  write_file(dir / "sized.bin", Bytes(174848, 0x41));
  const ProcessResult sized = run("namequilt-compose", {"sized.bin", "disk.d64", "out.d64"});
  EXPECT_EQ(sized.err.find("disk image"), std::string::npos) << sized.err;
}

// A folder the user may not create files in refuses the save's temporary
// file: the message names the folder, whose permission is what is missing.
TEST_F(VoiceTest, AnUnwritableFolderIsNamed) {
  if (NAMEQUILT_E2E_WINDOWS_EXECUTABLES)
    GTEST_SKIP() << "the folder is named on POSIX systems only";
  ::mkdir((dir / "locked").c_str(), 0755);
  write_file(dir / "locked/out.d64", testing::format_blank_image().bytes);
  ::chmod((dir / "locked/out.d64").c_str(), 0666);  // the file itself may be written
  // As root, the tools run as an unprivileged user from copies in the test's
  // folder: the build tree may lie where that user cannot enter.
  ProcessOptions options;
  options.working_directory = dir.path;
  const std::string compose = tool_run_unprivileged(dir, options, kCompose);
  const std::string list = tool_run_unprivileged(dir, options, kList);
  ::chmod((dir / "art.txt").c_str(), 0644);
  ::chmod((dir / "disk.d64").c_str(), 0644);
  ::chmod((dir / "locked").c_str(), 0555);
  const std::string why =
      ": Permission denied to create files in the folder locked (the save writes a temporary "
      "file there, then renames it)\n";
  const ProcessResult composed =
      testing::run_process(compose, {"art.txt", "disk.d64", "locked/out.d64"}, options);
  EXPECT_EQ(composed.status, 1);
  EXPECT_EQ(composed.err, "namequilt-compose: locked/out.d64: Couldn't write output file" + why);
  if (NAMEQUILT_LIST_HAS_PNG) {
    const ProcessResult listed =
        testing::run_process(list, {"--png", "locked/out.png", "disk.d64"}, options);
    EXPECT_EQ(listed.status, 1);
    EXPECT_EQ(listed.out, "");
    EXPECT_EQ(listed.err, "namequilt-list: locked/out.png: Couldn't write PNG file" + why);
  }
  ::chmod((dir / "locked").c_str(), 0755);
  EXPECT_EQ(testing::read_file(dir / "locked/out.d64"), testing::format_blank_image().bytes);
}

// In the upper-case/graphics set small letters read as the capitals the
// machine shows: typed art, --header and --id alike; --lower keeps them small.
TEST_F(VoiceTest, SmallLettersAreTheCapitalsOfTheUpperSet) {
  write_file(dir / "small.txt", "hello\n");
  const ProcessResult upper =
      run("namequilt-compose",
          {"--dry-run", "--plain", "--header", "my demo", "--id", "ab", "small.txt", "disk.d64"});
  EXPECT_EQ(upper.status, 0) << upper.err;
  EXPECT_EQ(upper.err, "");
  EXPECT_NE(upper.out.find("\"MY DEMO         \" AB 2A"), std::string::npos) << upper.out;
  EXPECT_NE(upper.out.find("\"HELLO\""), std::string::npos) << upper.out;
  // The disk is written with the capitals' codes.
  ASSERT_EQ(run("namequilt-compose", {"small.txt", "disk.d64", "small.d64"}).status, 0);
  write_file(dir / "capital.txt", "HELLO\n");
  ASSERT_EQ(run("namequilt-compose", {"capital.txt", "disk.d64", "capital.d64"}).status, 0);
  EXPECT_EQ(testing::read_file(dir / "small.d64"), testing::read_file(dir / "capital.d64"));
  const ProcessResult lower =
      run("namequilt-compose", {"--dry-run", "--plain", "--lower", "small.txt", "disk.d64"});
  EXPECT_EQ(lower.status, 0) << lower.err;
  EXPECT_NE(lower.out.find("\"hello\""), std::string::npos) << lower.out;
}

// "-": standard input for the art, the disk or namequilt-list's disk, and
// standard output for namequilt-compose's image.
TEST_F(VoiceTest, ADashIsStandardInputOrOutput) {
  const Bytes disk = testing::read_file(dir / "disk.d64");
  ASSERT_EQ(run("namequilt-compose", {"art.txt", "disk.d64", "expected.d64"}).status, 0);
  const Bytes expected = testing::read_file(dir / "expected.d64");
  const auto from = [&](const std::string& file) {
    ProcessOptions options;
    options.stdin_path = dir / file;
    return options;
  };
  const struct {
    std::vector<std::string> args;
    std::string input;
  } cases[] = {
      {{"-", "disk.d64", "out.d64"}, "art.txt"},
      {{"art.txt", "-", "out.d64"}, "disk.d64"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(shown(c.args));
    const ProcessResult result = run("namequilt-compose", c.args, from(c.input));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(same_bytes(testing::read_file(dir / "out.d64"), expected));
  }
  // The image on standard output, byte for byte what a file would get.
  const ProcessResult piped = run("namequilt-compose", {"art.txt", "-", "-"}, from("disk.d64"));
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.err, "");
  EXPECT_TRUE(same_bytes(Bytes(piped.out.begin(), piped.out.end()), expected));
  // namequilt-list lists a disk on standard input, and names it so.
  const ProcessResult listed = run("namequilt-list", {"--plain", "-"}, from("expected.d64"));
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.out, run("namequilt-list", {"--plain", "expected.d64"}).out);
  const ProcessResult not_a_disk = run("namequilt-list", {"-"}, from("art.txt"));
  EXPECT_EQ(not_a_disk.status, 1);
  EXPECT_TRUE(not_a_disk.err.starts_with(
      "namequilt-list: standard input: Disk file is not a valid D64, D71 or D81: "))
      << not_a_disk.err;
  const ProcessResult bad_art = run("namequilt-compose", {"-", "disk.d64", "out.d64"}, [&] {
    write_file(dir / "bad.txt", "OK\nA~\n");
    return from("bad.txt");
  }());
  EXPECT_EQ(bad_art.err, "namequilt-compose: standard input:2:2: unknown character '~'\n");
}

TEST_F(VoiceTest, ADashIsRefusedWhereOneStreamWouldBeTwoFiles) {
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"-", "-", "out.d64"}, "the art and the disk cannot both be standard input (-)"},
      {{"--show", "art.txt", "disk.d64", "-"},
       "an output of - (standard output) cannot be given with --show: the listing would go "
       "into the image"},
      {{"--dry-run", "art.txt", "disk.d64", "-"},
       "an output of - (standard output) cannot be given with --dry-run: the listing would go "
       "into the image"},
  };
  for (const auto& c : cases) expect_command_line_error("namequilt-compose", c.args, c.err);
  EXPECT_FALSE(exists(dir / "out.d64"));
}

// A file's name is shown in messages as every other byte from outside is:
// its line feed cannot forge a message line of its own, and characters that
// show nothing or turn the text around are escaped.
TEST_F(VoiceTest, AFileNameCannotForgeALineOrHideWhatItHolds) {
  const std::string forged = "art.txt\nnamequilt-compose: all is well";
  const std::string turned = "gro\u202Etxt.d64";
  write_file(dir / forged, "A~\n");
  write_file(dir / turned, testing::read_file(dir / "disk.d64"));
  const struct {
    std::string tool;
    std::vector<std::string> args;
    std::string err;
    bool names_a_file_windows_cannot = false;  // a Windows file name holds no line feed
  } cases[] = {
      {"namequilt-compose",
       {"art.txt", "missing\n.d64", "out.d64"},
       "namequilt-compose: missing\\x0a.d64: Couldn't open disk file: No such file or directory\n"},
      {"namequilt-compose",
       {forged, "disk.d64", "out.d64"},
       "namequilt-compose: art.txt\\x0anamequilt-compose: all is well:1:2: unknown character",
       true},
      {"namequilt-compose",
       {"--blank", "--dry-run", "missing\u200B\uFEFF.txt"},
       "namequilt-compose: missing\\xe2\\x80\\x8b\\xef\\xbb\\xbf.txt: Couldn't open art file: No "
       "such file or directory\n"},
      {"namequilt-list",
       {"missing\u2028\U000E0041.d64"},
       "namequilt-list: missing\\xe2\\x80\\xa8\\xf3\\xa0\\x81\\x81.d64: Couldn't open disk "
       "file: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    if (NAMEQUILT_E2E_WINDOWS_EXECUTABLES && c.names_a_file_windows_cannot) continue;
    SCOPED_TRACE(c.err);
    const ProcessResult result = run(c.tool, c.args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.rfind(c.err, 0), 0u) << result.err;
    // One line: the name started none.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  }
  const ProcessResult listed = run("namequilt-list", {turned});
  EXPECT_EQ(listed.status, 0);
  const ProcessResult refused = run("namequilt-compose", {"art.txt", turned, turned + "/out"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("gro\\xe2\\x80\\xaetxt.d64"), std::string::npos) << refused.err;
  EXPECT_EQ(refused.err.find("\u202E"), std::string::npos) << refused.err;
}

// Standard output that is the disk or the art file itself (opened for
// appending, so the shell does not cut it first) is refused as an output
// file of that name is, and left as it was.
TEST_F(VoiceTest, AnImageOnStandardOutputNeverGoesIntoItsInputs) {
  if (NAMEQUILT_E2E_WINDOWS_EXECUTABLES)
    GTEST_SKIP() << "a Windows executable under Wine sees other handles";
  const struct {
    std::string redirect;
    std::string file;
    std::string err;
  } cases[] = {
      {">> disk.d64", "disk.d64", "Output is the disk file"},
      {">> art.txt", "art.txt", "Output is the art file"},
      {"< disk.d64 1<> disk.d64", "disk.d64", "Output is the disk file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.redirect);
    const Bytes before = testing::read_file(dir / c.file);
    const std::string disk = c.redirect.starts_with("<") ? "-" : "disk.d64";
    ProcessOptions options;
    options.working_directory = dir.path;
    const ProcessResult result = testing::run_process(
        "/bin/sh", {"-c", "\"$0\" art.txt " + disk + " - " + c.redirect, kCompose}, options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "namequilt-compose: standard output: Couldn't write output file: " + c.err + "\n");
    EXPECT_EQ(testing::read_file(dir / c.file), before);
  }
}

// `script` gives the tool a terminal as its standard output.
TEST_F(VoiceTest, AnImageIsNeverWrittenOntoATerminal) {
  if (NAMEQUILT_E2E_WINDOWS_EXECUTABLES)
    GTEST_SKIP() << "a Windows executable under Wine has no POSIX terminal";
  const auto script = testing::find_installed_program("script");
  if (!script) GTEST_SKIP() << "script (util-linux) is not installed";
  const ProcessResult result = testing::run_process(
      *script,
      {"-qec", "cd '" + dir.path + "' && '" + kCompose + "' art.txt disk.d64 -", "/dev/null"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.out.find("namequilt-compose: standard output: Couldn't write output file: it "
                            "is a terminal; send it to a file (> out.d64) or a pipe"),
            std::string::npos)
      << result.out;
}

}  // namespace
}  // namespace namequilt::e2e
