// The command line as a user meets it: usage text, options, paths and the
// messages about the art, checked on the built tool.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disk_builder.h"
#include "e2e_support.h"
#include "process.h"

namespace namequilt::e2e {
namespace {

using testing::format_blank_image;
using testing::ProcessResult;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

const std::string kUsage =
    "namequilt by <namequilt@example.org>\n"
    "usage: namequilt [options] src disk outfile\n"
    "\n"
    "Options:\n"
    "  -t  Source file is a text file\n"
    "  -b  Source file is a binary file\n"
    "  -s  Source file is a list of screencodes\n"
    "  -p  Source file is a list of petscii codes\n";

// A source that means something different under each of the four mode
// combinations, so that a test can tell which combination the tool used.
const std::string kNumbers = "65 66 67 68 69 70 71 72 73 74 75 76 77 78 79 80\n";  // 48 bytes

// Text read as screen codes: $41..$50 become $C1..$D0.
Bytes text_as_screencodes() {
  Bytes row;
  for (int c = 0xC1; c <= 0xD0; ++c) row.push_back(static_cast<std::uint8_t>(c));
  return row;
}

// Text read as PETSCII: the numbers themselves.
Bytes text_as_petscii() {
  Bytes row;
  for (int c = 0x41; c <= 0x50; ++c) row.push_back(static_cast<std::uint8_t>(c));
  return row;
}

// The file's own 48 bytes as three rows; as screen codes only the line feed
// ($0A) changes, to $4A.
std::vector<Bytes> file_bytes_as_rows(bool screencodes) {
  Bytes all = bytes_of(kNumbers);
  if (screencodes) all.back() = 0x4A;
  return {Bytes(all.begin(), all.begin() + 16), Bytes(all.begin() + 16, all.begin() + 32),
          Bytes(all.begin() + 32, all.end())};
}

class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(dir / "art.txt", kNumbers);
    write_file(dir / "disk.d64", blank);
  }

  ProcessResult run(const std::vector<std::string>& args) { return run_tool_in(dir.path, args); }

  // A failed run must leave no output behind.
  void expect_failure(const ProcessResult& result, const std::string& out) {
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, out);
    EXPECT_EQ(result.err, "");
    EXPECT_FALSE(exists(dir / "out.d64")) << "out.d64 was created";
  }

  TempDir dir;
  const Bytes blank = format_blank_image().bytes;
};

std::string joined(const std::vector<std::string>& args) {
  std::string text = "args:";
  for (const auto& arg : args) text += " '" + arg + "'";
  return text;
}

TEST_F(CommandLineTest, UsageTextWhenHelpIsAskedForOrPathsAreMissing) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"-?"},
      {"--help", "art.txt", "disk.d64", "out.d64"},
      {"art.txt", "disk.d64", "out.d64", "-?"},
      {"art.txt", "--help", "disk.d64", "out.d64"},
      // Help wins before any file is opened, so missing files go unnoticed.
      {"-?", "missing.txt", "missing.d64", "out.d64"},
      {"-b", "-p", "art.txt", "disk.d64"},
      {"art.txt"},
      {"-t", "-s"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(joined(args));
    expect_failure(run(args), kUsage);
  }
}

TEST_F(CommandLineTest, ScanStopsAtAnUnknownOptionOrAFourthPath) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const std::vector<Case> cases = {
      {{"art.txt", "disk.d64", "out.d64", "-x"}, "Unrecognized option -x\n"},
      {{"-b", "-p", "art.txt", "disk.d64", "out.d64", "-x"}, "Unrecognized option -x\n"},
      {{"--", "art.txt", "disk.d64", "out.d64"}, "Unrecognized option --\n"},
      {{"-B", "art.txt", "disk.d64", "out.d64"}, "Unrecognized option -B\n"},
      // The scan reports where it stops, before any test for help.
      {{"-?", "-x"}, "Unrecognized option -x\n"},
      {{"-x", "-?"}, "Unrecognized option -x\n"},
      {{"-x", "a", "b", "c", "d"}, "Unrecognized option -x\n"},
      // A fourth path ends the run before anything is opened.
      {{"missing.txt", "disk.d64", "out.d64", "extra"}, "Too many arguments\n"},
      {{"a", "b", "c", "d", "--help"}, "Too many arguments\n"},
      {{"a", "b", "c", "d", "-x"}, "Too many arguments\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(joined(c.args));
    expect_failure(run(c.args), c.out);
  }
}

TEST_F(CommandLineTest, LaterOptionsOverrideEarlierOnesWhereverTheyStand) {
  struct Case {
    std::vector<std::string> args;
    std::vector<Bytes> rows;
  };
  const std::vector<Case> cases = {
      {{"-b", "-t", "art.txt", "disk.d64", "out.d64"}, {text_as_screencodes()}},
      {{"-t", "-b", "art.txt", "disk.d64", "out.d64"}, file_bytes_as_rows(true)},
      {{"-p", "-s", "art.txt", "disk.d64", "out.d64"}, {text_as_screencodes()}},
      {{"-s", "-p", "art.txt", "disk.d64", "out.d64"}, {text_as_petscii()}},
      {{"art.txt", "disk.d64", "out.d64", "-b", "-p"}, file_bytes_as_rows(false)},
      {{"art.txt", "-p", "disk.d64", "-b", "out.d64", "-t"}, {text_as_petscii()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(joined(c.args));
    const ProcessResult result = run(c.args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(same_bytes(read_file(dir / "out.d64"), with_new_entries(blank, c.rows)));
  }
}

TEST_F(CommandLineTest, ArgumentsThatOnlyLookLikeOptionsArePaths) {
  // A lone "-" and longer arguments that begin with "-" name files.
  write_file(dir / "-", kNumbers);
  write_file(dir / "-tb", blank);

  const ProcessResult result = run({"-", "-tb", "-help"});

  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(
      same_bytes(read_file(dir / "-help"), with_new_entries(blank, {text_as_screencodes()})));
  EXPECT_TRUE(same_bytes(read_file(dir / "-tb"), blank));
}

// Number lists whose numbers all pass except one at a known place.
std::string spaces_with(std::size_t count, std::size_t index, const std::string& code) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += (i == index ? code : std::string("$20")) + " ";
  return text;
}

TEST_F(CommandLineTest, ArtIsRefusedBeforeTheDiskIsOpened) {
  struct Case {
    const char* what;
    std::vector<std::string> options;
    Bytes source;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"screen code $60 first",
       {},
       bytes_of(spaces_with(16, 0, "$60")),
       "Art contains illegal screencode $60 in filename 1, char 1\n"},
      {"petscii $8d at byte 21",
       {"-p"},
       bytes_of(spaces_with(32, 21, "$8d")),
       "Art contains illegal petscii code $8d in filename 2, char 6\n"},
      {"petscii $a0 as the last byte",
       {"-p"},
       bytes_of(spaces_with(48, 47, "$A0")),
       "Art contains illegal petscii code $a0 in filename 3, char 16\n"},
      {"only the first of two illegal screen codes",
       {},
       // Every token takes four characters, so token 25 begins at 100.
       bytes_of(spaces_with(48, 19, "$e0").replace(25 * 4, 3, "$a0")),
       "Art contains illegal screencode $e0 in filename 2, char 4\n"},
      {"binary screen codes",
       {"-b"},
       [] {
         Bytes bytes(32, 0x20);
         bytes[16] = 0xFF;
         return bytes;
       }(),
       "Art contains illegal screencode $ff in filename 2, char 1\n"},
      {"17 raw bytes", {"-b", "-p"}, Bytes(17, 0x41), "Art length must be a multiple of 16\n"},
      {"one raw byte", {"-b"}, Bytes(1, 0x41), "Art length must be a multiple of 16\n"},
      {"15 numbers",
       {},
       bytes_of(spaces_with(15, 0, "$20")),
       "Art length must be a multiple of 16\n"},
      {"16 tokens, one of them no number",
       {},
       bytes_of(spaces_with(16, 7, "256")),
       "Art length must be a multiple of 16\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(dir / "src", c.source);
    std::vector<std::string> args = c.options;
    // The disk does not exist: a message about it would mean it was opened first.
    args.insert(args.end(), {"src", "missing.d64", "out.d64"});
    expect_failure(run(args), c.out);
  }
}

}  // namespace
}  // namespace namequilt::e2e
