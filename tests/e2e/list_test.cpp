// namequilt-list as a user meets it: the usage text, options, the images it
// refuses, and listings of images made here and by the independent cc1541.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "disk_builder.h"
#include "e2e_support.h"
#include "peer_tools.h"
#include "process.h"

namespace namequilt::e2e {
namespace {

using testing::find_installed_program;
using testing::format_blank_image;
using testing::ProcessOptions;
using testing::ProcessResult;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Runs the built namequilt-list as a separate process and checks its exit status, both output
// streams and the files it leaves behind. The fixture gives a test its own directory with a blank
// disk.d64, and run() starts the tool inside it, so tests can name files relatively. Images are
// assembled in memory and written out, or made by cc1541 so that a second program has laid out the
// directory. The expected endings are status 0 for a listing, 1 for a disk or picture that cannot
// be handled and 2 for a wrong command line. Tests that depend on an optional program or picture
// library skip themselves when it is absent.
const std::string kListTool = NAMEQUILT_LIST_EXE;

// Compared byte for byte with the tool's output, so a change to the help text must be made here
// too. The --png and --gif lines depend on the build: for --gif a build with giflib is asked about
// first, then a Windows build, and what is left is a build without the library. The std::string
// around each choice is needed because two plain literals cannot be joined with +.
const std::string kUsage =
    "Shows a D64, D71 or D81 disk image's directory as a C64 lists it.\n"
    "usage: namequilt-list [options] disk\n"
    "       namequilt-list [options] --art[=form] [--asm=syntax] [--petscii] disk\n"
    "\n"
    "Options:\n"
    "  -h,-?,--help                Print this text and exit\n"
    "  --version                   Print the version and exit\n"
    "  --screen                    The machine's 25 rows as LIST leaves them, LOAD above\n"
    "  --lower                     Start in the lower/upper case character set\n"
    "  --color[=WHEN]              Colours and reverse video: auto (on a terminal), always or "
    "never\n"
    "  --plain                     The same as --color=never\n" +
    std::string(NAMEQUILT_LIST_HAS_PNG
                    ? "  --png FILE                  Also draw the listing as a PNG picture into "
                      "FILE; - is standard output, instead of the listing\n"
                    : "  --png FILE                  Not available: built without libpng\n") +
    std::string(NAMEQUILT_LIST_HAS_GIF
                    ? "  --gif FILE                  Also draw the listing as it plays, as an "
                      "animated GIF, into FILE; - is standard output, instead of the listing\n"
                : NAMEQUILT_E2E_WINDOWS_EXECUTABLES
                    ? "  --gif FILE                  Not available in the Windows build\n"
                    : "  --gif FILE                  Not available: built without giflib "
                      "(libgif-dev)\n") +
    "  --art[=FORM]                The entries as art, files as {file NAME} in the typed form: "
    "typed, numbers, petmate, c-array, screen, screen-prg, seq or asm; typed is the default, "
    "numbers are PETSCII, screen-prg loads at $0400, and the binary forms (seq, screen, "
    "screen-prg) go only into a file or a pipe\n"
    "  --asm SYNTAX                For --art=asm: kickass, acme, ca65 or 64tass\n"
    "  --petscii                   For --art=asm: PETSCII codes instead of screen codes\n"
    "  --double-sided              A D71 as a 1571 in double-sided mode lists it (a C128, or "
    "U0>M1): both sides; otherwise side 0 alone, as a C64 meets it at power-on\n"
    "  --explain                   After the listing, each name's bytes and what the drive, "
    "LIST and the screen editor do with every byte that is not a plain character\n";
// Follows the message of a command line error (status 2). Failures with status 1 end without it.
const std::string kTryHelp = "Try 'namequilt-list --help' for more information.\n";

// A 16-character disk name, so that no padding shows in the header.
constexpr std::string_view kDiskName = "NAMEQUILT LISTS!";
// A 35-track disk has 683 sectors. Track 18 with its 19 sectors is not counted as free, which
// leaves 664.
const std::string kBlankListing =
    "0 \"NAMEQUILT LISTS!\" NQ 2A\n"
    "664 BLOCKS FREE.\n";

// Labels a case in a failure report. The quotes make an empty argument or one with blanks visible:
// {"--png", "x"} gives "args: '--png' 'x'", and no arguments give just "args:".
std::string joined(const std::vector<std::string>& args) {
  std::string text = "args:";
  for (const auto& arg : args) text += " '" + arg + "'";
  return text;
}

// GoogleTest builds a new fixture object for each test, so files left in dir by one test are not
// seen by the next.
class ListTest : public ::testing::Test {
 protected:
  // Runs after the members are initialised, so blank already holds the finished image here. Tests
  // may overwrite or add files, but blank itself is const and serves as the reference.
  void SetUp() override { write_file(dir / "disk.d64", blank); }

  // The options come by value, so setting the directory does not alter the caller's copy. A
  // working directory set by the caller is overwritten: relative names in args are taken from dir.
  ProcessResult run(const std::vector<std::string>& args, ProcessOptions options = {}) {
    options.working_directory = dir.path;
    return testing::run_process(kListTool, args, options);
  }

  TempDir dir;
  // The image that kBlankListing describes. A change to the name or the ID here must be made in
  // that text as well.
  const Bytes blank = format_blank_image(35, false, kDiskName, "NQ").bytes;
};

// Help wins over whatever else is wrong with the command line: no disk, a disk that does not
// exist, or the unknown option --x before it.
TEST_F(ListTest, UsageTextOnHelpWithStatus0) {
  const std::vector<std::vector<std::string>> cases = {{"-?"},
                                                       {"-h"},
                                                       {"--help"},
                                                       {"disk.d64", "--help"},
                                                       {"--help", "missing.d64"},
                                                       {"--png", "x", "-?"},
                                                       {"--x", "-?"}};
  for (const auto& args : cases) {
    SCOPED_TRACE(joined(args));
    const ProcessResult result = run(args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, kUsage);
    EXPECT_EQ(result.err, "");
  }
  // In the case {"--png", "x", "-?"} the x is the picture's file name, and a run that prints the
  // help must not create it.
  EXPECT_FALSE(exists(dir / "x"));
}

TEST_F(ListTest, VersionIsTheBuildsOnStandardOutput) {
  const ProcessResult result = run({"--version"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, std::string("namequilt-list ") + NAMEQUILT_VERSION_TEXT + "\n");
  EXPECT_EQ(result.err, "");
}

// The command line itself is at fault here, hence status 2 and the hint. A disk that is named but
// cannot be read ends with status 1 instead.
TEST_F(ListTest, AMissingDiskIsACommandLineErrorWithStatus2) {
  const std::vector<std::vector<std::string>> cases = {{}, {"--plain"}, {"--lower", "--plain"}};
  for (const auto& args : cases) {
    SCOPED_TRACE(joined(args));
    const ProcessResult result = run(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "namequilt-list: expected: namequilt-list [options] disk\n" + kTryHelp);
  }
}

TEST_F(ListTest, RefusesUnknownOptionsAndExtraArgumentsWithStatus2) {
  // err holds the middle of the message; the tool's name before it and the hint after it are added
  // in the check. In the case "--art numbers disk.d64" the form is not joined with =, so numbers
  // counts as the disk and disk.d64 as one argument too many. The hint for a misspelt option keeps
  // no value: --colour=always is answered with --color.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"-x", "disk.d64"}, "unknown option -x"},
      {{"disk.d64", "--colour"}, "unknown option --colour; did you mean --color?"},
      {{"disk.d64", "--colour=always"}, "unknown option --colour=always; did you mean --color?"},
      {{"--scren", "disk.d64"}, "unknown option --scren; did you mean --screen?"},
      {{"-disk.d64"},
       "unknown option -disk.d64; a file of that name is ./-disk.d64 or -- -disk.d64"},
      {{"disk.d64", "other.d64"}, "expected: namequilt-list [options] disk"},
      {{"--art", "numbers", "disk.d64"},
       "expected: namequilt-list [options] --art[=form] [--asm=syntax] [--petscii] disk"},
      {{"disk.d64", "--png"}, "--png: 1 required FILE missing"},
      {{"--color=yes", "disk.d64"}, "--color: yes not in {auto,always,never}"},
      {{"--art=png", "disk.d64"},
       "--art: png not in {typed,numbers,petmate,c-array,screen,screen-prg,seq,asm}"},
      {{"--plain=no", "disk.d64"}, "--plain takes no value"},
      {{"disk.d64", "--gif"}, "--gif: 1 required FILE missing"},
      {{"--gfi", "x.gif", "disk.d64"}, "unknown option --gfi; did you mean --gif?"},
      {{"--explian", "disk.d64"}, "unknown option --explian; did you mean --explain?"},
      // Arguments echoed in a message cannot send the terminal a control.
      {{"--\x1b]0;title\x07", "disk.d64"}, "unknown option --\\x1b]0;title\\x07"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(joined(c.args));
    const ProcessResult result = run(c.args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "namequilt-list: " + c.err + "\n" + kTryHelp);
  }
}

// A leading dash makes an argument an option unless the path starts with ./ or the argument stands
// after --, which ends the options.
TEST_F(ListTest, PathsMayStartWithADashAndComeFromPipes) {
  write_file(dir / "-disk.d64", blank);
  EXPECT_EQ(run({"./-disk.d64"}).out, kBlankListing);
  EXPECT_EQ(run({"--plain", "--", "-disk.d64"}).out, kBlankListing);
  ProcessOptions from_pipe;
  // The child's standard input is the image file, which the tool then opens under the name
  // /dev/stdin. The image's size must therefore be checked without relying on a .d64 name.
  from_pipe.stdin_path = dir / "disk.d64";
  const ProcessResult piped = run({"--plain", "/dev/stdin"}, from_pipe);
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.out, kBlankListing);
}

// Three failures at different points: a file that opens but has a wrong size, one that does not
// exist, and a directory in place of a file.
TEST_F(ListTest, RefusesImagesOfOtherSizesAndFilesItCannotRead) {
  Bytes short_image = blank;
  // One byte less than the smallest accepted size: 174848 becomes 174847, the number that the
  // message must report.
  short_image.pop_back();
  write_file(dir / "short.d64", short_image);
  ::mkdir((dir / "folder").c_str(), 0755);

  const struct {
    std::string path;
    std::string out;
    std::string err;
  } cases[] = {
      // The refusals namequilt has for a disk, after the tool and the file.
      {"short.d64", "",
       "namequilt-list: short.d64: Disk file is not a valid D64, D71 or D81: 174847 bytes, not one "
       "of the sizes taken: 174848, 175531, 196608, 197376, 205312, 206114 (D64); 349696, 351062 "
       "(D71); 819200, 822400 (D81)\n"},
      {"missing.d64", "",
       "namequilt-list: missing.d64: Couldn't open disk file: No such file or directory\n"},
      {"folder", "", "namequilt-list: folder: Couldn't open disk file: Is a directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const ProcessResult result = run({c.path});
    // Status 1, not 2: the command line was well formed and the disk is what failed. The message
    // names the file and carries no hint about --help.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
  }
}

// A loop in the chain, where the drive would list forever, ends the listing
// after the entries before it, without the free count; the link's message
// goes to standard error and no picture is written.
TEST_F(ListTest, ABrokenDirectoryChainEndsTheListingWithItsMessage) {
  // The link named in the message is the one that leads back to a sector already listed. With 1 to
  // 4 and 4 to 1, both files are listed and then 18/1 is reported; with 4 to 4 it is 18/4. In the
  // first case sector 1 links to itself, so "TWO" in sector 4 is not reached and must not appear.
  const struct {
    std::vector<std::array<int, 3>> links;  // sector, link track, link sector
    std::string out;
    std::string err;
  } cases[] = {
      {{{1, 18, 1}},
       "0 \"NAMEQUILT LISTS!\" NQ 2A\n1    \"ONE\"              PRG\n",
       "Directory contains invalid T/S link to 18/1\n"},
      {{{1, 18, 4}, {4, 18, 1}},
       "0 \"NAMEQUILT LISTS!\" NQ 2A\n1    \"ONE\"              PRG\n"
       "2    \"TWO\"              PRG\n",
       "Directory contains invalid T/S link to 18/1\n"},
      {{{1, 18, 4}, {4, 18, 4}},
       "0 \"NAMEQUILT LISTS!\" NQ 2A\n1    \"ONE\"              PRG\n"
       "2    \"TWO\"              PRG\n",
       "Directory contains invalid T/S link to 18/4\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    // A fresh copy for each case, so the links set for one case do not carry over into the next.
    DiskImage image{blank};
    testing::place_file(image, 1, 0, {.type = testing::kPrg, .name = "ONE", .blocks = 1});
    testing::place_file(image, 4, 0, {.type = testing::kPrg, .name = "TWO", .blocks = 2});
    // Each link is {sector, link track, link sector}; the casts narrow the ints of the table to
    // the bytes that a link consists of.
    for (const auto& link : c.links) {
      testing::set_link(image, link[0], static_cast<std::uint8_t>(link[1]),
                        static_cast<std::uint8_t>(link[2]));
    }
    write_file(dir / "broken.d64", image.bytes);
    // Both pictures are asked for in one run, so the checks below show that a broken chain stops
    // either of them from being written, while the part of the listing before the break is still
    // printed.
    const ProcessResult result = run({"--png", "broken.png", "--gif", "broken.gif", "broken.d64"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "namequilt-list: broken.d64: " + c.err);
    EXPECT_FALSE(exists(dir / "broken.png"));
    EXPECT_FALSE(exists(dir / "broken.gif"));
  }
}

// In a BASIC program a zero byte ends a line, so LIST breaks the entry in two there. The second
// part's number is read low byte first from the closing quote ($22) and a blank ($20): 34 + 32 *
// 256 = 8226.
TEST_F(ListTest, ZeroInANameGarblesTheListing) {
  DiskImage image{blank};
  // The length 5 must be given: a string_view made from the literal alone would end at the zero
  // byte and hold just "AB".
  testing::place_file(image, 1, 0,
                      {.type = testing::kPrg, .name = std::string_view("AB\0CD", 5), .blocks = 1});
  write_file(dir / "zero.d64", image.bytes);
  const ProcessResult result = run({"zero.d64"});
  // A garbled listing is what the machine would show and not an error, so the run still succeeds.
  EXPECT_EQ(result.status, 0);
  // "CD" is read as the next line's link, the closing quote and a blank as
  // its number.
  EXPECT_EQ(result.out,
            "0 \"NAMEQUILT LISTS!\" NQ 2A\n"
            "1    \"AB\n"
            "8226            PRG\n"
            "664 BLOCKS FREE.\n");
}

TEST_F(ListTest, WritesThePictureAndStillPrintsTheListing) {
  if (!NAMEQUILT_LIST_HAS_PNG) GTEST_SKIP() << "namequilt-list was built without libpng";
  const ProcessResult result = run({"--png", "out.png", "disk.d64"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, kBlankListing);
  EXPECT_EQ(result.err, "");
  const auto png = read_file(dir / "out.png");
  // An assertion that ends the test, because the next line reads eight bytes and would run past
  // the end of a shorter file.
  ASSERT_GE(png.size(), 8u);
  // The eight-byte signature that begins a PNG file. This proves the kind of file, not its
  // picture.
  EXPECT_EQ(std::string(png.begin(), png.begin() + 8), "\x89PNG\r\n\x1a\n");
}

// Standard output stays empty although the disk is readable, so the listing must be held back
// until the picture has been dealt with. The test needs no skip: a build without libpng also
// refuses with status 1, an empty standard output and a message.
TEST_F(ListTest, PrintsNoListingWhenThePictureCannotBeWritten) {
  const ProcessResult result = run({"--png", "no/such/dir/out.png", "disk.d64"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err, "");
}

// On a terminal the listing comes in colour and reverse video; `script` gives
// the tool a terminal as its standard output.
TEST_F(ListTest, ColoursOnATerminalUnlessPlainIsAskedFor) {
  const auto script = find_installed_program("script");
  if (!script) GTEST_SKIP() << "script (util-linux) is not installed";
  // script runs the command through a shell: -c gives the command, -e passes on its exit status,
  // without which the status checks would say nothing about the tool, and -q drops script's own
  // messages. The typescript goes to /dev/null. The single quotes keep paths with blanks whole,
  // and the disk is named through dir because no working directory is set here.
  const auto on_terminal = [&](const std::string& options) {
    return testing::run_process(
        *script,
        {"-qec", "'" + kListTool + "' " + options + " '" + dir / "disk.d64" + "'", "/dev/null"});
  };
  // A terminal escape sequence: 0 resets, 38;2 sets the text colour and 48;2 the background, each
  // as red, green and blue. The header's sequence below has an added 7 for reverse video.
  const std::string light_blue_on_blue = "\x1b[0;38;2;108;94;181;48;2;53;40;121m";
  const ProcessResult styled = on_terminal("");
  EXPECT_EQ(styled.status, 0);
  // "0 " in light blue on blue, then the header reversed, each row reset.
  EXPECT_TRUE(styled.out.starts_with(light_blue_on_blue + "0 " +
                                     "\x1b[0;38;2;108;94;181;48;2;53;40;121;7m\"NAMEQUILT"))
      << styled.out;
  EXPECT_NE(styled.out.find("\x1b[0m"), std::string::npos);

  // --plain also wins over --color=always, here in the order in which it comes last.
  for (const std::string options : {"--plain", "--color=never", "--color=always --plain"}) {
    SCOPED_TRACE(options);
    const ProcessResult plain = on_terminal(options);
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.out.find('\x1b'), std::string::npos) << plain.out;
    // Looks for a part of the text and not the whole listing, because a terminal usually turns
    // each line end into a carriage return and a line feed.
    EXPECT_NE(plain.out.find("664 BLOCKS FREE."), std::string::npos) << plain.out;
  }
}

// NO_COLOR and a dumb terminal turn the styles off unless --color asks for
// them; --color=always styles even a file.
TEST_F(ListTest, ColorOptionNoColorAndDumbTerminals) {
  const auto script = find_installed_program("script");
  if (!script) GTEST_SKIP() << "script (util-linux) is not installed";
  // The environment is set by env inside the command, so it reaches the tool itself. Several
  // NAME=value pairs may be given, separated by blanks.
  const auto on_terminal = [&](const std::string& environment, const std::string& options) {
    return testing::run_process(*script, {"-qec",
                                          "env " + environment + " '" + kListTool + "' " + options +
                                              " '" + dir / "disk.d64" + "'",
                                          "/dev/null"});
  };
  // An empty NO_COLOR counts as not set. Naming --color at all, even as --color=auto, puts
  // NO_COLOR aside, and auto then finds the terminal that script provides. For a dumb terminal the
  // table shows --color=always bringing the styles back.
  const struct {
    std::string environment;
    std::string options;
    bool styled;
  } cases[] = {
      {"TERM=xterm", "", true},
      {"NO_COLOR=1 TERM=xterm", "", false},
      {"NO_COLOR= TERM=xterm", "", true},
      {"NO_COLOR=1 TERM=xterm", "--color", true},
      {"NO_COLOR=1 TERM=xterm", "--color=auto", true},
      {"TERM=dumb", "", false},
      {"TERM=dumb", "--color=always", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.environment + " " + c.options);
    const ProcessResult result = on_terminal(c.environment, c.options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out.find('\x1b') != std::string::npos, c.styled) << result.out;
  }
  // run() captures the output, so there is no terminal here and the styles can come from the
  // option alone.
  const ProcessResult to_file = run({"--color=always", "disk.d64"});
  EXPECT_TRUE(to_file.out.starts_with("\x1b[0;38;2;108;94;181;48;2;53;40;121m0 ")) << to_file.out;
}

// --- Listings of images written by cc1541 --------------------------------

struct PeerFile {
  std::string name;  // as given to cc1541: lower case stands for PETSCII upper case
  // Put before the file's -f and -w on the cc1541 command line.
  std::vector<std::string> options;
  // Bytes of data written; it decides how many sectors the file takes from the free count.
  std::size_t size;
  // With its quotes and whatever the listing shows after the closing one, as in "SPLIT",8,1. At
  // most 18 characters, which expected_line relies on.
  std::string shown_name;
  std::string type;  // as the listing shows it, with its '*' and '<'
  // The count stored in the directory entry. It need not match the size: "counted" is listed with
  // 1500 blocks but holds 100 bytes.
  unsigned blocks;
};

// One line of a plain listing as a C64 shows it.
std::string expected_line(const PeerFile& file) {
  // Fewer blanks follow a longer number, so names line up: one blank is always added below, which
  // gives 1 + 4, 2 + 3 and 3 + 2 places. With four digits the name moves one place to the right,
  // as for 1500: 4 + 2.
  const std::size_t blanks = file.blocks < 10 ? 3 : file.blocks < 100 ? 2 : 1;
  // The quotes and the 16 name bytes take 18 places, padded with blanks.
  std::string line = std::to_string(file.blocks) + " " + std::string(blanks, ' ') + file.shown_name;
  // The subtraction is unsigned, so a shown_name of more than 18 characters would ask for an
  // enormous string. The 16-character name with its two quotes comes to exactly 18 and gets no
  // padding.
  line += std::string(18 - file.shown_name.size(), ' ');
  // The '*' of a file that was not closed takes the place of the blank before the type, so the
  // types stay in one column.
  line += file.type.starts_with('*') ? file.type : " " + file.type;
  return line;
}

TEST_F(ListTest, ListsTheNamesCc1541Wrote) {
  const auto cc1541 = find_installed_program("cc1541");
  if (!cc1541) GTEST_SKIP() << "cc1541 is not installed";

  // Covers a file type, a locked file, one left open, a count that differs from the size, a name
  // of full length and names with one-, two-, three- and four-digit counts. In the last one the
  // code $a0 ends the name: the closing quote is shown there and the rest of the field follows it.
  const std::vector<PeerFile> files = {
      {"first", {}, 100, "\"FIRST\"", "PRG", 1},
      {"second", {"-T", "SEQ"}, 600, "\"SECOND\"", "SEQ", 3},
      {"locked one", {"-P"}, 2600, "\"LOCKED ONE\"", "PRG<", 11},
      {"open file", {"-T", "USR", "-O"}, 100, "\"OPEN FILE\"", "*USR", 1},
      {"big", {}, 30000, "\"BIG\"", "PRG", 119},
      {"counted", {"-B", "1500"}, 100, "\"COUNTED\"", "PRG", 1500},
      {"sixteen chars ab", {}, 300, "\"SIXTEEN CHARS AB\"", "PRG", 2},
      {"split#a0,8,1", {}, 100, "\"SPLIT\",8,1", "PRG", 1},
  };
  std::vector<std::string> args = {"-q", "-n", "namequilt lists!", "-i", "pd 2a"};
  unsigned used = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string data = dir / ("file" + std::to_string(i));
    write_file(data, std::string(files[i].size, 'x'));
    args.insert(args.end(), files[i].options.begin(), files[i].options.end());
    // -w comes last in the group, after the options and the name that apply to the file it writes.
    args.insert(args.end(), {"-f", files[i].name, "-w", data});
    // A sector carries 254 bytes of a file after its two link bytes, and the division rounds up:
    // 100 bytes take (100 + 253) / 254 = 1 sector, 600 take 3 and 2600 take 11. The sum over all
    // the files is 139.
    used += static_cast<unsigned>((files[i].size + 253) / 254);
  }
  args.push_back(dir / "peer.d64");
  const ProcessResult made = testing::run_process(*cc1541, args);
  ASSERT_EQ(made.status, 0) << made.out << made.err;

  std::string expected = "0 \"NAMEQUILT LISTS!\" PD 2A\n";
  for (const PeerFile& file : files) expected += expected_line(file) + "\n";
  // Subtracts the sectors really used and not the listed counts, since 1500 alone would exceed the
  // disk: 664 - 139 = 525.
  expected += std::to_string(664 - used) + " BLOCKS FREE.\n";

  const ProcessResult result = run({"peer.d64"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, expected);
  EXPECT_EQ(result.err, "");

  // In the other character set the same codes show as lower-case letters.
  std::string lower;
  // The whole listing changes, including the header, the file types and "BLOCKS FREE."; digits,
  // quotes and punctuation stay as they are.
  for (const char c : expected)
    lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  EXPECT_EQ(run({"--lower", "--plain", "peer.d64"}).out, lower);
}

// --- The machine's screen --------------------------------------------------

// The rows that stand above a listing on the machine, as plain text.
const std::string kRowsBeforeTheListing =
    "\n"
    "    **** COMMODORE 64 BASIC V2 ****\n"
    "\n"
    " 64K RAM SYSTEM  38911 BASIC BYTES FREE\n"
    "\n"
    "READY.\n"
    "LOAD\"$\",8\n"
    "\n"
    "SEARCHING FOR $\n"
    "LOADING\n"
    "READY.\n"
    "LIST\n"
    "\n";

std::size_t line_count(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST_F(ListTest, ScreenShowsExactlyTheMachinesTwentyFiveRows) {
  // Thirteen rows before the listing, two of the listing and "READY." make 16, so nine empty rows
  // fill the screen up to 25.
  const std::string expected =
      kRowsBeforeTheListing + kBlankListing + "READY.\n" + std::string(25 - 16, '\n');
  const ProcessResult plain = run({"--screen", "--plain", "disk.d64"});
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.out, expected);
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(line_count(plain.out), 25u);

  // Styled: 25 full rows, each in the C64's colours.
  const ProcessResult styled = run({"--color=always", "disk.d64", "--screen"});
  EXPECT_EQ(styled.status, 0);
  // The escape sequences add no line ends, so counting them still counts rows.
  EXPECT_EQ(line_count(styled.out), 25u);
  EXPECT_NE(styled.out.find("READY."), std::string::npos);
  // Without --screen the same disk is its two listing rows.
  EXPECT_EQ(run({"--plain", "disk.d64"}).out, kBlankListing);
}

// The height a picture of `rows` text rows has: the border above and below,
// eight pixels a row, doubled.
std::uint32_t png_height(const Bytes& png) {
  // The height is the second number of a PNG's first chunk: 8 bytes of signature, 4 of length, 4
  // of chunk type and 4 of width come before it, so it stands at bytes 20 to 23, highest byte
  // first. A shorter file gives 0, which no expected height equals.
  if (png.size() < 24) return 0;
  // Each byte is widened before the shift; as a plain int, a first byte of $80 or more moved up by
  // 24 bits would not fit.
  return (std::uint32_t{png[20]} << 24) | (std::uint32_t{png[21]} << 16) |
         (std::uint32_t{png[22]} << 8) | std::uint32_t{png[23]};
}

// Thirty files written by cc1541: on the machine the banner, the LOAD lines,
// the header and the first eight files have scrolled off the top.
TEST_F(ListTest, ScreenOfALongDiskCc1541MadeShowsItsLastRows) {
  const auto cc1541 = find_installed_program("cc1541");
  if (!cc1541) GTEST_SKIP() << "cc1541 is not installed";
  std::vector<std::string> args = {"-q", "-n", "namequilt lists!", "-i", "pd 2a"};
  for (int n = 1; n <= 30; ++n) {
    const std::string data = dir / ("file" + std::to_string(n));
    write_file(data, std::string(100, 'x'));
    // The files are written in the order of their numbers, and the expected rows below count on
    // the directory keeping that order.
    args.insert(args.end(), {"-f", "file " + std::to_string(n), "-w", data});
  }
  args.push_back(dir / "long.d64");
  const ProcessResult made = testing::run_process(*cc1541, args);
  ASSERT_EQ(made.status, 0) << made.out << made.err;

  // The machine has printed 13 rows before the listing, the header, 30 files, the free count and
  // "READY.", and the cursor stands on the row after them: 47 rows, of which 22 have scrolled
  // away. That leaves files 9 to 30, two rows of text and the empty last row.
  std::string expected;
  for (int n = 9; n <= 30; ++n) {
    const std::string name = "\"FILE " + std::to_string(n) + "\"";
    // 19 places are the 18 of the quoted name and the blank before the type: "FILE 9" with its
    // quotes has 8 characters and gets 11 blanks.
    expected += "1    " + name + std::string(19 - name.size(), ' ') + "PRG\n";
  }
  // Each file of 100 bytes takes one sector: 664 - 30 = 634. The second line end is the empty row
  // of the cursor.
  expected += "634 BLOCKS FREE.\nREADY.\n\n";
  const ProcessResult result = run({"--screen", "--plain", "long.d64"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, expected);
  EXPECT_EQ(result.err, "");

  // The picture holds the same 25 rows; the whole listing's is taller.
  if (!NAMEQUILT_LIST_HAS_PNG) GTEST_SKIP() << "namequilt-list was built without libpng";
  const ProcessResult screen_png = run({"--screen", "--png", "screen.png", "long.d64"});
  ASSERT_EQ(screen_png.status, 0) << screen_png.err;
  EXPECT_EQ(screen_png.out, expected);
  ASSERT_EQ(run({"--png", "whole.png", "long.d64"}).status, 0);
  // Four border rows above and below, 8 pixels a row, drawn twice as large.
  EXPECT_EQ(png_height(read_file(dir / "screen.png")), (25u + 8u) * 16u);
  // The whole listing has 32 rows: the header, 30 files and the free count. That gives (32 + 8) *
  // 16 = 640 pixels, against 528 for the screen.
  EXPECT_EQ(png_height(read_file(dir / "whole.png")), (32u + 8u) * 16u);
}

// --- The listing as it plays ----------------------------------------------

// A disk whose listing scrolls off the machine's screen: 30 files.
DiskImage long_disk(DiskImage image) {
  // Static, so the strings are made once and stay alive for the rest of the run, whatever still
  // refers to their text.
  static const std::array<std::string, 30> names = [] {
    std::array<std::string, 30> made;
    for (std::size_t n = 0; n < made.size(); ++n) made[n] = "FILE " + std::to_string(n + 1);
    return made;
  }();
  // Eight entries fit in a directory sector: files 1 to 8 go to sector 1, 9 to 16 to sector 2, 17
  // to 24 to sector 3 and the last six to sector 4.
  for (std::size_t n = 0; n < names.size(); ++n) {
    testing::place_file(image, 1 + static_cast<int>(n / 8), static_cast<int>(n % 8),
                        {.type = testing::kPrg, .name = names[n], .blocks = 1});
    // After the last entry of a full sector, links it to the next one: n = 7 links sector 1 to
    // 18/2 and n = 23 links sector 3 to 18/4. Sector 4 is not full, so its link is left as it was.
    if (n % 8 == 7) testing::set_link(image, 1 + static_cast<int>(n / 8), 18, 2 + n / 8);
  }
  return image;
}

// The GIF, read back by Pillow, has more than one frame, and its last frame
// is the PNG picture pixel for pixel: for a plain listing, one that scrolls
// off the machine's screen (and makes the whole listing tall) and one with a
// clear code, in both views.
// A picture named "-" is all that goes to standard output: the same bytes
// as in a file, without the listing. Never onto a terminal, never into the
// disk itself, and two pictures are never written into one file.
TEST_F(ListTest, APictureOfDashGoesAloneToStandardOutput) {
  const struct {
    std::string option;
    bool built;
    std::string kind;
  } pictures[] = {{"--png", NAMEQUILT_LIST_HAS_PNG != 0, "PNG"},
                  {"--gif", NAMEQUILT_LIST_HAS_GIF != 0, "GIF"}};
  for (const auto& picture : pictures) {
    SCOPED_TRACE(picture.option);
    // Goes on to the next picture instead of skipping, so a build with one of the two libraries
    // still has that one tested, and the checks after the loop run in any build.
    if (!picture.built) continue;
    const ProcessResult to_file = run({picture.option, "picture", "disk.d64"});
    ASSERT_EQ(to_file.status, 0) << to_file.err;
    const ProcessResult to_output = run({picture.option, "-", "disk.d64"});
    EXPECT_EQ(to_output.status, 0);
    EXPECT_EQ(to_output.err, "");
    EXPECT_TRUE(same_bytes(bytes_of(to_output.out), read_file(dir / "picture")));
    // The dash must not be taken as a file name as well.
    EXPECT_FALSE(exists(dir / "-"));

    const std::string refused =
        "namequilt-list: standard output: Couldn't write " + picture.kind + " file: ";
    ProcessOptions options;
    options.working_directory = dir.path;
    // The arguments after the command become $0 and $1 in the shell. The output must be opened
    // with >>, since > would empty the disk before the tool could read it and the refusal would
    // then be for another reason.
    const ProcessResult into_disk = testing::run_process(
        "/bin/sh", {"-c", "\"$0\" \"$1\" - disk.d64 >> disk.d64", kListTool, picture.option},
        options);
    EXPECT_EQ(into_disk.status, 1);
    EXPECT_EQ(into_disk.err, refused + "Output is the disk file\n");
    EXPECT_TRUE(same_bytes(read_file(dir / "disk.d64"), blank));

    // A terminal, through script(1), which gives the command one.
    if (exists("/usr/bin/script")) {
      const ProcessResult on_terminal = testing::run_process(
          "/usr/bin/script",
          {"-qec", "'" + kListTool + "' " + picture.option + " - disk.d64", "/dev/null"}, options);
      EXPECT_EQ(on_terminal.status, 1);
      // On the terminal made by script, standard output and standard error come back as one
      // stream, so the message is looked for in out.
      EXPECT_NE(on_terminal.out.find(refused + "it is a terminal; send it to a file"),
                std::string::npos)
          << on_terminal.out;
    }
  }

  // one.png does not exist at this point, so the link leads to a missing file. The two names must
  // still be recognised as one.
  std::filesystem::create_symlink("one.png", dir / "link.png");
  const struct {
    std::vector<std::string> args;
    // The beginning of the message after the tool's name. The file is given in the spelling used
    // for --png: link.png in the case of the link.
    std::string err;
    bool through_a_link = false;  // a symbolic link as POSIX makes it, which Windows lacks
  } together[] = {
      {{"--png", "one.png", "--gif", "one.png", "disk.d64"},
       "--png and --gif name one file (one.png)"},
      {{"--png", "one.png", "--gif", "./one.png", "disk.d64"},
       "--png and --gif name one file (one.png)"},
      {{"--png", "link.png", "--gif", "one.png", "disk.d64"},
       "--png and --gif name one file (link.png)",
       true},
      {{"--png", "-", "--gif", "-", "disk.d64"}, "--png and --gif name one file (-)"},
      {{"--png", "-", "--explain", "disk.d64"}, "--explain and --png - cannot be used together"},
  };
  for (const auto& c : together) {
    if (NAMEQUILT_E2E_WINDOWS_EXECUTABLES && c.through_a_link) continue;
    SCOPED_TRACE(c.err);
    const ProcessResult result = run(c.args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    // rfind with position 0 can match only at the start, so the message must begin with this text;
    // what follows it is not checked.
    EXPECT_EQ(result.err.rfind("namequilt-list: " + c.err, 0), 0u) << result.err;
  }
  // The clash must be found before either picture is opened, or one.png would have been left
  // behind.
  EXPECT_FALSE(exists(dir / "one.png"));
}

// Plays three disks in two views and leaves the comparison of the pictures to a Python script,
// which reads both files back. It needs both encoders, as the PNG is the reference for the GIF's
// last frame.
TEST_F(ListTest, GifPlaysTheListingAndEndsOnThePngsPicture) {
  if (!NAMEQUILT_LIST_HAS_GIF) GTEST_SKIP() << "namequilt-list was built without giflib";
  if (!NAMEQUILT_LIST_HAS_PNG) GTEST_SKIP() << "namequilt-list was built without libpng";
  if (!exists(NAMEQUILT_TEST_PYTHON)) GTEST_SKIP() << NAMEQUILT_TEST_PYTHON << " is not installed";
  DiskImage plain{blank};
  testing::place_file(plain, 1, 0, {.type = testing::kPrg, .name = "ONE", .blocks = 3});
  testing::place_file(plain, 1, 1, {.type = testing::kSeq, .name = "TWO", .blocks = 12});
  // The second name holds the clear code $93, so the rows printed before it, "BEFORE" among them,
  // go away while the listing plays. Its literal is split before "AFTER" because a hexadecimal
  // escape takes in every hexadecimal digit that follows, and the A would have become part of it.
  DiskImage cleared{blank};
  testing::place_file(cleared, 1, 0, {.type = testing::kPrg, .name = "BEFORE"});
  // A shifted return ends the editor's quote mode, so the clear acts.
  testing::place_file(cleared, 1, 1,
                      {.type = testing::kPrg,
                       .name = "\x8D\x93"
                               "AFTER"});
  testing::place_file(cleared, 1, 2, {.type = testing::kPrg, .name = "LAST"});
  const struct {
    std::string name;
    DiskImage image;
  } disks[] = {{"plain", plain}, {"long", long_disk(DiskImage{blank})}, {"cleared", cleared}};
  for (const auto& disk : disks) {
    write_file(dir / (disk.name + ".d64"), disk.image.bytes);
    for (const std::vector<std::string>& view : {std::vector<std::string>{}, {"--screen"}}) {
      SCOPED_TRACE(disk.name + (view.empty() ? "" : " --screen"));
      std::vector<std::string> args = view;
      args.insert(args.end(), {"--gif", "out.gif", "--png", "out.png", disk.name + ".d64"});
      const ProcessResult listed = run(args);
      ASSERT_EQ(listed.status, 0) << listed.err;
      EXPECT_EQ(listed.err, "");
      // Asking for pictures must not change the text: it is compared with a run of the same view
      // without them.
      EXPECT_EQ(listed.out,
                run(view.empty() ? std::vector<std::string>{disk.name + ".d64"}
                                 : std::vector<std::string>{"--screen", disk.name + ".d64"})
                    .out);
      const ProcessResult read = testing::run_process(
          NAMEQUILT_TEST_PYTHON, {NAMEQUILT_GIF_CHECK_SCRIPT, dir / "out.gif", dir / "out.png"});
      // Status 77 is how the script says that the check cannot be run here; its output is then
      // shown as the reason. Any other status but 0 is a failure.
      if (read.status == 77) GTEST_SKIP() << read.out;
      ASSERT_EQ(read.status, 0) << read.out << read.err;
      // The frame count is the number after the first blank of the script's output. If that blank
      // is missing, npos + 1 wraps to 0 and the conversion starts at the first character.
      const std::size_t frames = std::stoul(read.out.substr(read.out.find(' ') + 1));
      EXPECT_GT(frames, 1u) << read.out;
      EXPECT_TRUE(read.out.ends_with("\nsame\n")) << read.out;
    }
  }
}

// The counterpart of the tests that need giflib: it runs where they skip. The option is known in
// any build, so this ends with status 1 and not as a command line error.
TEST_F(ListTest, GifIsRefusedWithWhatToInstallWhenNotBuiltIn) {
  if (NAMEQUILT_LIST_HAS_GIF) GTEST_SKIP() << "namequilt-list was built with giflib";
  const ProcessResult result = run({"--gif", "out.gif", "disk.d64"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            std::string("namequilt-list: out.gif: ") +
                (NAMEQUILT_E2E_WINDOWS_EXECUTABLES
                     ? "GIF output is not available in the Windows build of namequilt-list\n"
                     : "GIF output is not available: namequilt-list was built without "
                       "giflib (install libgif-dev and build it again)\n"));
  EXPECT_FALSE(exists(dir / "out.gif"));
}

// The shared objects the dynamic loader opened for a run, as its log
// (LD_DEBUG=files, glibc's) names them.
std::string loaded_files(const TempDir& dir, const std::vector<std::string>& args) {
  const std::string log_directory = dir / "loader-log";
  // A test calls this several times with the same directory; without the removal, libraries from
  // an earlier run would seem to be loaded by this one.
  std::filesystem::remove_all(log_directory);
  std::filesystem::create_directory(log_directory);
  ProcessOptions options;
  options.working_directory = dir.path;
  // The loader adds the process number to the name in LD_DEBUG_OUTPUT, so the log's full name is
  // not known beforehand. It therefore gets a directory of its own, and whatever is found there is
  // read.
  options.environment = {"LD_DEBUG=files", "LD_DEBUG_OUTPUT=" + log_directory + "/log"};
  const ProcessResult result = testing::run_process(kListTool, args, options);
  // An EXPECT, as the ASSERT macros can be used only in functions that return nothing. After a
  // failed run the log is still returned.
  EXPECT_EQ(result.status, 0) << result.err;
  std::string log;
  for (const auto& entry : std::filesystem::directory_iterator(log_directory)) {
    const std::vector<unsigned char> bytes = read_file(entry.path().string());
    log.append(bytes.begin(), bytes.end());
  }
  return log;
}

// The picture encoders and their libraries are loaded only by a run that
// writes a picture; each picture loads what it needs.
TEST_F(ListTest, OnlyARunThatWritesAPictureLoadsThePictureLibraries) {
  if (NAMEQUILT_ENCODER_MODULE_FILE[0] == '\0') {
    GTEST_SKIP() << "this build links the picture encoders in";
  }
  const std::string plain = loaded_files(dir, {"--plain", "disk.d64"});
  EXPECT_NE(plain.find("file=libc.so"), std::string::npos) << plain;  // the log is read
  // The dot in "libz." keeps other libraries whose names begin the same way, such as libzstd, from
  // matching.
  for (const char* library : {"namequilt-encoders", "libpng", "libz.", "libgif"}) {
    EXPECT_EQ(plain.find(library), std::string::npos) << library << " loaded by a plain run";
  }
  // Each picture the build has; one it was built without is refused before
  // anything is loaded.
  std::vector<std::vector<std::string>> pictures;
  if (NAMEQUILT_LIST_HAS_PNG) pictures.push_back({"--png", "out.png"});
  if (NAMEQUILT_LIST_HAS_GIF) pictures.push_back({"--gif", "out.gif"});
  if (pictures.empty()) GTEST_SKIP() << "namequilt-list was built without libpng and giflib";
  for (const std::vector<std::string>& picture : pictures) {
    // Each picture has a run of its own, so a library found in the log was loaded for that picture
    // and not for the other one.
    std::vector<std::string> args = picture;
    args.push_back("disk.d64");
    const std::string log = loaded_files(dir, args);
    EXPECT_NE(log.find("namequilt-encoders"), std::string::npos) << picture[0] << ":\n" << log;
    const char* library = picture[0] == "--png" ? "libpng" : "libgif";
    EXPECT_NE(log.find(library), std::string::npos) << picture[0] << ":\n" << log;
  }
}

// The encoders' module is looked for beside the executable, where an
// installation puts it, and nowhere else: not in the working directory,
// not on a library path from the environment.
TEST_F(ListTest, FindsThePictureEncodersBesideTheExecutableOnly) {
  if (NAMEQUILT_ENCODER_MODULE_FILE[0] == '\0') {
    GTEST_SKIP() << "this build links the picture encoders in";
  }
  if (!NAMEQUILT_LIST_HAS_PNG) GTEST_SKIP() << "namequilt-list was built without libpng";
  namespace fs = std::filesystem;
  const fs::path module = NAMEQUILT_ENCODER_MODULE_FILE;
  // The executable is copied to a new place because the build's own copy can find its module. Here
  // there is none at first, and copies in the working directory and on LD_LIBRARY_PATH serve as
  // bait.
  const fs::path bin = fs::path(dir.path) / "prefix" / "bin";
  fs::create_directories(bin);
  fs::copy_file(kListTool, bin / "namequilt-list");
  fs::copy_file(module, fs::path(dir.path) / module.filename());  // in the working directory
  ProcessOptions options;
  options.working_directory = dir.path;
  options.environment = {"LD_LIBRARY_PATH=" + dir.path};
  const std::string tool = (bin / "namequilt-list").string();
  // Works on the text of the path alone, so it can take out a ".." before the directory exists.
  // The message checked below shows the path as the tool puts it together, without this step.
  const std::string installed =
      (bin / NAMEQUILT_MODULE_DIRECTORY / module.filename()).lexically_normal().string();

  const ProcessResult missing =
      testing::run_process(tool, {"--png", "out.png", "disk.d64"}, options);
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "namequilt-list: out.png: PNG output is not available: " + bin.string() +
                             "/" + NAMEQUILT_MODULE_DIRECTORY + "/" + module.filename().string() +
                             " is missing\n");
  EXPECT_FALSE(exists(dir / "out.png"));
  // A plain listing needs no module.
  EXPECT_EQ(testing::run_process(tool, {"--plain", "disk.d64"}, options).out, kBlankListing);

  // The one change between the failing run and the next is the module in its installed place, so
  // the success that follows is due to that.
  fs::create_directories(fs::path(installed).parent_path());
  fs::copy_file(module, installed);
  const ProcessResult found = testing::run_process(tool, {"--png", "out.png", "disk.d64"}, options);
  EXPECT_EQ(found.status, 0) << found.err;
  ASSERT_EQ(run({"--png", "build.png", "disk.d64"}).status, 0);
  // The tool run where it was built makes the reference picture, so the copied one must draw the
  // same bytes.
  EXPECT_EQ(read_file(dir / "out.png"), read_file(dir / "build.png"));
}

// Runs in builds without libpng, where the PNG tests skip. Nothing is listed and no file is made,
// though the disk itself is fine.
TEST_F(ListTest, PngIsRefusedWithWhatToInstallWhenNotBuiltIn) {
  if (NAMEQUILT_LIST_HAS_PNG) GTEST_SKIP() << "namequilt-list was built with libpng";
  const ProcessResult result = run({"--png", "out.png", "disk.d64"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            std::string("namequilt-list: out.png: ") +
                (NAMEQUILT_E2E_WINDOWS_EXECUTABLES
                     ? "PNG output is not available in the Windows build of namequilt-list\n"
                     : "PNG output is not available: namequilt-list was built without "
                       "libpng (install libpng-dev and build it again)\n"));
  EXPECT_FALSE(exists(dir / "out.png"));
}

}  // namespace
}  // namespace namequilt::e2e
