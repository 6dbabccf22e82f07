// namequilt-compose run as a user runs it: on disks made by cc1541 with real
// files, read back by cc1541 and cbmconvert.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "case_names.h"
#include "e2e_support.h"
#include "peer_tools.h"
#include "process.h"

namespace namequilt::e2e {
namespace {

using testing::extract_with_cbmconvert;
using testing::find_installed_program;
using testing::ListedEntry;
using testing::parse_cc1541_listing;
using testing::ProcessOptions;
using testing::ProcessResult;
using testing::read_file;
using testing::run_process;
using testing::TempDir;
using testing::write_file;

// A PETSCII name as cc1541 -a gives it back: the name bytes, unpadded.
std::vector<std::uint8_t> name(const std::string& text) {
  // Copies the characters one to one, so the text must be written in upper case, digits and
  // punctuation, where ASCII and PETSCII agree. No $A0 padding is added: name("GAME") is four
  // bytes, and an expected name with blanks in it must spell those blanks out.
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// The type is the raw directory byte, not a file type number: bit 7 marks a closed file, bit 6 a
// locked one and the low bits the kind. So 0x82 is a closed PRG, 0x80 a closed DEL (the default
// for art rows), 0x81 a closed SEQ and 0xC1 a locked, closed SEQ.
ListedEntry entry(const std::string& text, int type, int blocks) {
  return ListedEntry{name(text), type, blocks};
}

// GoogleTest builds a new fixture object for each test, so each test starts in a directory of its
// own and can reuse names such as art.txt and out.d64. Within one test the directory is shared by
// all runs, which is why some tests remove out.d64 before checking that a later run did not write
// it.
class ComposeTest : public ::testing::Test {
 protected:
  // Runs the tool with the test's directory as its working directory, so arguments can be bare
  // file names. The tool repeats those names in its messages, and the exact comparisons of
  // standard error work because no temporary path appears in them.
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
  // Prepares game.d64, the disk the peer tests start from. A skip or a failed ASSERT in here keeps
  // the test body from running, so the bodies can rely on both tool paths being set and on the
  // disk existing. GTEST_SKIP returns from this function alone, so a derived SetUp that calls it
  // has to look at IsSkipped() before it goes on.
  void SetUp() override {
    const auto cc1541 = find_installed_program("cc1541");
    const auto cbmconvert = find_installed_program("cbmconvert");
    if (!cc1541 || !cbmconvert) GTEST_SKIP() << "needs cc1541 and cbmconvert";
    cc1541_ = *cc1541;
    cbmconvert_ = *cbmconvert;
    // The two files get different contents, so a swapped pair of directory entries shows up as a
    // byte mismatch. The values wrap at 256: byte 37 of LOADER is 259, stored as 3. GAME starts
    // with 0x5A, LOADER with 0.
    for (std::size_t i = 0; i < loader_.size(); ++i) loader_[i] = static_cast<std::uint8_t>(i * 7);
    for (std::size_t i = 0; i < game_.size(); ++i) game_[i] = static_cast<std::uint8_t>(i ^ 0x5A);
    write_file(dir / "loader.prg", loader_);
    write_file(dir / "game.prg", game_);
    // The names of the source files play no part in the directory; -f gives the name for the -w
    // that follows it. In the id, "#a0" is one byte, so the five id bytes are R, 1, $A0, 2, A.
    // Tests that change just the first two rely on the other three staying.
    const ProcessResult made = run_process(
        cc1541_, {"-q", "-n", "release", "-i", "r1#a02a", "-f", "loader", "-w", dir / "loader.prg",
                  "-f", "game", "-w", dir / "game.prg", dir / "game.d64"});
    ASSERT_EQ(made.status, 0) << made.out << made.err;
  }

  // Reads an image's directory through cc1541, an independent reader, so that an error shared by
  // the project's own reader and writer would still be seen. The result holds the listed entries
  // in order, each with unpadded name, type byte and block count.
  std::vector<ListedEntry> listing(const std::string& file) {
    // cc1541 is given a copy, so whatever it does to its argument cannot change the image that
    // later checks read. Tests call this more than once, and without overwrite_existing the second
    // copy would fail because copy.d64 is already there.
    std::filesystem::copy_file(dir / file, dir / "copy.d64",
                               std::filesystem::copy_options::overwrite_existing);
    const ProcessResult listed = run_process(cc1541_, {"-q", "-m", "-a", dir / "copy.d64"});
    // This has to be EXPECT: the ASSERT macros return without a value and do not compile in a
    // function that returns one. After a failed run the parser still gets whatever was printed,
    // and the comparison in the test fails as well.
    EXPECT_EQ(listed.status, 0) << listed.err;
    return parse_cc1541_listing(listed.out);
  }

  // Extracts the files with cbmconvert, which follows the sector chains from the directory
  // entries. The map's keys are file names with their type as extension, in lower case, such as
  // "loader.prg", so a test sees both the name and the data an entry leads to.
  std::map<std::string, Bytes> extracted(const std::string& file) {
    return extract_with_cbmconvert(cbmconvert_, dir / file, dir / "extract");
  }

  // Both real files, byte for byte, under the names given.
  void expect_files_kept(const std::map<std::string, Bytes>& files, const std::string& loader,
                         const std::string& game) {
    // The counts are asserted first because at() throws for a missing key, and the thrown error
    // would not name the file. A failed ASSERT leaves this helper but not the calling test, which
    // goes on with its next check.
    ASSERT_EQ(files.count(loader), 1u) << loader;
    ASSERT_EQ(files.count(game), 1u) << game;
    EXPECT_EQ(files.at(loader), loader_);
    EXPECT_EQ(files.at(game), game_);
  }

  // Both paths are empty until SetUp has found the tools, so nothing may run them before that.
  std::string cc1541_;
  std::string cbmconvert_;
  // The sizes decide the block counts the tests expect. A sector carries 254 data bytes, so 600
  // bytes take 254 + 254 + 92, three blocks, and 254 bytes fill exactly one. Changing a size
  // changes the 3 and the 1 in the expected listings. Parentheses are needed: braces would mean a
  // list holding one value.
  Bytes loader_ = Bytes(600);
  Bytes game_ = Bytes(254);
};

// The art has three rows: ONE, TWO and an empty line, which still becomes an entry with an
// all-padding name; the last newline ends that line and starts no fourth row. All rows take the
// type and block count from the options, while LOADER and GAME keep their own.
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
  // The disk name is a 16-byte field at offset 0x90 of sector 18/0. "MY DEMO" fills seven bytes,
  // 0x90 to 0x96, and the byte checked next must already be $A0 padding rather than a rest of the
  // old name "RELEASE".
  EXPECT_EQ(Bytes(out.begin() + kTrack18 + 0x90, out.begin() + kTrack18 + 0x97), name("MY DEMO"));
  EXPECT_EQ(out[kTrack18 + 0x97], 0xA0);
  // The five bytes from 0xA2 are the two id characters, a $A0 and the DOS type. --id D1 gives two
  // characters, so the $A0 and "2A" that cc1541 wrote must still be there.
  EXPECT_EQ(Bytes(out.begin() + kTrack18 + 0xA2, out.begin() + kTrack18 + 0xA7),
            (Bytes{'D', '1', 0xA0, '2', 'A'}));
  const auto files = extracted("out.d64");
  expect_files_kept(files, "loader.prg", "game.prg");
  // Five, because cbmconvert also writes out the three art rows: they are PRG entries. Two real
  // files plus ONE, TWO and the nameless row make the count.
  EXPECT_EQ(files.size(), 5u);
}

// Entry numbers start at 1, so --start=2 passes over LOADER. Row 1 falls on GAME, which changes
// its name but keeps type, block count and data, and extraction finds GAME's bytes under
// renamed.prg. Row 2 lands behind the files and becomes a new entry with the defaults, closed DEL
// and 0 blocks.
TEST_F(ComposePeerTest, StartLeavesTheEntriesBeforeItAndRenamesTheFilesItReaches) {
  write("art.txt", "RENAMED\nART\n");
  const ProcessResult run =
      compose({"--start=2", "--rename-files", "art.txt", "game.d64", "out.d64"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(listing("out.d64"),
            (std::vector<ListedEntry>{entry("LOADER", 0x82, 3), entry("RENAMED", 0x82, 1),
                                      entry("ART", 0x80, 0)}));
  expect_files_kept(extracted("out.d64"), "loader.prg", "renamed.prg");
}

// The first run leaves four rows of type PRG behind the files. The second must still see those as
// art and not as programs, or --after-files would start behind A4. It puts B1 where A1 was, and
// --clear-rest scratches A2 to A4, which the shorter art no longer covers.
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
  // Sector 18/1 starts 256 bytes after 18/0, and byte 2 of a directory entry is its type. Type 0
  // makes the slot free, so art row 1 can take entry 1 and row 2 then meets GAME in entry 2. The
  // expected message names exactly that row and that entry.
  disk[kTrack18 + 256 + 2] = 0x00;  // LOADER scratched
  write_file(dir / "gap.d64", disk);
  write("art.txt", "ONE\nTWO\n");
  const ProcessResult run = compose({"art.txt", "gap.d64", "out.d64"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "namequilt-compose: gap.d64: art row 2 would rename the file \"GAME\" (entry 2): "
            "place files with {file ...} in typed art, start after them with --after-files, or "
            "allow it with --rename-files\n");
  EXPECT_FALSE(exists(dir / "out.d64"));
}

// Two situations with the same art and type. On game.d64 the row renames LOADER, which stays a
// real program, so nothing is loaded by mistake and no warning is due. On a blank disk the row is
// itself the first PRG entry, with no program behind it, and the warning appears.
TEST_F(ComposePeerTest, PrgArtBeforeTheFirstProgramIsWarnedAbout) {
  write("art.txt", "LOGO\n");
  const ProcessResult run = compose(
      {"--start", "1", "--rename-files", "--type", "PRG", "art.txt", "game.d64", "out.d64"});
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");  // entry 1 is LOADER, kept and renamed
  ASSERT_EQ(compose({"--blank", "--type", "PRG", "art.txt", "blank.d64"}).status, 0);
  // The same command runs again to capture its message; the run before it is there to assert the
  // status. It also shows that an existing blank.d64 is simply replaced.
  const ProcessResult blank = compose({"--blank", "--type", "PRG", "art.txt", "blank.d64"});
  EXPECT_EQ(blank.err,
            "namequilt-compose: warning: entry 1 is an art row of type PRG before the first real "
            "program; LOAD\"*\",8 would load it\n");
}

// Type byte 0xC1 is closed (0x80) plus locked (0x40) plus SEQ (1), and 65535 is the largest count
// the two block bytes can hold. The $A0 inside the first name has to survive with the "1" after
// it: padding is what stands at the end of a name, not each $A0 in it.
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

// Editor files as artists' editors save them, made here.
struct Cell {
  // An int and not a byte, because editors use codes that are no screen codes, and the tests need
  // 256 and 257. From 0 to 127 the code is a plain screen code; adding 128 gives the same
  // character in reverse.
  int code;
  // The C64 colour number, 0 to 15. A directory name has no room for it, so in these tests it
  // matters for the notices about dropped colours and for the notes of --check, not for the bytes
  // written.
  int colour;
};
using Screen = std::vector<std::vector<Cell>>;  // rows of cells

// A Petmate workspace of `version` (1-4) with the keys that version writes.
std::string petmate_workspace(int version, const std::vector<Screen>& screens,
                              const std::string& charset) {
  // Builds the JSON by hand, so the text is exactly what the test says it is. Each screen must
  // have at least one row, because its width is read from row 0. The charset goes in unescaped: a
  // caller who wants special characters in it has to pass them as JSON escapes.
  std::string json = "{\"version\":" + std::to_string(version) + ",\"screens\":[";
  // Lists the frames by index in the order they are stored, so two screens give [0,1]. These
  // indexes and the names below start at 0, while --frame counts from 1: --frame=2 picks the frame
  // named screen_1.
  for (std::size_t i = 0; i < screens.size(); ++i) json += (i ? "," : "") + std::to_string(i);
  json += "],\"framebufs\":[";
  for (std::size_t f = 0; f < screens.size(); ++f) {
    const Screen& screen = screens[f];
    json += f ? ",\n" : "\n";
    json += "{\"width\":" + std::to_string(screen[0].size()) +
            ",\"height\":" + std::to_string(screen.size()) +
            ",\"backgroundColor\":6,\"borderColor\":14,\"charset\":\"" + charset +
            "\",\"name\":\"screen_" + std::to_string(f) + "\"";
    // The key is left out below version 3, as is "attr" on each cell below version 4. That makes
    // the four versions really different inputs, so a reader that insists on one of these keys
    // fails for the older ones.
    if (version >= 3) json += ",\"borderOn\":false";
    json += ",\"zoom\":{\"zoomLevel\":2,\"alignment\":\"left\"},\"framebuf\":[";
    for (std::size_t y = 0; y < screen.size(); ++y) {
      json += y ? ",\n[" : "\n[";
      for (std::size_t x = 0; x < screen[y].size(); ++x) {
        // The std::string around the key text is needed: the separator before it is a plain
        // character pointer, and two of those cannot be added with +.
        json += (x ? "," : "") + std::string("{\"code\":") + std::to_string(screen[y][x].code) +
                ",\"color\":" + std::to_string(screen[y][x].colour);
        if (version >= 4) json += ",\"attr\":0";
        json += "}";
      }
      json += "]";
    }
    json += "]}";
  }
  return json + "],\"customFonts\":{}}\n";
}

// A C array as a PETSCII editor exports one frame: border, background, the
// codes a screen row a line, the colours, and the META line.
std::string c_array(const Screen& screen, const std::string& meta) {
  // The first two values are border 14 and background 6. A 40x25 frame then has 1000 codes and
  // 1000 colours, 2002 values in all. A reader can only find where the colours start if it knows
  // the frame's size, which is what the META line gives.
  std::string text = "unsigned char frame0000[]={// border,bg,chars,colors\n14,6,\n";
  // Walks the same screen twice, first for the codes and then for the colours, because the format
  // keeps the two blocks apart. Each value is followed by a comma, the last one too, so a reader
  // must accept a comma before the closing brace.
  for (const bool colours : {false, true}) {
    for (const auto& row : screen) {
      for (const Cell& cell : row) text += std::to_string(colours ? cell.colour : cell.code) + ",";
      text += "\n";
    }
  }
  // The META text is passed on as given, in the form "40 25 C64 upper": width, height, machine and
  // character set. It is not checked against the screen, so the caller has to keep the two in
  // step.
  return text + "};\n// META: " + meta + "\n";
}

// Screen codes in the form of text: letters, digits and punctuation as the
// screen codes of the upper set; colour `colour`.
std::vector<Cell> cells_of(const std::string& text, int colour) {
  std::vector<Cell> cells;
  // Characters from '@' to '_' (0x40 to 0x5F) move down by 0x40, so 'A' becomes 1 and 'H' becomes
  // 8. Blanks, digits, quotes and punctuation below '@' have equal values in both codes and stay.
  // Lower-case letters are outside the range and would come out as other characters, so the tests
  // pass capitals.
  for (const char c : text) cells.push_back({c >= '@' && c <= '_' ? c - '@' : c, colour});
  return cells;
}

// The PETSCII code a C64 screen code is typed with, for the codes used here.
std::uint8_t petscii_of(int screen_code) {
  // Each range of 32 codes moves as a block. 0x01 gives 0x41 (A), 0x20 stays 0x20 (blank), 0x43
  // gives 0xC3 (a line graphic), 0x60 gives 0xA0 (the shifted blank) and 0x66 gives 0xA6. The
  // argument must be below 0x80; petscii_row clears the reverse bit before it calls.
  if (screen_code < 0x20) return static_cast<std::uint8_t>(screen_code + 0x40);
  if (screen_code < 0x40) return static_cast<std::uint8_t>(screen_code);
  if (screen_code < 0x60) return static_cast<std::uint8_t>(screen_code + 0x80);
  return static_cast<std::uint8_t>(screen_code + 0x40);
}

// Gives the name expected for a row of plain cells. Masking with 0x7F drops the reverse bit, so
// this is no model of how reverse cells are written: those become control codes, and the tests for
// them spell out their bytes instead. Nothing is padded or trimmed.
std::vector<std::uint8_t> petscii_row(const std::vector<Cell>& row) {
  std::vector<std::uint8_t> name;
  for (const Cell& cell : row) name.push_back(petscii_of(cell.code & 0x7F));
  return name;
}

// A 16-wide logo as directory art is drawn: a box of line graphics around
// two lines of 14 characters, in two colours.
Screen directory_logo(const std::string& first, const std::string& second) {
  Screen logo;
  std::vector<Cell> top{{0x55, 14}}, bottom{{0x4A, 14}};
  // Both edges grow together: one corner, 14 line cells and the closing corner added below make 16
  // cells.
  for (int i = 0; i < 14; ++i) top.push_back({0x43, 14}), bottom.push_back({0x43, 14});
  top.push_back({0x49, 14});
  bottom.push_back({0x4B, 14});
  logo.push_back(top);
  for (const std::string& text : {first, second}) {
    std::vector<Cell> row{{0x42, 14}};
    const auto inner = cells_of(text, 1);
    row.insert(row.end(), inner.begin(), inner.end());
    row.push_back({0x42, 14});
    logo.push_back(row);
  }
  logo.push_back(std::vector<Cell>(16, Cell{0x66, 11}));  // a checkered line
  logo.push_back(bottom);
  return logo;
}

// The entries compose should make from a screen when no type or block count is asked for: closed
// DEL (0x80) with 0 blocks, one for each row. It suits rows that end in a drawn character, as the
// logo's do, because cc1541's listing leaves out padding and the expected name must be unpadded
// too.
std::vector<ListedEntry> art_entries(const Screen& screen) {
  std::vector<ListedEntry> entries;
  for (const auto& row : screen) entries.push_back(ListedEntry{petscii_row(row), 0x80, 0});
  return entries;
}

// Two different logos are stored so that picking the wrong frame is visible: --frame=2 has to give
// the second. The same command runs for each workspace version, and the result must not depend on
// it. The art starts at entry 3, behind LOADER and GAME.
TEST_F(ComposePeerTest, PetmateWorkspacesOfEveryVersionGoBehindTheFiles) {
  const Screen first = directory_logo("  RELEASE #1  ", " CODE+GFX: NQ ");
  const Screen second = directory_logo("  (C) 2026    ", "  PRESS PLAY  ");
  for (int version = 1; version <= 4; ++version) {
    SCOPED_TRACE("version " + std::to_string(version));
    write("logo.petmate", petmate_workspace(version, {first, second}, "upper"));
    const ProcessResult run = compose({"--format", "petmate", "--frame=2", "--after-files",
                                       "logo.petmate", "game.d64", "out.d64"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    // The whole of standard error is compared, so the colour notice must come once and nothing
    // else with it. In particular a version the reader does not like would show here even if the
    // run succeeded.
    EXPECT_EQ(run.err,
              "namequilt-compose: logo.petmate: the selected cells use more than one colour; a "
              "name shows none, so the colours are dropped\n");
    std::vector<ListedEntry> expected{entry("LOADER", 0x82, 3), entry("GAME", 0x82, 1)};
    const auto art = art_entries(second);
    expected.insert(expected.end(), art.begin(), art.end());
    EXPECT_EQ(listing("out.d64"), expected);
    const auto files = extracted("out.d64");
    expect_files_kept(files, "loader.prg", "game.prg");
  }
  // Without --format the workspace is known by its content; frame 1 is the
  // first of framebufs.
  write("logo.json", petmate_workspace(2, {first, second}, "upper"));
  // Here the form is not given, and --start 3 does by number what --after-files did above.
  // Standard error also holds the colour notice, so the line that --verbose adds is searched for
  // rather than compared as a whole.
  const ProcessResult automatic =
      compose({"--verbose", "--start", "3", "logo.json", "game.d64", "auto.d64"});
  ASSERT_EQ(automatic.status, 0) << automatic.err;
  EXPECT_NE(automatic.err.find("namequilt-compose: logo.json: read as petmate, 5 rows\n"),
            std::string::npos)
      << automatic.err;
  const auto listed = listing("auto.d64");
  // The size, two files and five logo rows, is asserted before the iterator arithmetic below,
  // which would run past the end of a shorter listing.
  ASSERT_EQ(listed.size(), 7u);
  EXPECT_EQ(std::vector<ListedEntry>(listed.begin() + 2, listed.end()), art_entries(first));
  expect_files_kept(extracted("auto.d64"), "loader.prg", "game.prg");
}

TEST_F(ComposePeerTest, AFullScreenCArrayGivesTheNamesOfItsArea) {
  // A 40x25 screen: the logo at x 12, y 5, other drawing around it (reverse
  // cells among it), and colours everywhere.
  Screen screen(25, std::vector<Cell>(40, Cell{0x20, 14}));
  const Screen logo = directory_logo("  DISK  ONE   ", "  SIDE  A     ");
  // The logo's top left cell lands at x 12, y 5 and its last at x 27, y 9. That is exactly what
  // --area=12,5,16,5 cuts out, so an offset of one cell in any direction changes the names.
  for (std::size_t y = 0; y < logo.size(); ++y) {
    for (std::size_t x = 0; x < 16; ++x) screen[5 + y][12 + x] = logo[y][x];
  }
  // Surrounds the logo with cells that would disturb the result if they were read. 0xA0 and 0xE6
  // are reverse cells that no byte in a name shows, so taking one would stop the run. The column
  // is drawn after the rows and so owns the corners.
  for (int x = 0; x < 40; ++x) screen[0][x] = Cell{0xA0, 2}, screen[24][x] = Cell{0x51, 7};
  for (int y = 0; y < 25; ++y) screen[y][0] = Cell{0xE6, 5};
  write("screen.c", c_array(screen, "40 25 C64 upper"));
  const ProcessResult run =
      compose({"--area=12,5,16,5", "--after-files", "screen.c", "game.d64", "out.d64"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "namequilt-compose: screen.c: the selected cells use more than one colour; a name "
            "shows none, so the colours are dropped\n");
  std::vector<ListedEntry> expected{entry("LOADER", 0x82, 3), entry("GAME", 0x82, 1)};
  const auto art = art_entries(logo);
  expected.insert(expected.end(), art.begin(), art.end());
  EXPECT_EQ(listing("out.d64"), expected);
  expect_files_kept(extracted("out.d64"), "loader.prg", "game.prg");

  // The same rows from part of the area, a narrow one padded with blanks.
  const ProcessResult narrow = compose({"--format=c-array", "--area", "13,6,6,2", "--type=seq",
                                        "--after-files", "screen.c", "game.d64", "narrow.d64"});
  ASSERT_EQ(narrow.status, 0) << narrow.err;
  EXPECT_EQ(narrow.err, "") << "one colour in the area";
  const auto listed = listing("narrow.d64");
  ASSERT_EQ(listed.size(), 4u);
  EXPECT_EQ(listed[2], (ListedEntry{name("  DISK          "), 0x81, 0}));
  EXPECT_EQ(listed[3], (ListedEntry{name("  SIDE          "), 0x81, 0}));
}

TEST_F(ComposeTest, ReverseCellsAreTheirControlCodesRefusedWithTheirCellOrTakenPlain) {
  Screen screen{cells_of("PLAY", 1)};
  // Turns the A of PLAY into reverse A: code 0x01 becomes 0x81. The three runs below differ just
  // in --reverse, and so in what becomes of this one cell.
  screen[0][2].code |= 0x80;
  write("rvs.petmate", petmate_workspace(2, {screen}, "upper"));
  // Inside the quotes, reverse A is what the control code $01 shows.
  const ProcessResult control = compose({"rvs.petmate", "--blank", "out.d64"});
  ASSERT_EQ(control.status, 0) << control.err;
  Bytes out = image("out.d64");
  // A name starts 5 bytes into its entry, after two link bytes, the type and the first track and
  // sector, and is 16 bytes long. These offsets, 5 and 21, return in the later checks on images.
  // The reverse A is stored as 0x81 - 0x80 = 0x01.
  EXPECT_EQ(Bytes(out.begin() + sector18(1) + 5, out.begin() + sector18(1) + 21),
            bytes_of("PL\x01Y            "));
  // Takes away the first run's output, so that the check after the refused run shows that this run
  // wrote nothing.
  std::filesystem::remove(dir / "out.d64");
  const ProcessResult refused = compose({"--reverse=refuse", "rvs.petmate", "--blank", "out.d64"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "namequilt-compose: rvs.petmate: frame 1, x 2, y 0: reverse cell (screen code $81) "
            "cannot stand in a name with --reverse=refuse; --reverse=plain takes it as its plain "
            "character\n");
  EXPECT_FALSE(exists(dir / "out.d64"));
  // With plain the reverse bit is dropped without a notice: 0x81 is read as 0x01 and stored as the
  // letter A. The name is then an ordinary PLAY filled with blanks.
  const ProcessResult plain = compose({"--reverse=plain", "rvs.petmate", "--blank", "out.d64"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.err, "");
  out = image("out.d64");
  EXPECT_EQ(Bytes(out.begin() + sector18(1) + 5, out.begin() + sector18(1) + 21),
            bytes_of("PLAY            "));
}

// A 16 x 20 workspace drawn in the "dirart" font, as directory art is
// drawn: empty cells (code 256) around it and reverse cells inside the
// names' quotes. It composes with no option at all.
TEST_F(ComposeTest, ADirartWorkspaceWithEmptyAndReverseCellsComposesAsItIs) {
  Screen screen(20, std::vector<Cell>(16, Cell{256, 14}));
  // Writes ROW0 to ROW19 over the left of the rows. Ten texts have four characters and ten have
  // five, 90 cells in all. With the two reverse cells set below, 92 of the 320 cells are no longer
  // empty, which leaves the 228 the notice must count.
  for (int y = 0; y < 20; ++y) {
    const std::vector<Cell> text = cells_of("ROW" + std::to_string(y), 1);
    std::copy(text.begin(), text.end(), screen[y].begin());
  }
  // Reverse codes $81 to $9F stand for the control codes $01 to $1F, so 0x92 must be stored as
  // 0x12. Codes $C0 to $DF stand for $80 to $9F, so 0xD3 on the next line must become 0x93. Both
  // cells are in the part of the row the text does not reach.
  screen[2][6] = {0x92, 1};   // reverse R: reverse on inside the quotes
  screen[3][10] = {0xD3, 1};  // reverse heart: clear
  write("dirart.petmate", petmate_workspace(4, {screen}, "dirart"));
  const ProcessResult run = compose({"dirart.petmate", "--blank", "out.d64"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("dirart.petmate: 228 cells are the editor's empty cell (code 256), "
                         "taken as a blank ($20) as its exporters write it\n"),
            std::string::npos)
      << run.err;
  const Bytes out = image("out.d64");
  // Finds the name of an entry counted from 0. Eight entries fit a sector, and the chain on a
  // blank disk goes 18/1, 18/4, 18/7. Entry 19 is thus in sector 7, slot 3, and its name starts at
  // 3 * 32 + 5 = 101 in that sector. Twenty rows do not reach a fourth sector.
  const auto name_at = [&](std::size_t entry) {
    const std::size_t sector = entry / 8 == 0 ? 1 : entry / 8 == 1 ? 4 : 7;
    const auto start =
        out.begin() + static_cast<std::ptrdiff_t>(sector18(sector) + entry % 8 * 32 + 5);
    return Bytes(start, start + 16);
  };
  EXPECT_EQ(name_at(0), bytes_of("ROW0" + std::string(12, ' ')));
  EXPECT_EQ(name_at(2), bytes_of("ROW2  \x12" + std::string(9, ' ')));
  EXPECT_EQ(name_at(3), bytes_of("ROW3      \x93" + std::string(5, ' ')));
  EXPECT_EQ(name_at(19), bytes_of("ROW19" + std::string(11, ' ')));
}

// A 40 x 25 C array whose art sits in a 16-wide area: reverse cells a name
// shows inside its quotes go in with --area alone; a frame whose reverse
// cells no name shows, some inside the quotes and some after a closing
// quote, is refused naming every such cell, and nothing is written.
TEST_F(ComposeTest, AFullScreenCArrayTakesItsReverseCellsOrRefusesEveryBadOne) {
  Screen screen(25, std::vector<Cell>(40, Cell{0x20, 14}));
  // Draws codes from x 10 on, in colour 1, and leaves the rest of the row blank. The areas used
  // below start at x 10 too, so the first code is the first character of the name.
  const auto draw = [&](int y, const std::vector<int>& codes) {
    for (std::size_t x = 0; x < codes.size(); ++x) screen[y][10 + x] = {codes[x], 1};
  };
  draw(3, {0x92, 0x08, 0x09, 0xD3});  // reverse R (reverse on), H, I, reverse heart (clear)
  // A quote as a cell is allowed: it is stored as $22, and the B after it is a plain letter. What
  // a quote rules out is reverse cells after it, which the frame drawn further down shows.
  draw(4, {0x01, 0x22, 0x02});        // a quote inside the name
  write("screen.c", c_array(screen, "40 25 C64 upper"));
  const ProcessResult good = compose({"--area", "10,3,16,2", "screen.c", "--blank", "out.d64"});
  ASSERT_EQ(good.status, 0) << good.err;
  const Bytes out = image("out.d64");
  const auto name_at = [&](std::size_t entry) {
    const auto start = out.begin() + static_cast<std::ptrdiff_t>(sector18(1) + entry * 32 + 5);
    return Bytes(start, start + 16);
  };
  // The codes 0x08 and 0x09 are the letters H and I. Around them, reverse 0x92 has become 0x12 and
  // reverse 0xD3 has become 0x93, by the same two rules as for a workspace: the form of the file
  // makes no difference.
  EXPECT_EQ(name_at(0), bytes_of(std::string("\x12HI\x93") + std::string(12, ' ')));
  EXPECT_EQ(name_at(1), bytes_of("A\"B" + std::string(13, ' ')));

  // The cells stand at x 10 to 16, with the quote at x 13. 0xA0 and 0xE1 have no byte that shows
  // them, 0x80 would be $00 and 0x8D would be $0D. 0x92 was accepted in row 3 and fails here just
  // because it comes after the quote. The plain cells at x 10 and 13 are no errors.
  draw(5, {0x01, 0xA0, 0x80, 0x22, 0x92, 0x8D, 0xE1});
  write("bad.c", c_array(screen, "40 25 C64 upper"));
  // The area is now three rows high and so includes the bad one. The message must list all five
  // cells in reading order, x 11, 12, 14, 15 and 16, so that an artist can correct them in one go.
  // The program's name stands before the first line alone.
  const ProcessResult bad = compose({"--area", "10,3,16,3", "bad.c", "--blank", "bad.d64"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err,
            "namequilt-compose: bad.c: frame 1, x 11, y 5: reverse cell (screen code $a0) cannot "
            "stand in a name: no byte shows this glyph in a name (only the reverse glyphs "
            "$81-$9f and $c0-$df, but $8d, $94 and $cd); --reverse=plain takes it as its plain "
            "character\n"
            "bad.c: frame 1, x 12, y 5: reverse cell (screen code $80) cannot stand in a name: it "
            "would be $00, which ends the BASIC line; --reverse=plain takes it as its plain "
            "character\n"
            "bad.c: frame 1, x 14, y 5: reverse cell (screen code $92) stands after the name's "
            "closing quote, where a control code acts instead of showing; --reverse=plain takes "
            "it as its plain character\n"
            "bad.c: frame 1, x 15, y 5: reverse cell (screen code $8d) cannot stand in a name: it "
            "would be a return ($0d), which ends the line; --reverse=plain takes it as its plain "
            "character\n"
            "bad.c: frame 1, x 16, y 5: reverse cell (screen code $e1) cannot stand in a name: no "
            "byte shows this glyph in a name (only the reverse glyphs $81-$9f and $c0-$df, but "
            "$8d, $94 and $cd); --reverse=plain takes it as its plain character\n");
  EXPECT_FALSE(exists(dir / "bad.d64"));
}

// Screen codes 1 to 26 are capitals in one C64 character set and small letters in the other. The
// same cells must therefore be listed as "hello" or "HELLO" by the set named in the file, without
// --lower on the command line.
TEST_F(ComposeTest, TheFilesCharacterSetDecidesTheListingAndFontsAreSaid) {
  write("lower.petmate", petmate_workspace(3, {{cells_of("HELLO", 1)}}, "lower"));
  const ProcessResult lower = compose({"--dry-run", "--blank", "lower.petmate"});
  ASSERT_EQ(lower.status, 0) << lower.err;
  EXPECT_NE(lower.out.find("\"hello           \""), std::string::npos) << lower.out;
  write("upper.petmate", petmate_workspace(3, {{cells_of("HELLO", 1)}}, "upper"));
  EXPECT_NE(compose({"--dry-run", "--blank", "upper.petmate"}).out.find("\"HELLO           \""),
            std::string::npos);

  // A font of the editor's own is no reason to stop: the codes are still valid, just drawn
  // differently on a C64. So the run succeeds and writes the disk, and standard error says what
  // will look different.
  write("font.petmate", petmate_workspace(4, {{cells_of("HELLO", 1)}}, "custom_1"));
  const ProcessResult font = compose({"--blank", "font.petmate", "out.d64"});
  ASSERT_EQ(font.status, 0) << font.err;
  EXPECT_EQ(font.err,
            "namequilt-compose: font.petmate: frame 1 uses the font \"custom_1\", not one of the "
            "C64's own: its codes are kept, but a C64 shows them in its own glyphs\n");
}

// A workspace drawn in an editor's own font holds a code 257 on one row: an
// area that leaves that row out is taken, one that takes it is refused.
TEST_F(ComposeTest, ACodeAbove256StopsTheRunOnlyInsideTheArea) {
  Screen screen{cells_of("TOP ROW", 1), cells_of("MIDDLE", 1), cells_of("LAST ROW", 1)};
  // MIDDLE has six letters, so the bad cell stands at x 6, y 1. The rows are filled to 16 cells
  // afterwards, because the workspace takes its width from the first row.
  screen[1].push_back({257, 1});
  for (auto& row : screen) row.resize(16, Cell{0x20, 1});
  write("dirart.petmate", petmate_workspace(2, {screen}, "dirart"));
  const std::string notice =
      "namequilt-compose: dirart.petmate: frame 1 uses the font \"dirart\", not one of the "
      "C64's own: its codes are kept, but a C64 shows them in its own glyphs\n";

  // Row 2 alone is taken, and the code in row 1 is not looked at. The font is still mentioned,
  // since it applies to the whole frame. The next run takes the bad row but stops at x 5, which
  // shows that the columns count as well as the rows.
  const ProcessResult outside =
      compose({"--area", "0,2,16,1", "--dry-run", "--blank", "dirart.petmate"});
  ASSERT_EQ(outside.status, 0) << outside.err;
  EXPECT_EQ(outside.err, notice);
  EXPECT_NE(outside.out.find("\"LAST ROW        \""), std::string::npos) << outside.out;
  ASSERT_EQ(compose({"--area", "0,0,6,2", "--blank", "dirart.petmate", "left.d64"}).status, 0)
      << "the code stands at x 6, right of the area";

  // Rows 1 and 2 are taken, so the run stops at the bad cell. The position in the message is that
  // of the frame, y 1, and not that of the area, where the same cell is in row 0. This lets the
  // run on the whole frame give the very same text.
  const ProcessResult inside =
      compose({"--area", "0,1,16,2", "--blank", "dirart.petmate", "out.d64"});
  EXPECT_EQ(inside.status, 1);
  EXPECT_EQ(inside.err,
            "namequilt-compose: dirart.petmate: frame 1, x 6, y 1: code 257 of the font "
            "\"dirart\" is not a C64 screen code: only codes 0-255 are\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "out.d64"));
  EXPECT_EQ(compose({"--blank", "dirart.petmate", "whole.d64"}).err, inside.err)
      << "the whole frame takes it too";
}

// Control bytes from the file and from the command line reach the terminal
// escaped, in notices and in failures alike.
TEST_F(ComposeTest, ControlBytesInNamesFromFilesAndArgumentsAreShownEscaped) {
  // The doubled backslashes put JSON escapes into the file, and the tool's parser turns them into
  // real control bytes. Raw control bytes are not allowed inside a JSON string. Printed as they
  // are, these would set the terminal's title and clear its screen, so the message must show them
  // as \x1b and \x07.
  write("font.petmate",
        petmate_workspace(4, {{cells_of("HELLO", 1)}}, "\\u001b]0;PWNED\\u0007\\u001b[2J"));
  const ProcessResult font = compose({"--blank", "font.petmate", "out.d64"});
  ASSERT_EQ(font.status, 0) << font.err;
  EXPECT_EQ(
      font.err,
      "namequilt-compose: font.petmate: frame 1 uses the font \"\\x1b]0;PWNED\\x07\\x1b[2J\", "
      "not one of the C64's own: its codes are kept, but a C64 shows them in its own "
      "glyphs\n");

  // The same for a name given as an argument. No such file exists, and the error that says so
  // repeats the name, again with the escape byte spelled out.
  const ProcessResult name = compose({"--blank", "a\x1b[2J.txt", "out.d64"});
  EXPECT_EQ(name.status, 1);
  EXPECT_EQ(name.err,
            "namequilt-compose: a\\x1b[2J.txt: Couldn't open art file: No such file or "
            "directory\n");
}

TEST_F(ComposeTest, ScreenDumpsTakeAWidthOrSayTheyAssumeForty) {
  // A dump of 1000 bytes is 40 x 25 codes with no colours after them. The text goes to row 2, x 3,
  // which is offset 40 * 2 + 3 = 83. The area 3,2,5,1 finds it only if the rows are taken as 40
  // cells wide, the assumption the notice reports.
  Bytes dump(1000, 0x20);
  const std::string text = "HELLO";
  for (std::size_t i = 0; i < text.size(); ++i) dump[40 * 2 + 3 + i] = text[i] - '@';
  write_file(dir / "screen.bin", dump);
  const ProcessResult run = compose({"--area", "3,2,5,1", "--blank", "screen.bin", "out.d64"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "namequilt-compose: screen.bin: no --width given: read as 40 cells a row, 25 rows, "
            "no colours\n");
  Bytes out = image("out.d64");
  EXPECT_EQ(Bytes(out.begin() + sector18(1) + 5, out.begin() + sector18(1) + 21),
            bytes_of("HELLO           "));

  // The first two bytes are the load address, low byte first, and must not be taken as cells:
  // counted as codes they would shift all names by two. The 32 codes after them make two rows at
  // --width 16.
  Bytes prg{0x00, 0x04};  // loaded at $0400, the screen
  for (const char c : std::string("ROW ONE         ROW TWO         ")) {
    prg.push_back(static_cast<std::uint8_t>(c >= '@' ? c - '@' : c));
  }
  write_file(dir / "art.prg", prg);
  const ProcessResult sixteen = compose({"--width", "16", "--blank", "art.prg", "out.d64"});
  ASSERT_EQ(sixteen.status, 0) << sixteen.err;
  EXPECT_EQ(sixteen.err, "");
  out = image("out.d64");
  // The second row is checked, in the second entry, 32 bytes on. It is the one that shows a wrong
  // width or a load address left in, because each would move the text between the rows.
  EXPECT_EQ(Bytes(out.begin() + sector18(1) + 32 + 5, out.begin() + sector18(1) + 32 + 21),
            bytes_of("ROW TWO         "));
}

// Status 2 marks an error in the command line, where status 1 marks a run that failed on its
// files. Whether an option fits can be known only after the form of the art is recognised, so the
// message names that form and what the option is meant for.
TEST_F(ComposeTest, OptionsForOtherFormsAreACommandLineError) {
  write("art.txt", "HELLO\n");
  const ProcessResult run = compose({"--frame", "2", "--blank", "art.txt", "out.d64"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err,
            "namequilt-compose: art.txt: read as typed, which --frame does not apply to: it is "
            "for editor files (petmate, c-array, screen, seq, png)\n"
            "Try 'namequilt-compose --help' for more information.\n");
  EXPECT_FALSE(exists(dir / "out.d64"));
  // An area needs four numbers; three are a malformed option and give status 2 as well.
  EXPECT_EQ(compose({"--area=1,2,3", "--blank", "art.txt", "out.d64"}).status, 2);
  write("one.petmate", petmate_workspace(1, {{cells_of("A", 1)}}, "upper"));
  const ProcessResult width = compose({"--width=16", "--blank", "one.petmate", "out.d64"});
  EXPECT_EQ(width.status, 2);
  EXPECT_EQ(width.err,
            "namequilt-compose: one.petmate: read as petmate, which --width does not apply to: it "
            "is for screen dumps\nTry 'namequilt-compose --help' for more information.\n");
  EXPECT_FALSE(exists(dir / "out.d64"));
  // --petscii says what codes numbers and bytes are; typed text and editor
  // cells are no such codes.
  const ProcessResult petscii = compose({"--petscii", "--blank", "art.txt", "out.d64"});
  EXPECT_EQ(petscii.status, 2);
  EXPECT_EQ(petscii.err,
            "namequilt-compose: art.txt: read as typed, which --petscii does not apply to: it is "
            "for codes given as numbers or bytes (numbers, binary)\n"
            "Try 'namequilt-compose --help' for more information.\n");
  EXPECT_EQ(compose({"--petscii", "--blank", "one.petmate", "out.d64"}).status, 2);
  EXPECT_FALSE(exists(dir / "out.d64"));
  // Sixteen numbers are recognised as the numbers form, where --petscii does apply, so the same
  // option now passes. $41 to $50 are the PETSCII letters A to P, one full row.
  write("codes.txt", "$41 $42 $43 $44 $45 $46 $47 $48 $49 $4a $4b $4c $4d $4e $4f $50\n");
  EXPECT_EQ(compose({"--petscii", "--blank", "codes.txt", "out.d64"}).status, 0);
}

// One bad input with the message it must draw. The options come before the file name on the
// command line. The content is a std::string because a case may need zero bytes in it, and the
// text in what also serves to name the test.
struct BadEditorFileCase {
  const char* what;
  std::string file;
  std::string content;
  std::vector<std::string> options;
  std::string message;  // after the file name: ": what" or ":line:column: what"
};

class ComposeBadEditorFile : public ComposeTest,
                             public ::testing::WithParamInterface<BadEditorFileCase> {};

TEST_P(ComposeBadEditorFile, IsNamedWithWhatIsWrongAndWritesNothing) {
  // The output file exists before the run with a known content. A tool that opened or shortened it
  // before it had read the art would destroy that content. The search for temporary files at the
  // end shows that a failed run cleans up after itself.
  const BadEditorFileCase& bad = GetParam();
  write(bad.file, bad.content);
  write_file(dir / "out.d64", std::string("keep me"));
  std::vector<std::string> args = bad.options;
  args.insert(args.end(), {bad.file, "--blank", "out.d64"});
  const ProcessResult run = compose(args);
  EXPECT_EQ(run.status, 1) << bad.what;
  EXPECT_EQ(run.err, "namequilt-compose: " + bad.file + bad.message + "\n") << bad.what;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(image("out.d64"), bytes_of("keep me"));
  EXPECT_TRUE(temporary_files_in(dir.path).empty());
}

// The two halves make a workspace with one frame of one cell. The first ends inside the frame's
// object, after a comma, so a case can put further keys such as "charset" between them, each with
// its own comma.
const std::string kOneCell = R"({"version":2,"framebufs":[{"width":1,"height":1,)";
const std::string kOneCellBuffer = R"("framebuf":[[{"code":1,"color":1}]]}]})";

// Positions are counted from 1: the broken JSON has 61 characters, so the missing value is
// reported at column 62. A frame without a charset is taken as "upper", which is why the case with
// code 300 names that font. The 20-cell frame is well formed and fails only because no area says
// which 16 cells to use.
INSTANTIATE_TEST_SUITE_P(
    Files, ComposeBadEditorFile,
    ::testing::Values(
        BadEditorFileCase{"broken JSON",
                          "a.petmate",
                          R"({"version":2,"framebufs":[{"width":1,"height":1,"framebuf":[[)",
                          {},
                          ": broken JSON at line 1, column 62: syntax error while parsing value - "
                          "unexpected end of input; expected '[', '{', or a literal"},
        BadEditorFileCase{"no framebuf",
                          "a.petmate",
                          R"({"version":2,"framebufs":[{"width":16,"height":1}]})",
                          {},
                          ": frame 1 has no framebuf"},
        BadEditorFileCase{
            "size against data",
            "a.petmate",
            R"({"version":2,"framebufs":[{"width":2,"height":2,"framebuf":[[{"code":1,"color":1},{"code":1,"color":1}]]}]})",
            {},
            ": frame 1 is 2x2, but its framebuf has 1 row"},
        BadEditorFileCase{"frame out of range",
                          "a.petmate",
                          kOneCell + kOneCellBuffer,
                          {"--frame", "3"},
                          ": there is no frame 3: the file holds 1 frame"},
        BadEditorFileCase{"area out of range",
                          "a.petmate",
                          kOneCell + kOneCellBuffer,
                          {"--area", "0,0,2,1"},
                          ": area 0,0,2,1 does not fit in frame 1, which is 1x1"},
        BadEditorFileCase{"too wide without an area",
                          "wide.c",
                          c_array(Screen(2, std::vector<Cell>(20, Cell{1, 1})), "20 2 C64 upper"),
                          {},
                          ": frame 1 is 20 cells wide, a name only 16: pick the cells with --area "
                          "X,Y,W,H"},
        BadEditorFileCase{
            "code out of range",
            "a.petmate",
            R"({"version":2,"framebufs":[{"width":2,"height":1,"framebuf":[[{"code":1,"color":1},{"code":300,"color":1}]]}]})",
            {},
            ": frame 1, x 1, y 0: code 300 of the font \"upper\" is not a C64 screen code: only "
            "codes 0-255 are"},
        BadEditorFileCase{"another machine's set",
                          "a.petmate",
                          R"({"version":2,"framebufs":[{"width":1,"height":1,"charset":"petGfx",)" +
                              kOneCellBuffer,
                          {},
                          ": frame 1 is drawn in the PET character set \"petGfx\", which a C64 "
                          "directory cannot show"}),
    namequilt::testing::NamedByWhat{});

// In C arrays an error is placed by line and column: column 4 is the M of META after the slashes
// and the blank, column 34 the x among the values, column 15 the array's name. A 2x1 frame needs 2
// + 2 + 2 = 6 values. The last case gives its length, 3, since a plain literal would end at the
// zero byte.
INSTANTIATE_TEST_SUITE_P(
    CArraysAndDumps, ComposeBadEditorFile,
    ::testing::Values(
        BadEditorFileCase{"a META of another machine",
                          "pet.c",
                          "unsigned char frame0000[]={0,0,1,2,3,4};\n// META: 2 1 PET upper\n",
                          {},
                          ":2:4: META line names the machine PET, whose screens a C64 directory "
                          "cannot show"},
        BadEditorFileCase{"not a number",
                          "bad.c",
                          "unsigned char frame0000[]={0,0,1,x,3,4};\n// META: 2 1 C64 upper\n",
                          {},
                          ":1:34: expected a number in frame0000, found 'x'"},
        BadEditorFileCase{"values against META",
                          "short.c",
                          "unsigned char frame0000[]={0,0,1,2,3};\n// META: 2 1 C64 upper\n",
                          {},
                          ":1:15: frame0000 holds 5 values, but a 2x1 frame has 6 (border, "
                          "background, 2 codes, 2 colours)"},
        BadEditorFileCase{"no whole row",
                          "a.bin",
                          "abc",
                          {"--width=16"},
                          ": holds 3 bytes of screen, which is no whole number of rows of 16"},
        BadEditorFileCase{"no form to tell",
                          "a.dat",
                          std::string("\x01\x02\x00", 3),
                          {},
                          ": cannot tell which form of art this is; say it with --format (typed, "
                          "numbers, binary, petmate, c-array, screen, seq or png)"}),
    namequilt::testing::NamedByWhat{});

// The round trip through namequilt-list --art.

// Every entry of the image along its directory chain, 32 bytes each.
std::vector<Bytes> chain_entries(const Bytes& image) {
  // Follows the links from 18/1 and returns all slots in chain order, scratched ones included. The
  // first two bytes of a sector link to the next one, so they also appear as bytes 0 and 1 of that
  // sector's first entry; comparisons of entries should leave them out.
  std::vector<Bytes> entries;
  int track = 18, sector = 1;
  // The chain ends when a link leaves track 18, normally with track 0. The limit of 18 sectors is
  // all that track 18 has besides 18/0, and it ends the loop on a chain that links back to itself.
  for (int sectors = 0; track == 18 && sectors < 18; ++sectors) {
    const std::size_t at = sector18(sector);
    for (std::size_t slot = 0; slot < 8; ++slot) {
      entries.emplace_back(image.begin() + at + 32 * slot, image.begin() + at + 32 * slot + 32);
    }
    track = image[at];
    sector = image[at + 1];
  }
  return entries;
}

// The names of the entries a C64 lists: type byte not $00.
std::vector<Bytes> listed_names(const Bytes& image) {
  std::vector<Bytes> names;
  for (const Bytes& entry : chain_entries(image)) {
    // Takes the name with its padding, 16 raw bytes, so comparisons also see whether a name was
    // padded with $A0 or with blanks.
    if (entry[2] != 0x00) names.emplace_back(entry.begin() + 5, entry.begin() + 21);
  }
  return names;
}

class ArtRoundTrip : public ComposePeerTest {
 protected:
  // cc1541's disk with its two files, then names holding every byte value
  // written straight into its directory: 16 art rows of 16 values each, a
  // scratched entry among them, a short name; over sectors 1, 4 and 7.
  void make_art_disk() {
    // cc1541 used just 18/1 for its two files. The chain is extended by hand to 18/4 and 18/7, and
    // the last link is track 0 with $FF.
    Bytes disk = image("game.d64");
    disk[sector18(1)] = 18, disk[sector18(1) + 1] = 4;
    disk[sector18(4)] = 18, disk[sector18(4) + 1] = 7;
    disk[sector18(7)] = 0, disk[sector18(7) + 1] = 0xFF;
    // The BAM has to agree with the new chain. Two more sectors are in use, so the free count
    // falls by two and their bits are cleared; a set bit means free. If they stayed set, a tool
    // that allocates sectors could take 18/4 or 18/7 for something else.
    disk[kTrack18FreeCount] -= 2;
    disk[kTrack18Bitmap] &= static_cast<std::uint8_t>(~((1 << 4) | (1 << 7)));
    std::vector<Bytes> names;
    for (int row = 0; row < 16; ++row) {
      Bytes name;
      // Row 10 holds $A0-$AF, and ends in $A5: no value is left out as padding.
      for (int i = 0; i < 16; ++i) name.push_back(static_cast<std::uint8_t>(16 * row + (i ^ 5)));
      names.push_back(name);
    }
    // Pairs of sector and slot for the 16 rows. Slots 0 and 1 of sector 1 are left to LOADER and
    // GAME, and slot 1 of sector 4 is left for the scratched entry. Slot 3 of sector 7 gets the
    // short name.
    const std::vector<std::pair<std::size_t, std::size_t>> slots{
        {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}, {4, 0}, {4, 2},
        {4, 3}, {4, 4}, {4, 5}, {4, 6}, {4, 7}, {7, 0}, {7, 1}, {7, 2}};
    for (std::size_t n = 0; n < names.size(); ++n) {
      const std::size_t at = sector18(static_cast<int>(slots[n].first)) + 32 * slots[n].second;
      disk[at + 2] = 0x80;
      std::copy(names[n].begin(), names[n].end(), disk.begin() + at + 5);
    }
    const std::size_t scratched = sector18(4) + 32;  // not listed, so not art
    disk[scratched + 2] = 0x00;
    // Six name bytes from offset 5 and ten of padding from offset 11 fill the field up to offset
    // 21. The type is zero, so no listing may show the text, though its bytes are there to be
    // found.
    std::copy_n(name("HIDDEN").begin(), 6, disk.begin() + scratched + 5);
    std::fill_n(disk.begin() + scratched + 11, 10, 0xA0);
    const std::size_t short_name = sector18(7) + 32 * 3;
    disk[short_name + 2] = 0x81;
    // The name ends in a blank that belongs to it, followed by $A0 padding. A listing that trimmed
    // blanks, or a reader that took them for padding, would lose the sixth character.
    std::copy_n(name("SHORT ").begin(), 6, disk.begin() + short_name + 5);
    std::fill_n(disk.begin() + short_name + 11, 10, 0xA0);
    write_file(dir / "a.d64", disk);
  }

  ProcessResult list(const std::vector<std::string>& args) {
    ProcessOptions options;
    options.working_directory = dir.path;
    return run_process(kList, args, options);
  }

  // namequilt-list --art of `disk` in the character set `set` asks for
  // (nothing or --lower), which must succeed and say nothing.
  std::string art_of(const std::vector<std::string>& set, const std::string& disk) {
    // The set option comes first, then --art and the disk. The checks are EXPECTs since the
    // function returns the text; they also make sure that exporting art gives no notices, so all
    // that the art holds can be written in the typed form.
    std::vector<std::string> args = set;
    args.insert(args.end(), {"--art", disk});
    const ProcessResult listed = list(args);
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.err, "");
    return listed.out;
  }

  // The typed art `rows` put onto `disk` in the same set.
  ProcessResult compose_typed(const std::vector<std::string>& set, const std::string& rows,
                              const std::string& disk, const std::string& out) {
    // The form is stated rather than recognised, because the rows of these disks hold arbitrary
    // bytes. The set must be the one the listing was made with: the same letters typed in the
    // other set stand for other codes.
    std::vector<std::string> args = set;
    args.insert(args.end(), {"--format", "typed", rows, disk, out});
    return compose(args);
  }
};

// The way out and back: namequilt-list writes the names as typed art, and namequilt-compose puts
// that text onto a disk that has the files but none of the art. If the names agree, the text alone
// carried all 16 bytes of each.
TEST_F(ArtRoundTrip, TheListedNamesComeBackByteForByteForEveryByteValue) {
  make_art_disk();
  const std::vector<Bytes> wanted = listed_names(image("a.d64"));
  ASSERT_EQ(wanted.size(), 19u) << "two files, 16 rows, the short name";
  // Makes sure of the test's own premise. If a change to make_art_disk left a byte value out, the
  // comparison below would still pass while testing less than its name says.
  std::vector<bool> seen(256, false);
  for (const Bytes& name : wanted) {
    for (const auto byte : name) seen[byte] = true;
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 256);

  for (const std::vector<std::string>& set : {std::vector<std::string>{}, {"--lower"}}) {
    SCOPED_TRACE(set.empty() ? "upper" : "lower");
    const std::string listed = art_of(set, "a.d64");
    // One line for each listed entry and none for the scratched one. The files come first as {file
    // ...} marks, and rfind with position 0 tests exactly the start of the text. The marks are
    // written in the letters of the chosen set, so "loader" is the same name under --lower.
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 19);
    EXPECT_EQ(listed.find("HIDDEN"), std::string::npos);
    EXPECT_EQ(listed.rfind(
                  set.empty() ? "{file LOADER}\n{file GAME}\n" : "{file loader}\n{file game}\n", 0),
              0u);
    write("rows.txt", listed);

    // b.d64: the same files, placed by their marks, the rows around them.
    std::filesystem::copy_file(dir / "game.d64", dir / "b.d64",
                               std::filesystem::copy_options::overwrite_existing);
    const ProcessResult composed = compose_typed(set, "rows.txt", "b.d64", "out.d64");
    ASSERT_EQ(composed.status, 0) << composed.err;
    const std::vector<Bytes> names = listed_names(image("out.d64"));
    ASSERT_EQ(names.size(), wanted.size());
    for (std::size_t i = 0; i < wanted.size(); ++i) EXPECT_EQ(names[i], wanted[i]) << i;
    expect_files_kept(extracted("out.d64"), "loader.prg", "game.prg");
  }
}

// Both rows are exactly 16 characters: 4 + 12 in the first, 1 + 1 + 7 + 1 + 3 + 1 + 2 in the
// second. They need no padding, so the numbers form can hold them completely and no notice is
// expected.
TEST_F(ArtRoundTrip, NumbersComeBackForArtTheNumbersFormCarries) {
  write("art.txt", "{$55}{$43}{$43}{$49}ABCDEFGHIJKL\n{$42} NUMBERS 123 {$42}{$42}\n");
  ASSERT_EQ(compose({"--blank", "art.txt", "a.d64"}).status, 0);
  const ProcessResult listed = list({"--art=numbers", "a.d64"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out,
            "$55 $43 $43 $49 $41 $42 $43 $44 $45 $46 $47 $48 $49 $4a $4b $4c\n"
            "$42 $20 $4e $55 $4d $42 $45 $52 $53 $20 $31 $32 $33 $20 $42 $42\n");
  EXPECT_EQ(listed.err, "");
  write("rows.txt", listed.out);
  // The listing gives PETSCII codes, while the numbers form is otherwise read as screen codes.
  // Without --petscii, $41 would be taken for a graphic character and not for A.
  ASSERT_EQ(compose({"--format", "numbers", "--petscii", "--blank", "rows.txt", "out.d64"}).status,
            0);
  EXPECT_EQ(listed_names(image("out.d64")), listed_names(image("a.d64")));

  // Padding has no number: it comes out as blanks, and that is said.
  write("short.txt", "SHORT\n");
  // SHORT is stored with eleven $A0 bytes, which come out as $20. That changes the name, and so
  // the notice is required even though the run succeeds.
  ASSERT_EQ(compose({"--blank", "short.txt", "short.d64"}).status, 0);
  const ProcessResult padded = list({"--art=numbers", "short.d64"});
  EXPECT_EQ(padded.status, 0);
  EXPECT_EQ(padded.out, "$53 $48 $4f $52 $54 $20 $20 $20 $20 $20 $20 $20 $20 $20 $20 $20\n");
  EXPECT_EQ(padded.err,
            "namequilt-list: the names' $A0 padding is written as blanks ($20): namequilt's rows "
            "have no padding; --art keeps it\n");
}

TEST_F(ArtRoundTrip, ADamagedChainGivesTheNamesBeforeItsBadLinkAndFails) {
  make_art_disk();
  Bytes disk = image("a.d64");
  // Track 18 has sectors 0 to 18. The link is broken after two good sectors, which give 8 entries
  // and, with one scratched, 7 more: the 15 lines expected. They are still printed, and the
  // failure is reported through the status and the message.
  disk[sector18(4) + 1] = 30;  // sector 4 links to sector 30 of track 18
  write_file(dir / "bad.d64", disk);
  const ProcessResult listed = list({"--art", "bad.d64"});
  EXPECT_EQ(listed.status, 1);
  EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 15) << listed.out;
  // The drive cannot read 18/30, after 15 entries: the C64 waits forever.
  EXPECT_EQ(listed.err,
            "namequilt-list: bad.d64: Directory sector 18/4 links to 18/30, past the last sector "
            "of track 18, 18/18: LOAD\"$\",8 on a C64 never ends (LOADING stays on the screen)\n");
  const std::string try_help = "Try 'namequilt-list --help' for more information.\n";
  // An image and the text of the art cannot both be the output. The conflict is a command-line
  // error with status 2, found before anything is written, so no picture file may appear.
  const ProcessResult with_png = list({"--art", "--png", "x.png", "a.d64"});
  EXPECT_EQ(with_png.status, 2);
  EXPECT_EQ(with_png.err, "namequilt-list: --art and --png cannot be used together\n" + try_help);
  EXPECT_FALSE(exists(dir / "x.png"));
  EXPECT_EQ(list({"--art", "--gif", "x.gif", "a.d64"}).err,
            "namequilt-list: --art and --gif cannot be used together\n" + try_help);
  EXPECT_FALSE(exists(dir / "x.gif"));
  EXPECT_EQ(list({"--art", "--screen", "a.d64"}).err,
            "namequilt-list: --art and --screen cannot be used together\n" + try_help);
}

// The explanations follow the whole listing, whose rows they name: not the
// art, not the machine's screen.
TEST_F(ArtRoundTrip, ExplainTakesNeitherArtNorTheMachinesScreen) {
  make_art_disk();
  const std::string try_help = "Try 'namequilt-list --help' for more information.\n";
  // The message names the two options in an order of its own: --explain is given first here, yet
  // --art is named first. In the pair below --screen is given first and named last.
  const ProcessResult with_art = list({"--explain", "--art", "a.d64"});
  EXPECT_EQ(with_art.status, 2);
  EXPECT_EQ(with_art.out, "");
  EXPECT_EQ(with_art.err,
            "namequilt-list: --art and --explain cannot be used together\n" + try_help);
  EXPECT_EQ(list({"--screen", "--explain", "a.d64"}).err,
            "namequilt-list: --explain and --screen cannot be used together\n" + try_help);
  const ProcessResult explained = list({"--explain", "a.d64"});
  ASSERT_EQ(explained.status, 0) << explained.err;
  // Alone, --explain works, and its first paragraph comes after an empty line behind the listing.
  // The two line breaks in the search text check that separation.
  EXPECT_NE(explained.out.find("\n\nentry 1: "), std::string::npos) << explained.out;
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
  // The whole images are compared, so the type, the block count, the links and the BAM must agree
  // as well, not only the 16 name bytes.
  EXPECT_TRUE(same_bytes(image("typed.d64"), image("numbers.d64")));
}

TEST_F(ComposeTest, BlankDisksOfBothSizes) {
  write("art.txt", "HELLO\n");
  ASSERT_EQ(compose({"--blank", "art.txt", "35.d64"}).status, 0);
  ASSERT_EQ(compose({"--blank=40", "--header", "BIG", "art.txt", "40.d64"}).status, 0);
  const Bytes small = image("35.d64");
  const Bytes big = image("40.d64");
  // A disk of 35 tracks has 683 sectors of 256 bytes, 174848 bytes; one of 40 tracks has 768,
  // 196608 bytes. Neither size includes error bytes.
  EXPECT_EQ(small.size(), 174848u);
  EXPECT_EQ(big.size(), 196608u);
  // Without --header the disk name is 16 bytes of padding, and without --id the id is "00" with
  // DOS type 2A.
  EXPECT_EQ(Bytes(small.begin() + kTrack18 + 0x90, small.begin() + kTrack18 + 0xA0),
            Bytes(16, 0xA0));
  EXPECT_EQ(Bytes(small.begin() + kTrack18 + 0xA2, small.begin() + kTrack18 + 0xA7),
            (Bytes{'0', '0', 0xA0, '2', 'A'}));
  EXPECT_EQ(Bytes(big.begin() + kTrack18 + 0x90, big.begin() + kTrack18 + 0x94),
            (Bytes{'B', 'I', 'G', 0xA0}));
  // A typed row shorter than 16 is padded with $A0, so the closing quote of the listing follows
  // directly after HELLO. This differs from a row of editor cells, which is filled with blanks.
  EXPECT_EQ(Bytes(small.begin() + sector18(1) + 5, small.begin() + sector18(1) + 11),
            (Bytes{'H', 'E', 'L', 'L', 'O', 0xA0}));
}

// Like BadEditorFileCase, but the file is art.txt in all cases. The message starts right after the
// colon behind the name, which is why the one without a position begins with a blank.
struct BadArtCase {
  const char* what;
  std::vector<std::string> options;
  std::string art;
  std::string message;
};

class ComposeBadArt : public ComposeTest, public ::testing::WithParamInterface<BadArtCase> {};

TEST_P(ComposeBadArt, NamesFileLineAndColumnAndWritesNothing) {
  const BadArtCase& bad = GetParam();
  // As for the editor files, the output exists beforehand and must come through unchanged. Here
  // --blank follows the art, in the place where the disk would stand.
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
        BadArtCase{"unknown character", {}, "GOOD\nBA~\n", "2:3: unknown character '~'"},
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
            "short binary", {"--format=binary"}, "ABC", " Art length must be a multiple of 16"}),
    namequilt::testing::NamedByWhat{});

// Without --format the content decides. Sixteen numbers are read as screen codes, and 1 to 16 are
// the letters A to P. "NO. 1" has a digit in it but is no list of numbers, so it is typed text.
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

// No output file is named, which --dry-run allows. The listing is made from the disk as it would
// be written, so --header and --id show in it.
TEST_F(ComposeTest, DryRunShowsTheListingAndWritesNothing) {
  write("art.txt", "HELLO\n{rvs on}WORLD\n");
  // The drive sends the disk name's padding as blanks.
  const std::string padding(12, ' ');
  const ProcessResult run =
      compose({"--dry-run", "--blank", "--header", "DISK", "--id", "NQ", "art.txt"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The listing's first line shows the disk name filled to 16, here DISK and 12 blanks. The name
  // HELLO in the entry line is different: its quote closes at once, and the blanks follow outside
  // it.
  EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "0 \"DISK" + padding + "\" NQ 2A");
  EXPECT_NE(run.out.find("0    \"HELLO\"            DEL"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("664 BLOCKS FREE."), std::string::npos);
  EXPECT_EQ(run.out.find("\x1b["), std::string::npos) << "not a terminal: no colours";
  // Counts all files in the directory, so a left-over temporary file or an image under an
  // unexpected name would be noticed as well.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& found : std::filesystem::directory_iterator(dir.path)) ++files;
  EXPECT_EQ(files, 1u) << "only the art file";
}

TEST_F(ComposeTest, ShowAfterTheWriteWithColoursAsAsked) {
  write("art.txt", "HELLO\n");
  // Standard output is captured and is no terminal, so without --color the listing would have no
  // escape sequences, as the dry run shows. The option must switch them on all the same.
  const ProcessResult shown = compose({"--show", "--color", "--blank", "art.txt", "out.d64"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_NE(shown.out.find("\x1b["), std::string::npos);
  EXPECT_TRUE(exists(dir / "out.d64"));
  write("pi.txt", "π\n");
  // The character exists in the upper set alone, so --lower makes the same art an error. out.d64
  // is still there from the run before, so its presence would prove nothing at this point.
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
  // Only the start of the message is compared; the system's reason follows it.
  EXPECT_EQ(run.err.rfind("namequilt-compose: out.d64 was written, but the listing could not be "
                          "shown: Couldn't write listing: ",
                          0),
            0u)
      << run.err;
  EXPECT_TRUE(exists(dir / "out.d64"));
}

// Help and version are output like any other: a failed write of them is a
// failed run, with the system's reason.
TEST_F(ComposeTest, HelpAndVersionThatCannotBeWrittenFailWithTheReason) {
  if (!exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // Both tools with both options, each with the full message. The system's text for a full device
  // is part of it, so the reason must be passed on and not replaced by a general one.
  const struct {
    std::string tool;
    std::string option;
    std::string err;
  } cases[] = {
      {kCompose, "--help",
       "namequilt-compose: Couldn't write standard output: No space left on device\n"},
      {kCompose, "--version",
       "namequilt-compose: Couldn't write standard output: No space left on device\n"},
      {NAMEQUILT_LIST_EXE, "--help",
       "namequilt-list: Couldn't write standard output: No space left on device\n"},
      {NAMEQUILT_LIST_EXE, "--version",
       "namequilt-list: Couldn't write standard output: No space left on device\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool + " " + c.option);
    // The tool becomes $0 and the option $1, both quoted in the script. No working directory is
    // set because neither option reads a file.
    const ProcessResult run =
        run_process("/bin/sh", {"-c", "\"$0\" \"$1\" >/dev/full", c.tool, c.option});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.err);
  }
}

// A reader that goes away early (`| head`, `| grep -q`): what is shown, the
// listing, help and version, ends as cat's and ls's output does, by SIGPIPE
// and quietly (128 + 13 in the shell); an image, the product of the run, is a
// failed save with its reason, as it is through /dev/stdout. namequilt ends
// every failure with status 1 and says why on standard error.
TEST_F(ComposeTest, AClosedPipeEndsWhatIsShownQuietlyAndFailsAnImageWithItsReason) {
  if (NAMEQUILT_E2E_WINDOWS_EXECUTABLES) GTEST_SKIP() << "Windows has no SIGPIPE";
  write("art.txt", "HELLO\n");
  ASSERT_EQ(compose({"--blank", "art.txt", "disk.d64"}).status, 0);
  // Exactly 16 bytes, one row of the binary form, which is what namequilt gets with -b below.
  write("row.bin", "A ROW OF SIXTEEN");
  // A shell reports a program ended by signal n as status 128 + n. SIGPIPE is 13, so 141 is
  // expected, with nothing on standard error.
  constexpr int kEndedBySigpipe = 128 + SIGPIPE;
  // The commands are assembled as shell text, so each path is put in single quotes to stay one
  // word if it contains blanks.
  const std::string compose_tool = "'" + kCompose + "'";
  const std::string list_tool = "'" + kList + "'";
  const std::string namequilt = "'" + std::string(NAMEQUILT_EXE) + "'";
  const struct {
    std::string command;
    int status;
    std::string err;
  } cases[] = {
      {list_tool + " disk.d64", kEndedBySigpipe, ""},
      {list_tool + " --art disk.d64", kEndedBySigpipe, ""},
      {list_tool + " --help", kEndedBySigpipe, ""},
      {list_tool + " --version", kEndedBySigpipe, ""},
      {compose_tool + " --help", kEndedBySigpipe, ""},
      {compose_tool + " --dry-run art.txt disk.d64", kEndedBySigpipe, ""},
      {compose_tool + " --show art.txt disk.d64 out.d64", kEndedBySigpipe, ""},
      {compose_tool + " art.txt disk.d64 -", 1,
       "namequilt-compose: standard output: Couldn't write output file: Broken pipe\n"},
      {compose_tool + " art.txt disk.d64 /dev/stdout", 1,
       "namequilt-compose: /dev/stdout: Couldn't write output file: Broken pipe\n"},
      {namequilt + " -?", 1, "Couldn't write standard output: Broken pipe\n"},
      {namequilt + " -b row.bin disk.d64 /dev/stdout", 1,
       "Couldn't write output file: Broken pipe\n"},
      // A parent that leaves SIGPIPE ignored gets the failed write instead.
      {"trap '' PIPE; " + list_tool + " disk.d64", 1,
       "namequilt-list: Couldn't write listing: Broken pipe\n"},
  };
  ProcessOptions options;
  options.working_directory = dir.path;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    // The FIFO of the previous case is still there, and mkfifo fails on an existing name, which
    // would end the chain of && before the tool runs.
    std::filesystem::remove(dir / "pipe");
    // The pipe's only reader is closed before the tool starts, so its first
    // write meets the closed end, however fast it is.
    const ProcessResult run = run_process(
        "/bin/bash",
        {"-c", "mkfifo pipe && exec 4<>pipe 5>pipe 4<&- && " + c.command + " >&5 5>&-"}, options);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
  }
}

// A 1541 writes to a disk of any DOS type: it checks only the version byte.
TEST_F(ComposeTest, DosTypeOtherThan2AIsNoReasonForAWarning) {
  write("art.txt", "A\n");
  // Five characters given to --id replace the id and the DOS type together: "XY", a blank and
  // "4A". An unusual DOS type must be written without comment.
  const ProcessResult run = compose({"--blank", "--id", "XY 4A", "art.txt", "out.d64"});
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  std::filesystem::remove(dir / "out.d64");
  // What is wrong in --header or --id is a command-line error, found before
  // any file is read: the art named here is not even there.
  const std::string try_help = "Try 'namequilt-compose --help' for more information.\n";
  // Each {$a0} is one character of the id but five columns wide. They start at columns 4, 9 and
  // 14, and the third is the sixth character, one too many, so the error is at column 14. Status
  // 2, and no word about missing.txt, shows that the options were judged first.
  const ProcessResult id =
      compose({"--blank", "--id", "XYZ{$a0}{$a0}{$a0}", "missing.txt", "out.d64"});
  EXPECT_EQ(id.status, 2);
  EXPECT_EQ(id.err, "namequilt-compose: --id, column 14: more than 5 characters\n" + try_help);
  const ProcessResult header = compose({"--blank", "--header", "MY~ISK", "art.txt", "out.d64"});
  EXPECT_EQ(header.status, 2);
  EXPECT_EQ(header.err,
            "namequilt-compose: --header, column 3: unknown character '~'\n" + try_help);
  EXPECT_FALSE(exists(dir / "out.d64"));
}

// Help and version are answers and go to standard output with status 0. A wrong option or no
// arguments at all give status 2 and leave standard output empty, so a script that reads the
// output does not mistake a complaint for data.
TEST_F(ComposeTest, CommandLineErrorsHelpAndVersion) {
  const ProcessResult help = compose({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: namequilt-compose [options] art disk outfile"),
            std::string::npos);
  // --dry-run prints the listing as --show does, in the same colours.
  EXPECT_NE(help.out.find("Colours for the listing of --show and --dry-run"), std::string::npos);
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

// Values on the command line as a user types them, GNU style: numbers are
// decimal, "--header=" is an empty name, and a flag takes no value.
TEST_F(ComposeTest, OptionValuesAreReadAsTheUserMeansThem) {
  write("art.txt", "A\n");
  ASSERT_EQ(compose({"--blank", "--header", "OLD", "art.txt", "in.d64"}).status, 0);
  // The input disk is named OLD and has one entry. "--header=" must set an empty name and not
  // count as a missing value, so the 16 bytes of the name all have to be $A0 afterwards. The art
  // goes to entry 10, far behind the end of the present directory.
  const ProcessResult run =
      compose({"--start", "010", "--blocks=010", "--header=", "art.txt", "in.d64", "out.d64"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Bytes out = image("out.d64");
  // Entries 1 to 8 are in sector 1, so entry 10 is the second in the next sector, 32 bytes in.
  // Read as octal, 010 would be entry 8 in sector 1, and this place would be empty. Byte 30 is the
  // low byte of the block count.
  const std::size_t entry10 = sector18(4) + 32;  // the chain grows by 3: sector 4, second entry
  EXPECT_EQ(out[entry10 + 5], 'A');
  EXPECT_EQ(out[entry10 + 30], 10) << "ten blocks, not octal 8";
  EXPECT_EQ(Bytes(out.begin() + kTrack18 + 0x90, out.begin() + kTrack18 + 0xA0), Bytes(16, 0xA0));

  const ProcessResult dry = compose({"--dry-run=no", "art.txt", "in.d64", "dry.d64"});
  EXPECT_EQ(dry.status, 2);
  EXPECT_EQ(dry.err.rfind("namequilt-compose: --dry-run takes no value\n", 0), 0u) << dry.err;
  EXPECT_FALSE(exists(dir / "dry.d64"));
  // Hexadecimal is refused rather than read as 0 or 16, so a mistaken value cannot end up in the
  // directory unnoticed.
  EXPECT_EQ(compose({"--blocks", "0x10", "art.txt", "in.d64", "hex.d64"}).status, 2);
  EXPECT_FALSE(exists(dir / "hex.d64"));
}

TEST_F(ComposeTest, FilesThatCannotBeOpenedAreNamed) {
  write("art.txt", "A\n");
  // Both inputs are missing, and the message is about the art: it is opened first. The next run
  // has the art and so gets as far as the disk.
  const ProcessResult art = compose({"missing.txt", "missing.d64", "out.d64"});
  EXPECT_EQ(art.status, 1);
  EXPECT_EQ(art.err,
            "namequilt-compose: missing.txt: Couldn't open art file: No such file or directory\n");
  const ProcessResult disk = compose({"art.txt", "missing.d64", "out.d64"});
  EXPECT_EQ(disk.err,
            "namequilt-compose: missing.d64: Couldn't open disk file: No such file or directory\n");
  // The text is 10 bytes long, and the message gives that size along with the sizes that are
  // taken. A disk image has no signature to check, so its length is what tells it.
  write("short.d64", "not a disk");
  EXPECT_EQ(compose({"art.txt", "short.d64", "out.d64"}).err,
            "namequilt-compose: short.d64: Disk file is not a valid D64, D71 or D81: 10 bytes, not "
            "one of the sizes taken: 174848, 175531, 196608, 197376, 205312, 206114 (D64); 349696, "
            "351062 (D71); 819200, 822400 (D81)\n");
  EXPECT_FALSE(exists(dir / "out.d64"));
}

TEST_F(ComposeTest, TheOutputMayBeTheInputAndIsReplacedWhole) {
  write("art.txt", "FIRST\n");
  ASSERT_EQ(compose({"--blank", "art.txt", "disk.d64"}).status, 0);
  write("art.txt", "SECOND\n");
  // Input and output are the same file. FIRST can still be in entry 1 afterwards only if the old
  // disk was read completely before it was replaced; SECOND goes to entry 2 by --start. No
  // temporary file may be left beside it.
  ASSERT_EQ(compose({"--start=2", "art.txt", "disk.d64", "disk.d64"}).status, 0);
  const Bytes disk = image("disk.d64");
  EXPECT_EQ(Bytes(disk.begin() + sector18(1) + 5, disk.begin() + sector18(1) + 10),
            bytes_of("FIRST"));
  EXPECT_EQ(Bytes(disk.begin() + sector18(1) + 32 + 5, disk.begin() + sector18(1) + 32 + 11),
            bytes_of("SECOND"));
  EXPECT_TRUE(temporary_files_in(dir.path).empty());
}

TEST_F(ComposeTest, TheArtFileIsNeverTheOutputWhateverItsName) {
  // Empty numbers art on a blank disk gives a valid disk with no entries, which the runs below use
  // as input.
  ASSERT_EQ(compose({"--blank", "--format=numbers", "/dev/null", "disk.d64"}).status, 0);
  const std::string art = "HELLO\n";
  write("art.txt", art);
  // Two more ways to reach the art file. A hard link has another name for the same data, and the
  // symbolic link's target is looked up from the link's own directory. Comparing path texts would
  // find neither, and "./hard.txt" is spelled differently besides.
  std::filesystem::create_hard_link(dir / "art.txt", dir / "hard.txt");
  std::filesystem::create_symlink("art.txt", dir / "soft.txt");
  const std::vector<std::vector<std::string>> runs = {
      {"--blank", "art.txt", "art.txt"},
      {"art.txt", "disk.d64", "art.txt"},
      {"art.txt", "disk.d64", "./hard.txt"},
      {"art.txt", "disk.d64", "soft.txt"},
  };
  for (const auto& args : runs) {
    SCOPED_TRACE(args.back());
    const ProcessResult run = compose(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "namequilt-compose: " + args.back() +
                           ": Couldn't write output file: Output is the art file\n");
    // The contents are compared after each run, since a write through any of the names would
    // change art.txt itself. The message repeats the name as it was given on the command line.
    EXPECT_EQ(image("art.txt"), bytes_of(art));
    EXPECT_TRUE(temporary_files_in(dir.path).empty());
  }
}

// Real files among the art: cc1541's disk with LOADER, GAME, a loop entry
// AGAIN that loads GAME's data (-l) and a row of its own (-L).
class FilesAmongArt : public ArtRoundTrip {
 protected:
  // Makes files.d64 next to game.d64, with four entries. AGAIN has its own directory entry but
  // points to GAME's sectors, so extracting it gives GAME's bytes. The peer's row has no data
  // behind it, which makes it art.
  void SetUp() override {
    ArtRoundTrip::SetUp();
    // A skip in the base class returns from its SetUp alone. Without this line cc1541_ would still
    // be empty when the command below runs it.
    if (IsSkipped()) return;
    const ProcessResult made = run_process(cc1541_, {"-q",
                                                     "-n",
                                                     "release",
                                                     "-i",
                                                     "r1#a02a",
                                                     "-f",
                                                     "loader",
                                                     "-w",
                                                     dir / "loader.prg",
                                                     "-f",
                                                     "game",
                                                     "-w",
                                                     dir / "game.prg",
                                                     "-f",
                                                     "again",
                                                     "-l",
                                                     "game",
                                                     "-f",
                                                     "peer row",
                                                     "-L",
                                                     dir / "files.d64"});
    ASSERT_EQ(made.status, 0) << made.out << made.err;
  }

  // One sector of track 18 as a copy, so two images can be compared with one EXPECT. The callers
  // use sector 0, the BAM and the disk header.
  static Bytes sector_of(const Bytes& image, int sector) {
    return Bytes(image.begin() + static_cast<std::ptrdiff_t>(sector18(sector)),
                 image.begin() + static_cast<std::ptrdiff_t>(sector18(sector) + 256));
  }

  // Every sector but the directory chain's is as it was in `before`.
  void expect_only_the_directory_changed(const std::string& before, const std::string& after) {
    const Bytes old = image(before);
    const Bytes now = image(after);
    ASSERT_EQ(old.size(), now.size());
    // Collects the sectors of the directory in the result, not in the original. It stops at the
    // end mark, at a link off track 18 or at a sector seen before. Sector 0 is not part of the
    // chain, so the BAM must be unchanged: the helper suits runs in which the directory does not
    // grow by a sector.
    std::vector<bool> chain(19, false);
    for (int sector = 1; sector != 0xFF && !chain[static_cast<std::size_t>(sector)];) {
      chain[static_cast<std::size_t>(sector)] = true;
      if (now[sector18(sector)] != 18) break;
      sector = now[sector18(sector) + 1];
    }
    for (std::size_t at = 0; at < old.size(); at += 256) {
      // Turns the offset back into a sector number within track 18, and passes over the sectors in
      // the chain. All others, file data on other tracks included, are compared byte for byte.
      const bool directory =
          at >= sector18(0) && at < sector18(19) && chain[(at - sector18(0)) / 256];
      if (!directory) {
        EXPECT_TRUE(std::equal(old.begin() + at, old.begin() + at + 256, now.begin() + at))
            << "sector at " << at;
      }
    }
  }

  // The files cbmconvert reads, under the names given, byte for byte.
  void expect_all_files(const std::string& file, const std::vector<std::string>& loaders,
                        const std::vector<std::string>& games) {
    // Several names may have the same data: a loop entry or a linked row is extracted as a file of
    // its own. Extraction happens once, and both lists are checked against that result.
    const auto files = extracted(file);
    for (const auto& name : loaders) {
      ASSERT_EQ(files.count(name), 1u) << name;
      EXPECT_EQ(files.at(name), loader_) << name;
    }
    for (const auto& name : games) {
      ASSERT_EQ(files.count(name), 1u) << name;
      EXPECT_EQ(files.at(name), game_) << name;
    }
  }
};

TEST_F(FilesAmongArt, ARowOnAFileIsRefusedAlsoInADryRunAndRenameFilesAllowsIt) {
  write("art.txt", "TOP\nMIDDLE\n");
  // The refusal must not depend on whether something would be written, so a dry run tells the
  // truth about the real one. The output is named in both runs and must be missing after both.
  for (const bool dry : {false, true}) {
    std::vector<std::string> args{"art.txt", "files.d64", "out.d64"};
    if (dry) args.insert(args.begin(), "--dry-run");
    const ProcessResult run = compose(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "namequilt-compose: files.d64: art row 1 would rename the file \"LOADER\" (entry "
              "1): place files with {file ...} in typed art, start after them with "
              "--after-files, or allow it with --rename-files\n");
    EXPECT_FALSE(exists(dir / "out.d64"));
  }
  // With --rename-files the two rows take the first two entries, whose types, blocks and data
  // stay. AGAIN comes after the art's last row but is a file, so it is kept; the peer's row there
  // is old art and is cleared, with a notice.
  const ProcessResult renamed = compose({"--rename-files", "art.txt", "files.d64", "out.d64"});
  ASSERT_EQ(renamed.status, 0) << renamed.err;
  EXPECT_EQ(listing("out.d64"),
            (std::vector<ListedEntry>{entry("TOP", 0x82, 3), entry("MIDDLE", 0x82, 1),
                                      entry("AGAIN", 0x82, 1)}));
  EXPECT_EQ(renamed.err,
            "namequilt-compose: 1 old art row after the new art's last row is cleared; --start "
            "keeps them\n");
  expect_all_files("out.d64", {"top.prg"}, {"middle.prg", "again.prg"});
  expect_only_the_directory_changed("files.d64", "out.d64");
}

// Three entries count as files, so the art starts at entry 4 and ONE replaces the peer's row. If
// AGAIN were taken for art because it has no data of its own, it would be overwritten here.
TEST_F(FilesAmongArt, AfterFilesCountsTheLoopEntryAsAFileAndThePeersRowAsArt) {
  write("art.txt", "ONE\nTWO\n");
  const ProcessResult run = compose({"--after-files", "art.txt", "files.d64", "out.d64"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(listing("out.d64"),
            (std::vector<ListedEntry>{entry("LOADER", 0x82, 3), entry("GAME", 0x82, 1),
                                      entry("AGAIN", 0x82, 1), entry("ONE", 0x80, 0),
                                      entry("TWO", 0x80, 0)}));
  expect_all_files("out.d64", {"loader.prg"}, {"game.prg", "again.prg"});
}

TEST_F(FilesAmongArt, FileMarksPutTheFilesOnTheirRowsAndLinksLoadTheirData) {
  // Marks before a text set that row's own type, lock, blocks or start, and {file} puts a file on
  // the line, by number or by name. {link LOADER} makes a new entry on LOADER's data, so START
  // takes over its type and its 3 blocks. LOADER itself is not placed by any line.
  write("art.txt",
        "{type SEQ}{locked}LOGO TOP\n"
        "{file #2}\n"
        "{blocks 12}{start 18/0}LOGO MIDDLE\n"
        "{file AGAIN}\n"
        "{link LOADER}{nocheck}START\n"
        "LOGO BOTTOM\n");
  const ProcessResult run = compose({"art.txt", "files.d64", "out.d64"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "namequilt-compose: art row 3 (line 5) loads the data of the file \"LOADER\" (entry "
            "1): scratching either entry on a drive frees the other's blocks\n");
  EXPECT_EQ(listing("out.d64"),
            (std::vector<ListedEntry>{entry("LOGO TOP", 0xC1, 0), entry("GAME", 0x82, 1),
                                      entry("LOGO MIDDLE", 0x80, 12), entry("AGAIN", 0x82, 1),
                                      entry("START", 0x82, 3), entry("LOGO BOTTOM", 0x80, 0),
                                      entry("LOADER", 0x82, 3)}))
      << "the peer's row is art the new art leaves out; LOADER, unplaced, comes after it";
  // START must extract as a full copy of LOADER's bytes, which shows that its first track and
  // sector are right. The next check shows that the data was shared and not copied to new sectors.
  expect_all_files("out.d64", {"start.prg", "loader.prg"}, {"game.prg", "again.prg"});
  expect_only_the_directory_changed("files.d64", "out.d64");
  const Bytes out = image("out.d64");
  EXPECT_EQ(out[sector18(1) + 32 * 2 + 3], 18) << "{start 18/0}";
  EXPECT_EQ(out[sector18(1) + 32 * 2 + 4], 0);

  // The same art with the unplaced file put first: LOADER is now entry 1 and the art follows it.
  // The number of entries stays at seven.
  const ProcessResult before = compose({"--unplaced=before", "art.txt", "files.d64", "b.d64"});
  ASSERT_EQ(before.status, 0) << before.err;
  const auto listed = listing("b.d64");
  ASSERT_EQ(listed.size(), 7u);
  EXPECT_EQ(listed[0], entry("LOADER", 0x82, 3));
  EXPECT_EQ(listed[1], entry("LOGO TOP", 0xC1, 0));
}

// --check skips the {file} lines (they are no rows), checks {link} rows as
// art and reports {nocheck} rows as meant, without failing the run for them.
TEST_F(FilesAmongArt, CheckSkipsFilesChecksLinksAndReportsRowsMeantToDiffer) {
  write("art.txt",
        "{file #1}\n"
        "{nocheck}AB\"{$9e}CD\n"
        "{link GAME}XY\"{$c1}\n"
        "{file #2}\n"
        "{file #3}\n"
        "PLAIN\n");
  // $9E is a colour code, and after the closing quote it reaches the screen as $1E, green, without
  // taking a cell. So C and D move left, and columns 4 to 6 all differ from the drawing.
  const std::string meant =
      "namequilt-compose: row 1, columns 4-6 (meant): the $9E at column 4 (sent as $1E after "
      "the closing quote) sets the colour to green and takes no cell; green carries into the "
      "rows below, so the characters after it move one cell left\n";
  const std::string link =
      "namequilt-compose: row 2, column 4: the \" at column 3 closes the name; the drive clears "
      "bit 7 of the bytes after it, so the shifted characters show unshifted\n";
  // Row 1 is reported but meant, so the one failing row is the {link} row: its $C1 comes after the
  // quote and loses bit 7. Standard error also has the notice about shared data, so the text is
  // searched for and not compared whole.
  const ProcessResult failed = compose({"--check", "art.txt", "files.d64", "out.d64"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find(meant + link +
                            "namequilt-compose: --check: 1 row does not show as drawn; nothing "
                            "was written\n"),
            std::string::npos)
      << failed.err;
  EXPECT_FALSE(exists(dir / "out.d64"));

  // The same art without the {link} row. The {nocheck} row still differs and is still reported,
  // but it fails nothing, so the disk is written.
  write("meant.txt", "{file #1}\n{nocheck}AB\"{$9e}CD\n{file #2}\n{file #3}\nPLAIN\n");
  const ProcessResult passed = compose({"--check", "meant.txt", "files.d64", "out.d64"});
  ASSERT_EQ(passed.status, 0) << passed.err;
  EXPECT_EQ(passed.err, meant);
  EXPECT_TRUE(exists(dir / "out.d64"));
}

TEST_F(FilesAmongArt, TheArtGivesTheOrderSoPlacingOptionsAreCommandLineErrors) {
  // One {file} line is enough to make the art decide the order. Options that place rows by number
  // would contradict it, and the run ends with status 2 instead of preferring one of them.
  write("art.txt", "{file GAME}\nROW\n");
  for (const std::string option :
       {"--start=3", "--after-files", "--clear-rest", "--rename-files"}) {
    const ProcessResult run = compose({option, "art.txt", "files.d64", "out.d64"});
    EXPECT_EQ(run.status, 2) << option;
    // The message names the option without its value, so "--start=3" becomes "--start". For
    // options with no "=" find returns npos, and substr then gives the whole text.
    const std::string name = option.substr(0, option.find('='));
    EXPECT_EQ(run.err,
              "namequilt-compose: art.txt: places files with {file ...}, so the art "
              "gives the whole order: " +
                  name +
                  " does not apply\n"
                  "Try 'namequilt-compose --help' for more information.\n");
  }
  write("plain.txt", "ROW\n");
  // The opposite case: --unplaced says where files go that the art does not place, which means
  // nothing when the art places none.
  const ProcessResult unplaced =
      compose({"--unplaced=before", "--after-files", "plain.txt", "files.d64", "out.d64"});
  EXPECT_EQ(unplaced.status, 2);
  EXPECT_EQ(unplaced.err,
            "namequilt-compose: plain.txt: places no files with {file ...} or --place: "
            "--unplaced does not apply\n"
            "Try 'namequilt-compose --help' for more information.\n");
  EXPECT_FALSE(exists(dir / "out.d64"));
}

TEST_F(FilesAmongArt, AMarkThatNamesNoFileOrTwoIsAnErrorAtItsPlace) {
  write("art.txt", "ROW\n{file NOPE}\n");
  const ProcessResult none = compose({"--dry-run", "art.txt", "files.d64"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err,
            "namequilt-compose: art.txt:2:1: no file on the disk is named \"NOPE\"; its files, "
            "nearest first: {file GAME}, {file LOADER}, {file AGAIN}\n");
  // The file is named once by name and once by number. Both lead to entry 2, so the marks must be
  // compared by entry and not by their text.
  write("twice.txt", "{file GAME}\n{file #2}\n");
  const ProcessResult twice = compose({"twice.txt", "files.d64", "out.d64"});
  EXPECT_EQ(twice.status, 1);
  EXPECT_EQ(twice.err,
            "namequilt-compose: twice.txt:2:1: the file \"GAME\" (entry 2) is "
            "placed twice: also on line 1\n");
  EXPECT_FALSE(exists(dir / "out.d64"));
}

// The round trip: namequilt-list --art put back onto the same disk with
// --format typed gives the same listed entries in the same order: files with
// bytes 2-31 exactly (loop entries among them), art rows with their type,
// name, first track/sector and block count (their other bytes zero); the
// same BAM. The disk has art rows of every listed type byte, locked and
// unclosed, with any block counts and starts, a scratched slot among them.
TEST_F(FilesAmongArt, TheArtListingPutBackGivesTheSameDirectoryInBothSets) {
  Bytes disk = image("files.d64");
  // The chain: 18/1 and eight more sectors, taken from the BAM.
  const std::vector<int> chain{1, 4, 7, 10, 13, 16, 2, 5, 8};
  // Links each sector to the next and marks the added ones as used, as make_art_disk does. Sector
  // 18/1 (i = 0) is in use already and is not counted again. The bitmap has one byte for eight
  // sectors: 18/10 is bit 2 of the second byte.
  for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
    disk[sector18(chain[i])] = 18;
    disk[sector18(chain[i]) + 1] = static_cast<std::uint8_t>(chain[i + 1]);
    if (i > 0) {
      disk[kTrack18FreeCount] -= 1;
      disk[kTrack18Bitmap + static_cast<std::size_t>(chain[i] / 8)] &=
          static_cast<std::uint8_t>(~(1 << (chain[i] % 8)));
    }
  }
  // The last sector gets the end mark instead of a link, and its BAM entry is made here because
  // the loop stops one short. In all, eight sectors are added, so the free count falls by eight.
  disk[sector18(chain.back())] = 0;
  disk[sector18(chain.back()) + 1] = 0xFF;
  disk[kTrack18FreeCount] -= 1;
  disk[kTrack18Bitmap + 1] &= static_cast<std::uint8_t>(~(1 << 0));  // 18/8
  // Slots 0-2: cc1541's files (LOADER, GAME, its loop entry AGAIN); slot 3:
  // cc1541's own row; then a row of each type byte 1 to 64 from slot 5 on,
  // slot 4 scratched, in the chain's sectors after 18/1.
  const auto slot_at = [&](std::size_t slot) {
    return sector18(chain[slot / 8]) + 32 * (slot % 8);
  };
  disk[slot_at(4) + 2] = 0x00;
  std::copy_n(name("HIDDEN").begin(), 6,
              disk.begin() + static_cast<std::ptrdiff_t>(slot_at(4) + 5));
  // First track and sector for the rows in turn: none, a real place, a sector without a track, and
  // none again. The third is a pair no file has, but the listing must still carry it.
  const std::array<std::pair<int, int>, 4> starts{{{0, 0}, {18, 0}, {0, 7}, {0, 0}}};
  // 255 type bytes do not fit in one directory, so they are spread over four disks: 1 to 64, 65 to
  // 128, 129 to 192 and 193 to 255. The last slot of the fourth disk is left unused, because 256
  // is no byte.
  for (int pass = 0; pass < 4; ++pass) {
    SCOPED_TRACE("types from " + std::to_string(1 + 64 * pass));
    Bytes art_disk = disk;
    for (std::size_t n = 0; n < 64; ++n) {
      const std::size_t at = slot_at(5 + n);
      const int type = 1 + 64 * pass + static_cast<int>(n);
      if (type > 255) break;
      // Starts at byte 2 and not at 0, because in the first slot of a sector bytes 0 and 1 are the
      // link, and clearing them would cut the chain.
      std::fill_n(art_disk.begin() + static_cast<std::ptrdiff_t>(at + 2), 30, 0);
      art_disk[at + 2] = static_cast<std::uint8_t>(type);
      const auto& [track, sector] = starts[n % starts.size()];
      art_disk[at + 3] = static_cast<std::uint8_t>(track);
      art_disk[at + 4] = static_cast<std::uint8_t>(sector);
      for (std::size_t i = 0; i < 16; ++i) {
        // Names run through 16 consecutive values: type 1 has $10 to $1F, type 10 has $A0 to $AF.
        // Any 16 types in a row cover all byte values, so control codes, quotes and $A0 occur with
        // many different types.
        art_disk[at + 5 + i] = static_cast<std::uint8_t>((type * 16 + static_cast<int>(i)) & 0xFF);
      }
      if (n % 3 == 0) art_disk[at + 20] = 0x20;  // a name that ends in a blank
      // Offset 25 is between the name (up to 20) and the block count (from 30). A composed row
      // does not carry these bytes, so a nonzero value here shows that they come back as zero, as
      // the expectation below has it.
      if (n % 5 == 0) art_disk[at + 25] = 0x77;  // a byte no row keeps
      art_disk[at + 30] = static_cast<std::uint8_t>(type);
      // The high byte of the block count. For type 1 the count is 255 * 256 + 1 = 65281, far more
      // than a disk holds, and it must still come through.
      art_disk[at + 31] = static_cast<std::uint8_t>(n % 4 == 0 ? 0xFF : 0);
    }
    write_file(dir / "a.d64", art_disk);
    for (const std::vector<std::string>& set : {std::vector<std::string>{}, {"--lower"}}) {
      SCOPED_TRACE(set.empty() ? "upper" : "lower");
      const std::string listed = art_of(set, "a.d64");
      // Blanks at a line's end are easily lost in editors, so a name that ends in one has to be
      // written so that the line does not.
      EXPECT_EQ(listed.find(" \n"), std::string::npos) << "a line ends in a blank";
      write("rows.txt", listed);
      const ProcessResult composed = compose_typed(set, "rows.txt", "a.d64", "out.d64");
      ASSERT_EQ(composed.status, 0) << composed.err << listed;

      const Bytes before = image("a.d64");
      const Bytes after = image("out.d64");
      // Scratched entries are left out on both sides, because the new directory has no gap where
      // the old one had slot 4. What is compared is therefore the order of the listed entries and
      // not their slots.
      std::vector<Bytes> was;
      std::vector<Bytes> now;
      for (const Bytes& entry : chain_entries(before)) {
        if (entry[2] != 0) was.push_back(entry);
      }
      for (const Bytes& entry : chain_entries(after)) {
        if (entry[2] != 0) now.push_back(entry);
      }
      ASSERT_EQ(now.size(), was.size());
      for (std::size_t i = 0; i < was.size(); ++i) {
        // Drops bytes 0 and 1, the link, since an entry may have moved to or from a sector's first
        // slot. The first three entries are files and must agree in all the other 30 bytes.
        Bytes expected(was[i].begin() + 2, was[i].end());
        if (i >= 3) {  // an art row: the bytes besides its fields are zero
          // Clears bytes 21 to 27 in the expectation; b - 2 makes up for the two bytes dropped.
          // Bytes 28 and 29 are not cleared, because the art made here has zeros there already.
          for (std::size_t b = 21; b < 28; ++b) expected[b - 2] = 0;
        }
        EXPECT_EQ(Bytes(now[i].begin() + 2, now[i].end()), expected) << "entry " << i;
      }
      // The chain needs as many sectors as before, nine for 68 entries on a full pass, so the BAM
      // must not change at all. A difference would mean sectors taken or freed without need.
      EXPECT_EQ(sector_of(after, 0), sector_of(before, 0)) << "the BAM and the header";
      expect_only_the_directory_changed("a.d64", "out.d64");
    }
    expect_all_files("out.d64", {"loader.prg"}, {"game.prg", "again.prg"});
  }
}

// --check compares each row in the entry it took among the files, and passes
// a row marked {nocheck} as meant.
TEST_F(FilesAmongArt, CheckComparesTheRowsWhereTheyStandAndNocheckRowsAreMeant) {
  const std::string quote =
      "the \" at column 3 closes the name; the drive clears bit 7 of the "
      "bytes after it, so the shifted characters show unshifted\n";
  // The rows are TOP, AB and CD, numbered 1 to 3 without the {file} line, though AB stands in
  // entry 3. Row 2 has two shifted characters after its quote, columns 4 and 5; row 3 has one and
  // is marked as meant.
  write("art.txt", "TOP\n{file GAME}\nAB\"{$c1}{$c2}\n{nocheck}CD\"{$c1}\n");
  const ProcessResult failed = compose({"--check", "--dry-run", "art.txt", "files.d64"});
  EXPECT_EQ(failed.status, 1);
  // The closing line counts one row, since the meant one does not count. It does not say that
  // nothing was written, because a dry run never writes.
  EXPECT_EQ(failed.err, "namequilt-compose: row 2, columns 4-5: " + quote +
                            "namequilt-compose: row 3, column 4 (meant): " + quote +
                            "namequilt-compose: --check: 1 row does not show as drawn\n");
  // With the failing row gone, the meant one alone passes --check, the disk is written, and the
  // report is still given.
  write("meant.txt", "TOP\n{file GAME}\n{nocheck}CD\"{$c1}\n");
  const ProcessResult meant = compose({"--check", "meant.txt", "files.d64", "out.d64"});
  ASSERT_EQ(meant.status, 0) << meant.err;
  EXPECT_EQ(meant.err, "namequilt-compose: row 2, column 4 (meant): " + quote);
}

// A disk as a PETSCII editor exports it: files, then art rows that are
// closed DEL entries of 0 blocks starting at 18/0, the whole of track 18 used
// in the BAM and the sectors off the chain zero.
TEST_F(FilesAmongArt, AnEditorsArtRowsAreArtForAfterFilesAndClearRest) {
  Bytes disk = image("game.d64");
  // No sector of track 18 is free any more, so compose could not add one. It does not need to: two
  // files and five rows fit in the eight slots of 18/1, and the new art is shorter.
  disk[kTrack18FreeCount] = 0;
  disk[kTrack18Bitmap] = disk[kTrack18Bitmap + 1] = disk[kTrack18Bitmap + 2] = 0;
  for (int row = 0; row < 5; ++row) {
    const std::size_t at = sector18(1) + 32 * static_cast<std::size_t>(2 + row);
    disk[at + 2] = 0x80;
    // The rows start at 18/0, a real sector, so a nonzero first track cannot be what makes an
    // entry a file. They must still count as art, or --after-files would begin behind them.
    disk[at + 3] = 18;
    disk[at + 4] = 0;
    // The name is all padding at first, and the next line sets one letter, A to E, so the old rows
    // can be told apart from the new ones.
    std::fill_n(disk.begin() + static_cast<std::ptrdiff_t>(at + 5), 16, 0xA0);
    disk[at + 5] = static_cast<std::uint8_t>('A' + row);
    disk[at + 30] = disk[at + 31] = 0;
  }
  write_file(dir / "editor.d64", disk);
  write("art.txt", "NEW 1\nNEW 2\n");
  // NEW 1 and NEW 2 replace the first two old rows, and --clear-rest scratches the other three.
  // The listing must show four entries and no left-over letter.
  const ProcessResult run =
      compose({"--after-files", "--clear-rest", "art.txt", "editor.d64", "out.d64"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(listing("out.d64"),
            (std::vector<ListedEntry>{entry("LOADER", 0x82, 3), entry("GAME", 0x82, 1),
                                      entry("NEW 1", 0x80, 0), entry("NEW 2", 0x80, 0)}));
  expect_all_files("out.d64", {"loader.prg"}, {"game.prg"});
  expect_only_the_directory_changed("editor.d64", "out.d64");
}

// --check compares each row as drawn with the cells the listing shows for
// it: a Petmate logo whose second row has a quote before shifted characters,
// and whose third is drawn in another colour than the listing's.
TEST_F(ComposeTest, CheckFailsOnARowThatDoesNotShowAsDrawnAndWritesNothing) {
  Screen screen{cells_of("HELLO", 14), cells_of("AB\"CD", 14), cells_of("PLAIN", 1)};
  // Screen codes 0x41 and 0x42 are stored as $C1 and $C2. After the quote the drive clears bit 7,
  // which leaves $41 and $42, the letters A and B: the row then lists as AB"AB.
  screen[1][3].code = 0x41;  // shifted: a spade and a vertical line
  screen[1][4].code = 0x42;
  write("logo.petmate", petmate_workspace(2, {screen}, "upper"));
  const std::string difference =
      "row 2, columns 4-5: the \" at column 3 closes the name; the drive clears bit 7 of the "
      "bytes after it, so the shifted characters show unshifted\n";
  const std::string colours =
      "namequilt-compose: logo.petmate: the selected cells use more than one colour; a name "
      "shows none, so the colours are dropped\n";
  const std::string note =
      "namequilt-compose: note: the listing shows other colours than drawn, first in row 3: a "
      "name cannot carry a colour per cell, so colours are not compared\n";

  // Standard error must hold, in this order, the colour notice from reading the art, the failing
  // row, the note on colours and the closing line. Row 3 has another colour but shows its
  // characters as drawn, so it is not counted.
  const ProcessResult failed = compose({"--check", "logo.petmate", "--blank", "out.d64"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out, "");
  EXPECT_EQ(failed.err, colours + "namequilt-compose: " + difference + note +
                            "namequilt-compose: --check: 1 row does not show as drawn; nothing "
                            "was written\n");
  EXPECT_FALSE(exists(dir / "out.d64"));

  // A dry run still prints the listing before it fails, so the wrong row can be seen: after the
  // quote come AB instead of the two graphic characters.
  const ProcessResult dry = compose({"--check", "--dry-run", "logo.petmate", "--blank"});
  EXPECT_EQ(dry.status, 1);
  EXPECT_NE(dry.out.find("0    \"AB\"AB             DEL"), std::string::npos) << dry.out;
  EXPECT_EQ(dry.err, colours + "namequilt-compose: " + difference + note +
                         "namequilt-compose: --check: 1 row does not show as drawn\n");

  // With warn the same difference is a warning, and there is no closing line; the disk is written
  // and the status is 0.
  const ProcessResult warned = compose({"--check=warn", "logo.petmate", "--blank", "out.d64"});
  ASSERT_EQ(warned.status, 0) << warned.err;
  EXPECT_EQ(warned.err, colours + "namequilt-compose: warning: " + difference + note);
  EXPECT_TRUE(exists(dir / "out.d64"));

  // Rows that show as drawn pass, with the write and with --dry-run.
  write("fine.petmate", petmate_workspace(2, {{cells_of("HELLO", 14)}}, "upper"));
  const ProcessResult clean = compose({"--check", "fine.petmate", "--blank", "fine.d64"});
  ASSERT_EQ(clean.status, 0) << clean.err;
  EXPECT_EQ(clean.err, "");
  EXPECT_TRUE(exists(dir / "fine.d64"));
  EXPECT_EQ(compose({"--check", "--dry-run", "fine.petmate", "--blank"}).status, 0);
}

// A C array whose reverse cells are taken plain is compared as taken, and
// one note says so; its second row's quote closes the name early.
TEST_F(ComposeTest, CheckComparesCellsTakenPlainAndSaysSo) {
  Screen screen{cells_of("PLAY            ", 14), cells_of("X\"              ", 14)};
  // Reverse L in the first row, taken plain by the option. It is compared with the plain L, so row
  // 1 passes; comparing it with the cell as drawn would report a difference the user asked for.
  screen[0][1].code |= 0x80;
  // Stored as $DB, after a quote, so the drive sends $5B and the cross does not show. This is the
  // one row that fails, at column 3.
  screen[1][2].code = 0x5B;  // a shifted cross
  write("screen.c", c_array(screen, "16 2 C64 upper"));
  const ProcessResult run =
      compose({"--check", "--reverse=plain", "screen.c", "--blank", "out.d64"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "namequilt-compose: row 2, column 3: the \" at column 2 closes the name; the drive "
            "clears bit 7 of the bytes after it, so the shifted characters show unshifted\n"
            "namequilt-compose: note: reverse cells are compared as the plain characters "
            "--reverse=plain took\n"
            "namequilt-compose: --check: 1 row does not show as drawn; nothing was written\n");
  EXPECT_FALSE(exists(dir / "out.d64"));
}

// Typed rows, each broken in a known way; namequilt-list --explain then
// tells what the machine does with the bytes of the written disk.
TEST_F(ComposeTest, CheckReportsEveryRowAndExplainTellsTheBytes) {
  // Row 2 loses a column to the colour code after its quote. In row 3 the $00 ends the BASIC line
  // at column 2, so everything drawn from there to column 7 is missing. FINE shows as drawn and
  // draws no message.
  write("art.txt", "FINE\nAB\"{$9e}CD\nX{$00}{$c1}{$c1}{$c1}{$c1}Y\n");
  const ProcessResult run = compose({"--check=warn", "art.txt", "--blank", "out.d64"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "namequilt-compose: warning: row 2, columns 4-6: the $9E at column 4 (sent as $1E "
            "after the closing quote) sets the colour to green and takes no cell; green carries "
            "into the rows below, so the characters after it move one cell left\n"
            "namequilt-compose: warning: row 3, columns 2-7: the $00 at column 2 ends the BASIC "
            "line: BASIC reads the bytes after it as a line of its own, the first four as its "
            "link and line number\n");
  const ProcessResult explained =
      run_process(NAMEQUILT_LIST_EXE, {"--explain", "--plain", dir / "out.d64"});
  ASSERT_EQ(explained.status, 0) << explained.err;
  // Cuts the explanations off the listing in front of them; adding 2 passes over the two line
  // breaks, so the text starts with "entry 1:".
  const std::string explanation = explained.out.substr(explained.out.find("\n\nentry 1:") + 2);
  // The bytes are shown as stored, $9E and $C1, not as the drive sends them, and each entry is
  // listed even if there is nothing to say about it.
  EXPECT_EQ(explanation,
            "entry 1: $46 $49 $4E $45 $A0 $A0 $A0 $A0 $A0 $A0 $A0 $A0 $A0 $A0 $A0 $A0\n"
            "entry 2: $41 $42 $22 $9E $43 $44 $A0 $A0 $A0 $A0 $A0 $A0 $A0 $A0 $A0 $A0\n"
            "  column 3: the \" at column 3 closes the name; the drive clears bit 7 of the bytes "
            "after it\n"
            "  column 4: the $9E at column 4 (sent as $1E after the closing quote) sets the colour "
            "to green and takes no cell; green carries into the rows below; the cursor goes to "
            "screen row 3, column 10\n"
            "entry 3: $58 $00 $C1 $C1 $C1 $C1 $59 $A0 $A0 $A0 $A0 $A0 $A0 $A0 $A0 $A0\n"
            "  column 2: the $00 at column 2 ends the BASIC line: BASIC reads the bytes after it "
            "as a line of its own, the first four as its link and line number\n");
}

// The artist's own files on a cc1541 disk: rows that are exactly the files'
// names, and --place, put LOADER and GAME on their rows; cc1541 lists the
// result and cbmconvert reads both files back byte for byte.
class PlacedFiles : public ComposePeerTest {
 protected:
  // The tool is run in the test's directory for the same reason as compose: the disks are given by
  // bare name.
  ProcessResult list(const std::vector<std::string>& args) {
    ProcessOptions options;
    options.working_directory = dir.path;
    return run_process(kList, args, options);
  }

  // A 16-wide workspace, a row a text; the rest of each row shifted blanks
  // ($60, a name's padding) or blanks.
  void write_workspace(const std::string& file, const std::vector<std::string>& rows,
                       int fill = 0x60) {
    // The fill decides how a name ends: code 0x60 becomes $A0, which is padding, while 0x20
    // becomes a blank that belongs to the name. resize also cuts, so a text longer than 16 would
    // lose its end without a word.
    Screen screen;
    for (const std::string& text : rows) {
      screen.push_back(cells_of(text, 1));
      screen.back().resize(16, Cell{fill, 1});
    }
    write(file, petmate_workspace(2, {screen}, "upper"));
  }
};

TEST_F(PlacedFiles, RowsThatAreTheFilesNamesAndPlaceOptionsPutTheFilesOnTheirRows) {
  // No mark and no option is given. LOADER and GAME are placed because the rows, with their
  // shifted blanks read as padding, equal the files' names in all 16 bytes.
  write_workspace("named.petmate", {"TOP", "LOADER", "MIDDLE", "GAME", "END"});
  const ProcessResult named = compose({"named.petmate", "game.d64", "named.d64"});
  ASSERT_EQ(named.status, 0) << named.err;
  EXPECT_NE(named.err.find("art rows that are exactly a file's name place that file there: row 2 "
                           "\"LOADER\" (entry 1), row 4 \"GAME\" (entry 2)\n"),
            std::string::npos)
      << named.err;
  // The rows that match no file end in their padding, and say so.
  EXPECT_NE(named.err.find("named.petmate: art row 1 ends in shifted blanks ($60), read as a "
                           "name's padding: its closing quote stands after its last drawn "
                           "character\n"),
            std::string::npos)
      << named.err;
  // LOADER's row ends in shifted blanks as well, but it became a file's entry and has no art name
  // of its own, so the remark about padding would be out of place.
  EXPECT_EQ(named.err.find("art row 2 ends"), std::string::npos) << "LOADER's row is a file";
  EXPECT_EQ(listing("named.d64"),
            (std::vector<ListedEntry>{entry("TOP", 0x80, 0), entry("LOADER", 0x82, 3),
                                      entry("MIDDLE", 0x80, 0), entry("GAME", 0x82, 1),
                                      entry("END", 0x80, 0)}));
  expect_files_kept(extracted("named.d64"), "loader.prg", "game.prg");

  // Filled with blanks this time, so TWO keeps 13 blanks in its name and cc1541 lists them. None
  // of the three texts is a file's name, which leaves the placing to the options.
  write_workspace("rows.petmate", {"ONE", "TWO", "THREE"}, 0x20);
  // The option takes a file, by name or as # and its number, and the row it goes to. GAME takes
  // row 1 and entry 1, LOADER, takes row 3; the texts ONE and THREE give way to them, and TWO
  // alone remains as art.
  const ProcessResult placed =
      compose({"--place", "GAME=1", "--place", "#1=3", "rows.petmate", "game.d64", "placed.d64"});
  ASSERT_EQ(placed.status, 0) << placed.err;
  EXPECT_EQ(listing("placed.d64"),
            (std::vector<ListedEntry>{entry("GAME", 0x82, 1), entry("TWO             ", 0x80, 0),
                                      entry("LOADER", 0x82, 3)}));
  expect_files_kept(extracted("placed.d64"), "loader.prg", "game.prg");

  // --place is judged as {file} is, and places rows by number no more.
  const ProcessResult unknown =
      compose({"--place", "INTRO=1", "rows.petmate", "game.d64", "no.d64"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_TRUE(unknown.err.starts_with(
      "namequilt-compose: --place INTRO=1: no file on the disk is named \"INTRO\""))
      << unknown.err;
  const ProcessResult with_start =
      compose({"--place", "GAME=1", "--start", "2", "rows.petmate", "game.d64", "no.d64"});
  EXPECT_EQ(with_start.status, 2);
  EXPECT_EQ(with_start.err,
            "namequilt-compose: rows.petmate: puts files on rows with --place, so the art gives "
            "the whole order: --start does not apply\n"
            "Try 'namequilt-compose --help' for more information.\n");
  EXPECT_FALSE(exists(dir / "no.d64"));
}

// Every form namequilt-list --art writes, composed back onto the same disk,
// gives the same names, order and files, in both sets: the files by their
// names, control codes inside the quotes, a name's padding and a quote.
TEST_F(PlacedFiles, EveryFormOfArtComesBackToTheSameDirectory) {
  // The rows are chosen for what a form could lose: control codes below and above $80, a quote in
  // the middle, padding after a short name, and a name that ends in a real blank, written as
  // {$20}.
  write("art.txt",
        "TOP{rvs on}X{rvs off}\n{file LOADER}\n{clr}MID{$22}DLE\n{file GAME}\nEND ROW{$20}\n");
  ASSERT_EQ(compose({"--format", "typed", "art.txt", "game.d64", "disk.d64"}).status, 0);
  // The typed listings of the original disk are the reference for all forms. They are taken in
  // both sets, because art exported in one set must also read correctly in the other.
  const std::string typed = list({"--art", "disk.d64"}).out;
  const std::string typed_lower = list({"--art", "--lower", "disk.d64"}).out;
  struct Form {
    const char* name;
    const char* file;
  };
  const Form forms[] = {{"petmate", "a.petmate"},
                        {"c-array", "a.c"},
                        {"seq", "a.seq"},
                        {"screen", "a.bin"},
                        {"screen-prg", "a.prg"}};
  for (const bool lower : {false, true}) {
    for (const Form& form : forms) {
      SCOPED_TRACE(std::string(form.name) + (lower ? " lower" : " upper"));
      std::vector<std::string> out_args{std::string("--art=") + form.name, "disk.d64"};
      if (lower) out_args.insert(out_args.begin(), "--lower");
      const ProcessResult art = list(out_args);
      ASSERT_EQ(art.status, 0) << art.err;
      write(form.file, art.out);
      std::vector<std::string> in_args{form.file, "disk.d64", "back.d64"};
      // The two raw dumps do not say how wide they are, and without --width they would be read as
      // 40 cells a row. The other forms state their width or their line ends.
      if (std::string(form.name).starts_with("screen")) {
        in_args.insert(in_args.begin(), {"--width", "16"});
      }
      if (lower) in_args.insert(in_args.begin(), "--lower");
      // No --format is given, so the tool must also recognise what its companion wrote. The art
      // goes back onto the same disk, where its rows for LOADER and GAME find the files by name.
      const ProcessResult back = compose(in_args);
      ASSERT_EQ(back.status, 0) << back.err;
      EXPECT_EQ(list({"--art", "back.d64"}).out, typed);
      EXPECT_EQ(list({"--art", "--lower", "back.d64"}).out, typed_lower);
      expect_files_kept(extracted("back.d64"), "loader.prg", "game.prg");
    }
  }
}

// A disk with no entries exported in every form reads back as empty art.
TEST_F(PlacedFiles, AnEmptyDirectoryInEveryFormReadsBackAsEmptyArt) {
  // An empty file is typed art with no rows. The form has to be stated here, since there is
  // nothing in the file to recognise it by.
  write("empty.txt", "");
  ASSERT_EQ(compose({"--format", "typed", "--blank", "empty.txt", "empty.d64"}).status, 0);
  const Bytes empty = image("empty.d64");
  for (const auto& [form, file] :
       std::vector<std::pair<std::string, std::string>>{{"petmate", "e.petmate"},
                                                        {"c-array", "e.c"},
                                                        {"seq", "e.seq"},
                                                        {"screen", "e.bin"},
                                                        {"screen-prg", "e.prg"}}) {
    SCOPED_TRACE(form);
    const ProcessResult art = list({"--art=" + form, "empty.d64"});
    ASSERT_EQ(art.status, 0) << art.err;
    write(file, art.out);
    const ProcessResult back = compose({file, "empty.d64", "back.d64"});
    ASSERT_EQ(back.status, 0) << back.err;
    // The whole image is compared: empty art on an empty directory must change nothing, not even
    // an unused byte. The exports are read back without a form or a width, so each must be
    // understood as zero rows and not as an error.
    EXPECT_EQ(image("back.d64"), empty);
  }
}

// A directory whose first slot is scratched comes back as it was listed.
TEST_F(PlacedFiles, ScratchedFirstSlotsComeBackOnceAfterTheTypedRoundTrip) {
  write("rows.txt", "AAA\nBBB\nCCC\n");
  ASSERT_EQ(compose({"--format", "typed", "--blank", "rows.txt", "blank.d64"}).status, 0);
  Bytes disk = image("blank.d64");
  // The slot becomes free but AAA's other bytes stay. Three slots are in use on the disk, while
  // the listing has two rows.
  disk[sector18(1) + 2] = 0x00;  // the first entry's type
  write_file(dir / "scratched.d64", disk);
  const ProcessResult art = list({"--art", "scratched.d64"});
  ASSERT_EQ(art.out, "BBB\nCCC\n");
  write("listed.txt", art.out);
  // BBB and CCC now go to slots 1 and 2. The old CCC in slot 3 must be cleared, or the listing
  // would show CCC twice; that is the one old row the notice counts.
  const ProcessResult back =
      compose({"--format", "typed", "listed.txt", "scratched.d64", "back.d64"});
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(back.err,
            "namequilt-compose: 1 old art row after the new art's last row is cleared; --start "
            "keeps them\n");
  EXPECT_EQ(list({"--art", "back.d64"}).out, "BBB\nCCC\n");
}

// A control code typed by its name inside the name's quotes shows as a
// reverse glyph and does nothing: --check says so, with the row, the column
// and what the C64 shows; {$xx} is taken as meant.
TEST_F(ComposeTest, CheckSpeaksOfControlCodesTypedByNameInsideTheQuotes) {
  // A table of rows with the remark each should draw. The remark is written in full, program name
  // included, and an empty one means that none may appear.
  struct Case {
    const char* what;
    const char* art;
    const char* finding;  // empty: none
  };
  // The first three differ in what a quote would do. $1C has bit 7 clear, so it would act after
  // one; $92 and $93 would arrive as $12 and $13, which are other codes. The last two draw no
  // remark: bytes given by number are deliberate, and a code behind a quote really acts.
  const Case cases[] = {
      {"below $80: a quote before it makes it act", "A{red}B\n",
       "namequilt-compose: row 1, column 2: {red} ($1c) stands inside the name's quotes, where it "
       "shows as a reverse \xC2\xA3 and does nothing; a \" before it makes it act\n"},
      {"$80-$9F: what bit 7 cleared makes it", "{rvs off}X\n",
       "namequilt-compose: row 1, column 1: {rvs off} ($92) stands inside the name's quotes, "
       "where it shows as a reverse \xF0\x9F\xAD\xBB and does nothing; after a quote bit 7 is "
       "cleared and it arrives as $12 {rvs on}: no byte of a name makes {rvs off} act\n"},
      {"clear becomes home", "AB{clr}\n",
       "namequilt-compose: row 1, column 3: {clr} ($93) stands inside the name's quotes, where "
       "it shows as a reverse \xE2\x99\xA5 and does nothing; after a quote bit 7 is cleared and "
       "it arrives as $13 {home}: no byte of a name makes {clr} act\n"},
      {"a byte by number is meant", "A{$1c}B{$92}\n", ""},
      {"after the quote it acts", "A\"{down}B\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write("art.txt", c.art);
    const ProcessResult run =
        compose({"--check=warn", "--format", "typed", "--blank", "art.txt", "out.d64"});
    ASSERT_EQ(run.status, 0) << run.err;
    if (*c.finding == '\0') {
      EXPECT_EQ(run.err.find("stands inside the name's quotes"), std::string::npos) << run.err;
    } else {
      // Skips the 19 characters of "namequilt-compose: " in the table's text and puts "note: " in
      // their place, since the tool gives these remarks as notes.
      const std::string noted = std::string("namequilt-compose: note: ") + (c.finding + 19);
      EXPECT_NE(run.err.find(noted), std::string::npos) << run.err;
    }
  }
  // The row shows as drawn: a note, which fails no check; {nocheck} rows'
  // codes are meant, and nothing is said of them.
  write("art.txt", "A{red}B\n");
  // Uses --check in its strict form, where a row that shows differently would give status 1. The
  // control code shows exactly as drawn, a reverse glyph, so the status is 0 and the note is a
  // hint at a likely misunderstanding.
  const ProcessResult checked =
      compose({"--check", "--format", "typed", "--blank", "art.txt", "out.d64"});
  EXPECT_EQ(checked.status, 0);
  EXPECT_NE(checked.err.find("note: row 1, column 2: {red}"), std::string::npos) << checked.err;
  // {nocheck} silences the remark as well, so standard error must be completely empty.
  write("art.txt", "{nocheck}A{red}B\n");
  const ProcessResult meant =
      compose({"--check", "--format", "typed", "--blank", "art.txt", "out.d64"});
  EXPECT_EQ(meant.status, 0);
  EXPECT_EQ(meant.err, "");
}

}  // namespace
}  // namespace namequilt::e2e
