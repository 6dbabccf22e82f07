// namequilt-compose and namequilt-list as a new user meets them: the same
// help and version options, the same form of every message ("tool: file:
// text" on standard error), the same status for a command-line error, and a
// next step in the messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disk_builder.h"
#include "e2e_support.h"
#include "process.h"

namespace namequilt::e2e {
namespace {

using testing::ProcessOptions;
using testing::ProcessResult;
using testing::TempDir;
using testing::write_file;

const std::string kCompose = NAMEQUILT_COMPOSE_EXE;
const std::string kList = NAMEQUILT_LIST_EXE;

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
      if (!help.empty()) {
        EXPECT_EQ(result.out, help);
      }
      help = result.out;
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
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool + shown(c.args));
    const ProcessResult result = run(c.tool, c.args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.tool + ": " + c.err + "\n" + try_help(c.tool));
  }
  EXPECT_FALSE(exists(dir / "out.d64"));
  EXPECT_FALSE(exists(dir / "x.png"));
}

}  // namespace
}  // namespace namequilt::e2e
