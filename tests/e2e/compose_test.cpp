// namequilt-compose run as a user runs it: on disks made by cc1541 with real
// files, read back by cc1541 and cbmconvert.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "peer_tools.h"
#include "process.h"

namespace namequilt::e2e {
namespace {

using testing::find_installed_program;
using testing::ListedEntry;
using testing::parse_cc1541_listing;
using testing::ProcessOptions;
using testing::ProcessResult;
using testing::read_file;
using testing::run_process;
using testing::TempDir;
using testing::write_file;

const std::string kCompose = NAMEQUILT_COMPOSE_EXE;
constexpr std::size_t kBam = 0x16500;

// A PETSCII name as cc1541 -a gives it back: the name bytes, unpadded.
std::vector<std::uint8_t> name(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

ListedEntry entry(const std::string& text, int type, int blocks) {
  return ListedEntry{name(text), type, blocks};
}

class ComposeTest : public ::testing::Test {
 protected:
  ProcessResult compose(const std::vector<std::string>& args) {
    ProcessOptions options;
    options.working_directory = dir.path;
    return run_process(kCompose, args, options);
  }

  void write(const std::string& file, const std::string& text) { write_file(dir / file, text); }
  Bytes image(const std::string& file) { return read_file(dir / file); }

  TempDir dir;
};

// A disk made by cc1541 holding LOADER (PRG, 600 bytes) and GAME (PRG, 254
// bytes), and cc1541 and cbmconvert to read the results back. cc1541 takes
// names as a lower-case C64 shows them, so "loader" is PETSCII LOADER; and
// cbmconvert names the files it extracts the same way.
class ComposePeerTest : public ComposeTest {
 protected:
  void SetUp() override {
    const auto cc1541 = find_installed_program("cc1541");
    const auto cbmconvert = find_installed_program("cbmconvert");
    if (!cc1541 || !cbmconvert) GTEST_SKIP() << "needs cc1541 and cbmconvert";
    cc1541_ = *cc1541;
    cbmconvert_ = *cbmconvert;
    for (std::size_t i = 0; i < loader_.size(); ++i) loader_[i] = static_cast<std::uint8_t>(i * 7);
    for (std::size_t i = 0; i < game_.size(); ++i) game_[i] = static_cast<std::uint8_t>(i ^ 0x5A);
    write_file(dir / "loader.prg", loader_);
    write_file(dir / "game.prg", game_);
    const ProcessResult made = run_process(
        cc1541_, {"-q", "-n", "release", "-i", "r1#a02a", "-f", "loader", "-w", dir / "loader.prg",
                  "-f", "game", "-w", dir / "game.prg", dir / "game.d64"});
    ASSERT_EQ(made.status, 0) << made.out << made.err;
  }

  std::vector<ListedEntry> listing(const std::string& file) {
    std::filesystem::copy_file(dir / file, dir / "copy.d64",
                               std::filesystem::copy_options::overwrite_existing);
    const ProcessResult listed = run_process(cc1541_, {"-q", "-m", "-a", dir / "copy.d64"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    return parse_cc1541_listing(listed.out);
  }

  std::map<std::string, Bytes> extracted(const std::string& file) {
    const std::string where = dir / "extract";
    std::filesystem::remove_all(where);
    std::filesystem::create_directory(where);
    std::filesystem::copy_file(dir / file, where + "/image.d64");
    ProcessOptions in_where;
    in_where.working_directory = where;
    const ProcessResult result = run_process(cbmconvert_, {"-N", "-d", "image.d64"}, in_where);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    std::filesystem::remove(where + "/image.d64");
    std::map<std::string, Bytes> files;
    for (const auto& found : std::filesystem::directory_iterator(where)) {
      files[found.path().filename().string()] = read_file(found.path().string());
    }
    return files;
  }

  // Both real files, byte for byte, under the names given.
  void expect_files_kept(const std::map<std::string, Bytes>& files, const std::string& loader,
                         const std::string& game) {
    ASSERT_EQ(files.count(loader), 1u) << loader;
    ASSERT_EQ(files.count(game), 1u) << game;
    EXPECT_EQ(files.at(loader), loader_);
    EXPECT_EQ(files.at(game), game_);
  }

  std::string cc1541_;
  std::string cbmconvert_;
  Bytes loader_ = Bytes(600);
  Bytes game_ = Bytes(254);
};

TEST_F(ComposePeerTest, AfterFilesPutsTheArtBehindTheFilesWithTypeBlocksAndHeader) {
  write("art.txt", "ONE\nTWO\n\n");
  const ProcessResult run = compose({"--after-files", "--type", "PRG", "--blocks", "1", "--header",
                                     "MY DEMO", "--id", "D1", "art.txt", "game.d64", "out.d64"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "") << "the art rows come after the first real program";
  EXPECT_EQ(listing("out.d64"),
            (std::vector<ListedEntry>{entry("LOADER", 0x82, 3), entry("GAME", 0x82, 1),
                                      entry("ONE", 0x82, 1), entry("TWO", 0x82, 1),
                                      ListedEntry{{0xA0}, 0x82, 1}}));
  const Bytes out = image("out.d64");
  EXPECT_EQ(Bytes(out.begin() + kBam + 0x90, out.begin() + kBam + 0x97), name("MY DEMO"));
  EXPECT_EQ(out[kBam + 0x97], 0xA0);
  EXPECT_EQ(Bytes(out.begin() + kBam + 0xA2, out.begin() + kBam + 0xA7),
            (Bytes{'D', '1', 0xA0, '2', 'A'}));
  const auto files = extracted("out.d64");
  expect_files_kept(files, "loader.prg", "game.prg");
  EXPECT_EQ(files.size(), 5u);
}

TEST_F(ComposePeerTest, StartLeavesTheEntriesBeforeItAndRenamesTheFilesItReaches) {
  write("art.txt", "RENAMED\nART\n");
  const ProcessResult run = compose({"--start=2", "art.txt", "game.d64", "out.d64"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(listing("out.d64"),
            (std::vector<ListedEntry>{entry("LOADER", 0x82, 3), entry("RENAMED", 0x82, 1),
                                      entry("ART", 0x80, 0)}));
  expect_files_kept(extracted("out.d64"), "loader.prg", "renamed.prg");
}

TEST_F(ComposePeerTest, ClearRestScratchesTheEarlierArtAndNothingElse) {
  write("long.txt", "A1\nA2\nA3\nA4\n");
  ASSERT_EQ(compose({"--after-files", "--type=prg", "long.txt", "game.d64", "first.d64"}).status,
            0);
  write("short.txt", "B1\n");
  const ProcessResult run =
      compose({"--after-files", "--clear-rest", "short.txt", "first.d64", "out.d64"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(listing("out.d64"),
            (std::vector<ListedEntry>{entry("LOADER", 0x82, 3), entry("GAME", 0x82, 1),
                                      entry("B1", 0x80, 0)}));
  expect_files_kept(extracted("out.d64"), "loader.prg", "game.prg");
}

TEST_F(ComposePeerTest, ArtThatWouldTurnAFileIntoADelEntryIsRefused) {
  // A gap before GAME: namequilt's rule would make GAME a DEL entry.
  Bytes disk = image("game.d64");
  disk[kBam + 256 + 2] = 0x00;  // LOADER scratched
  write_file(dir / "gap.d64", disk);
  write("art.txt", "ONE\nTWO\n");
  const ProcessResult run = compose({"art.txt", "gap.d64", "out.d64"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "namequilt-compose: gap.d64: Entry 2 holds the file \"GAME\", which row 2 would "
            "turn into a new entry; start the art elsewhere with --start or --after-files\n");
  EXPECT_FALSE(exists(dir / "out.d64"));
}

TEST_F(ComposePeerTest, PrgArtBeforeTheFirstProgramIsWarnedAbout) {
  write("art.txt", "LOGO\n");
  const ProcessResult run =
      compose({"--start", "1", "--type", "PRG", "art.txt", "game.d64", "out.d64"});
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");  // entry 1 is LOADER, kept and renamed
  ASSERT_EQ(compose({"--blank", "--type", "PRG", "art.txt", "blank.d64"}).status, 0);
  const ProcessResult blank = compose({"--blank", "--type", "PRG", "art.txt", "blank.d64"});
  EXPECT_EQ(blank.err,
            "namequilt-compose: warning: entry 1 is an art row of type PRG before the first real "
            "program; LOAD\"*\",8 would load it\n");
}

TEST_F(ComposePeerTest, LockedTypesOnBlankDisksOfBothSizesAsCc1541ReadsThem) {
  write("art.txt", "ROW{$a0}1\nROW 2\n");
  for (const std::string blank : {"--blank", "--blank=40"}) {
    const ProcessResult run =
        compose({blank, "--type", "seq", "--locked", "--blocks=65535", "art.txt", "out.d64"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(listing("out.d64"),
              (std::vector<ListedEntry>{ListedEntry{{'R', 'O', 'W', 0xA0, '1'}, 0xC1, 65535},
                                        entry("ROW 2", 0xC1, 65535)}))
        << blank;
  }
}

TEST_F(ComposeTest, TheTypedLogoIsTheSameDiskAsNamequiltsNumberedOne) {
  // examples/logo-typed.txt is namequilt-list's plain listing of the logo's
  // names: the listing reads back as the art it shows.
  ASSERT_EQ(run_process(kTool, {kExamplesDir + "/logo.txt", kExamplesDir + "/blank.d64",
                                dir / "numbers.d64"})
                .status,
            0);
  const ProcessResult run = compose({"--format=typed", kExamplesDir + "/logo-typed.txt",
                                     kExamplesDir + "/blank.d64", "typed.d64"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(same_bytes(image("typed.d64"), image("numbers.d64")));
}

TEST_F(ComposeTest, BlankDisksOfBothSizes) {
  write("art.txt", "HELLO\n");
  ASSERT_EQ(compose({"--blank", "art.txt", "35.d64"}).status, 0);
  ASSERT_EQ(compose({"--blank=40", "--header", "BIG", "art.txt", "40.d64"}).status, 0);
  const Bytes small = image("35.d64");
  const Bytes big = image("40.d64");
  EXPECT_EQ(small.size(), 174848u);
  EXPECT_EQ(big.size(), 196608u);
  EXPECT_EQ(Bytes(small.begin() + kBam + 0x90, small.begin() + kBam + 0xA0), Bytes(16, 0xA0));
  EXPECT_EQ(Bytes(small.begin() + kBam + 0xA2, small.begin() + kBam + 0xA7),
            (Bytes{'0', '0', 0xA0, '2', 'A'}));
  EXPECT_EQ(Bytes(big.begin() + kBam + 0x90, big.begin() + kBam + 0x94),
            (Bytes{'B', 'I', 'G', 0xA0}));
  EXPECT_EQ(Bytes(small.begin() + sector18(1) + 5, small.begin() + sector18(1) + 11),
            (Bytes{'H', 'E', 'L', 'L', 'O', 0xA0}));
}

struct BadArtCase {
  const char* what;
  std::vector<std::string> options;
  std::string art;
  std::string message;
};

class ComposeBadArt : public ComposeTest, public ::testing::WithParamInterface<BadArtCase> {};

TEST_P(ComposeBadArt, NamesFileLineAndColumnAndWritesNothing) {
  const BadArtCase& bad = GetParam();
  write("art.txt", bad.art);
  write_file(dir / "out.d64", std::string("keep me"));
  std::vector<std::string> args = bad.options;
  args.insert(args.end(), {"art.txt", "--blank", "out.d64"});
  const ProcessResult run = compose(args);
  EXPECT_EQ(run.status, 1) << bad.what;
  EXPECT_EQ(run.err, "namequilt-compose: art.txt:" + bad.message + "\n") << bad.what;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(image("out.d64"), bytes_of("keep me"));
  EXPECT_TRUE(temporary_files_in(dir.path).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ComposeBadArt,
    ::testing::Values(
        BadArtCase{"unknown character", {}, "GOOD\nBAd\n", "2:3: unknown character 'd'"},
        BadArtCase{"unknown escape", {}, "{RED}OK{blink}\n", "1:8: unknown escape {blink}"},
        BadArtCase{
            "too long a line", {}, "OK\n\n12345678901234567\n", "3:17: more than 16 characters"},
        BadArtCase{"bad token",
                   {"--format=numbers"},
                   "1 2 3\n4 five 6\n",
                   "2:3: \"five\" is not a number from 0 to 255"},
        BadArtCase{"number too large",
                   {"--format", "numbers"},
                   "1,256",
                   "1:3: \"256\" is not a number from 0 to 255"},
        BadArtCase{
            "short binary", {"--format=binary"}, "ABC", " Art length must be a multiple of 16"}));

TEST_F(ComposeTest, AutoPicksTheFormAndVerboseSaysWhich) {
  write("numbers.txt", "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n");
  const ProcessResult run = compose({"--verbose", "--blank", "numbers.txt", "out.d64"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "namequilt-compose: numbers.txt: read as numbers, 1 row\n");
  const Bytes out = image("out.d64");
  EXPECT_EQ(Bytes(out.begin() + sector18(1) + 5, out.begin() + sector18(1) + 21),
            bytes_of("ABCDEFGHIJKLMNOP"));
  write("typed.txt", "NO. 1\n");
  EXPECT_EQ(compose({"--verbose", "--blank", "typed.txt", "out.d64"}).err,
            "namequilt-compose: typed.txt: read as typed, 1 row\n");
}

TEST_F(ComposeTest, DryRunShowsTheListingAndWritesNothing) {
  write("art.txt", "HELLO\n{rvs on}WORLD\n");
  // The drive sends the disk name's padding as blanks.
  const std::string padding(12, ' ');
  const ProcessResult run =
      compose({"--dry-run", "--blank", "--header", "DISK", "--id", "NQ", "art.txt"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "0 \"DISK" + padding + "\" NQ 2A");
  EXPECT_NE(run.out.find("0    \"HELLO\"            DEL"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("664 BLOCKS FREE."), std::string::npos);
  EXPECT_EQ(run.out.find("\x1b["), std::string::npos) << "not a terminal: no colours";
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& found : std::filesystem::directory_iterator(dir.path)) ++files;
  EXPECT_EQ(files, 1u) << "only the art file";
}

TEST_F(ComposeTest, ShowAfterTheWriteWithColoursAsAsked) {
  write("art.txt", "HELLO\n");
  const ProcessResult shown = compose({"--show", "--color", "--blank", "art.txt", "out.d64"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_NE(shown.out.find("\x1b["), std::string::npos);
  EXPECT_TRUE(exists(dir / "out.d64"));
  write("pi.txt", "π\n");
  const ProcessResult lower = compose({"--show", "--lower", "--blank", "pi.txt", "out.d64"});
  EXPECT_EQ(lower.status, 1) << "the lower set has no pi";
  write("lower.txt", "Hello\n");
  const ProcessResult shown_lower =
      compose({"--show", "--lower", "--color=never", "--blank", "lower.txt", "out.d64"});
  ASSERT_EQ(shown_lower.status, 0) << shown_lower.err;
  EXPECT_NE(shown_lower.out.find("\"Hello\""), std::string::npos) << shown_lower.out;
}

TEST_F(ComposeTest, AFailedShowAfterTheWriteSaysTheFileWasWritten) {
  write("art.txt", "HELLO\n");
  if (!exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ProcessOptions options;
  options.working_directory = dir.path;
  // Standard output on a full device: the listing cannot be written.
  const ProcessResult run = run_process(
      "/bin/sh", {"-c", "\"$0\" --show --blank art.txt out.d64 >/dev/full", kCompose}, options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("namequilt-compose: out.d64 was written, but the listing could not be "
                          "shown: Couldn't write listing: ",
                          0),
            0u)
      << run.err;
  EXPECT_TRUE(exists(dir / "out.d64"));
}

TEST_F(ComposeTest, DosTypeOtherThan2AIsWarnedAbout) {
  write("art.txt", "A\n");
  const ProcessResult run = compose({"--blank", "--id", "XY 4A", "art.txt", "out.d64"});
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.err,
            "namequilt-compose: warning: the DOS type is not 2A; a 1541 will refuse to write to "
            "this disk\n");
  std::filesystem::remove(dir / "out.d64");
  EXPECT_EQ(compose({"--blank", "--id", "XYZ{$a0}{$a0}{$a0}", "art.txt", "out.d64"}).err,
            "namequilt-compose: --id, column 14: more than 5 characters\n");
  const ProcessResult header = compose({"--blank", "--header", "MYdISK", "art.txt", "out.d64"});
  EXPECT_EQ(header.status, 1);
  EXPECT_EQ(header.err, "namequilt-compose: --header, column 3: unknown character 'd'\n");
  EXPECT_FALSE(exists(dir / "out.d64"));
}

TEST_F(ComposeTest, CommandLineErrorsHelpAndVersion) {
  const ProcessResult help = compose({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: namequilt-compose [options] art disk outfile"),
            std::string::npos);
  EXPECT_EQ(help.err, "");
  const ProcessResult version = compose({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("namequilt-compose ", 0), 0u);
  const ProcessResult bad = compose({"--frobnicate", "a", "b", "c"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err.rfind("namequilt-compose: ", 0), 0u) << bad.err;
  EXPECT_EQ(compose({}).status, 2);
}

TEST_F(ComposeTest, FilesThatCannotBeOpenedAreNamed) {
  write("art.txt", "A\n");
  const ProcessResult art = compose({"missing.txt", "missing.d64", "out.d64"});
  EXPECT_EQ(art.status, 1);
  EXPECT_EQ(art.err,
            "namequilt-compose: missing.txt: Couldn't open art file: No such file or directory\n");
  const ProcessResult disk = compose({"art.txt", "missing.d64", "out.d64"});
  EXPECT_EQ(disk.err,
            "namequilt-compose: missing.d64: Couldn't open disk file: No such file or directory\n");
  write("short.d64", "not a disk");
  EXPECT_EQ(compose({"art.txt", "short.d64", "out.d64"}).err,
            "namequilt-compose: short.d64: Disk file is not a valid D64\n");
  EXPECT_FALSE(exists(dir / "out.d64"));
}

TEST_F(ComposeTest, TheOutputMayBeTheInputAndIsReplacedWhole) {
  write("art.txt", "FIRST\n");
  ASSERT_EQ(compose({"--blank", "art.txt", "disk.d64"}).status, 0);
  write("art.txt", "SECOND\n");
  ASSERT_EQ(compose({"--start=2", "art.txt", "disk.d64", "disk.d64"}).status, 0);
  const Bytes disk = image("disk.d64");
  EXPECT_EQ(Bytes(disk.begin() + sector18(1) + 5, disk.begin() + sector18(1) + 10),
            bytes_of("FIRST"));
  EXPECT_EQ(Bytes(disk.begin() + sector18(1) + 32 + 5, disk.begin() + sector18(1) + 32 + 11),
            bytes_of("SECOND"));
  EXPECT_TRUE(temporary_files_in(dir.path).empty());
}

}  // namespace
}  // namespace namequilt::e2e
