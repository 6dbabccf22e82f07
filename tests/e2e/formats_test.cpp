// The formats beyond the 35-track D64, end to end: D71 and D81 images made
// by cc1541 with real files and blank ones made by namequilt-compose, 40-track
// BAMs, and directories whose chain leaves the directory track, each listed by
// namequilt-list as its drive lists it and read back by cc1541 and cbmconvert.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "disk_builder.h"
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

// Image offsets written out here, apart from the tools' format table.
constexpr std::size_t kD71SideOneBam = 0x41000;  // 53/0
constexpr std::size_t kD81Header = 0x61800;      // 40/0
constexpr std::size_t kD81Bam1 = kD81Header + 0x100;
constexpr std::size_t kD81Bam2 = kD81Header + 0x200;
constexpr std::size_t kBlockPayload = 254;

// A name as cc1541 -a gives it back: the PETSCII bytes, unpadded.
std::vector<std::uint8_t> name_of(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// "ROW 001", "ROW 002", ... one a line: typed art that cc1541 lists as it is.
std::string numbered_art(int rows) {
  std::string text;
  for (int r = 1; r <= rows; ++r) {
    char line[16];
    std::snprintf(line, sizeof line, "ROW %03d\n", r);
    text += line;
  }
  return text;
}

std::string row_name(int r) {
  char line[16];
  std::snprintf(line, sizeof line, "ROW %03d", r);
  return line;
}

class FormatsTest : public ::testing::Test {
 protected:
  ProcessResult compose(const std::vector<std::string>& args) {
    ProcessOptions options;
    options.working_directory = dir.path;
    return run_process(kCompose, args, options);
  }
  ProcessResult list(const std::vector<std::string>& args) {
    ProcessOptions options;
    options.working_directory = dir.path;
    return run_process(kList, args, options);
  }
  Bytes image(const std::string& file) { return read_file(dir / file); }

  TempDir dir;
};

class FormatsPeerTest : public FormatsTest {
 protected:
  void SetUp() override {
    const auto cc1541 = find_installed_program("cc1541");
    if (!cc1541) GTEST_SKIP() << "cc1541 is not installed (Debian package cc1541)";
    cc1541_ = *cc1541;
    cbmconvert_ = find_installed_program("cbmconvert").value_or("");
  }

  // What cc1541 lists; it reads a copy, which it may write back.
  std::vector<ListedEntry> cc1541_listing(const std::string& file, const std::string& extension) {
    const std::string copy = dir / ("copy." + extension);
    std::filesystem::copy_file(dir / file, copy, std::filesystem::copy_options::overwrite_existing);
    const ProcessResult listed = run_process(cc1541_, {"-q", "-m", "-a", copy});
    EXPECT_EQ(listed.status, 0) << listed.err;
    return parse_cc1541_listing(listed.out);
  }

  // `count` files, PRG and SEQ in turn, of 1 to 4 blocks, each its own bytes,
  // written by cc1541 into a fresh image `file`.
  std::vector<Bytes> make_peer_image(const std::string& file, int count,
                                     std::vector<std::string> options = {}) {
    std::vector<Bytes> contents;
    std::vector<std::string> args = {"-q", "-m", "-n", "peer files", "-i", "01"};
    args.insert(args.end(), options.begin(), options.end());
    for (int i = 0; i < count; ++i) {
      std::mt19937 random(static_cast<unsigned>(i) + 7);
      Bytes content(1 + static_cast<std::size_t>(i * 131) % (4 * kBlockPayload));
      for (auto& byte : content) byte = static_cast<std::uint8_t>(random());
      const std::string local = dir / ("content" + std::to_string(i));
      write_file(local, content);
      char name[16];
      std::snprintf(name, sizeof name, "f%03d", i + 1);
      args.insert(args.end(), {"-T", i % 2 == 0 ? "PRG" : "SEQ", "-f", name, "-w", local});
      contents.push_back(std::move(content));
    }
    args.push_back(dir / file);
    const ProcessResult made = run_process(cc1541_, args);
    EXPECT_EQ(made.status, 0) << made.out << made.err;
    return contents;
  }

  std::string cc1541_;
  std::string cbmconvert_;
};

int blocks_of(const Bytes& content) {
  return static_cast<int>((content.size() + kBlockPayload - 1) / kBlockPayload);
}

struct PeerFormat {
  const char* name;
  const char* extension;
  int files;
  int rows;
  int max_entries;
  int directory_track;
};

// A D71 of a few files, a D81 of more files than a D64's directory holds,
// each given more rows than files, then as many rows as the directory holds.
const PeerFormat kPeerFormats[] = {
    {"D71", "d71", 20, 30, 144, 18},
    {"D81", "d81", 150, 160, 296, 40},
};

class PeerFormatTest : public FormatsPeerTest, public ::testing::WithParamInterface<PeerFormat> {};

TEST_P(PeerFormatTest, Cc1541ReadsBackEveryRowEveryFileKeepsTypeBlocksAndBytes) {
  const PeerFormat& format = GetParam();
  const std::string disk = std::string("peer.") + format.extension;
  const std::string out = std::string("out.") + format.extension;
  const std::vector<Bytes> contents = make_peer_image(disk, format.files);
  write_file(dir / "art.txt", numbered_art(format.rows));
  const ProcessResult run = compose({"--rename-files", "art.txt", disk, out});
  ASSERT_EQ(run.status, 0) << run.err;

  std::vector<ListedEntry> expected;
  for (int r = 1; r <= format.rows; ++r) {
    const bool file = r <= format.files;
    expected.push_back({name_of(row_name(r)), file ? (r % 2 == 1 ? 0x82 : 0x81) : 0x80,
                        file ? blocks_of(contents[static_cast<std::size_t>(r - 1)]) : 0});
  }
  EXPECT_EQ(cc1541_listing(out, format.extension), expected);

  // Nothing but the directory track changed.
  const Bytes before = image(disk);
  const Bytes after = image(out);
  ASSERT_EQ(before.size(), after.size());
  const std::size_t track_start =
      format.directory_track == 40 ? kD81Header : static_cast<std::size_t>(kTrack18);
  const std::size_t track_bytes = format.directory_track == 40 ? 40 * 256 : 19 * 256;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (i >= track_start && i < track_start + track_bytes) continue;
    ASSERT_EQ(before[i], after[i]) << "byte " << i << " off the directory track";
  }

  if (!cbmconvert_.empty()) {
    const auto files = extract_with_cbmconvert(cbmconvert_, dir / out, dir / "extract");
    std::multiset<Bytes> extracted;
    for (const auto& [name, bytes] : files) {
      if (bytes.empty()) continue;  // the DEL rows
      extracted.insert(bytes);
    }
    EXPECT_EQ(extracted, std::multiset<Bytes>(contents.begin(), contents.end()));
  }

  // The whole directory, and one row more than it holds.
  write_file(dir / "full.txt", numbered_art(format.max_entries));
  ASSERT_EQ(compose({"--rename-files", "full.txt", disk, "full.out"}).status, 0);
  EXPECT_EQ(cc1541_listing("full.out", format.extension).size(),
            static_cast<std::size_t>(format.max_entries));
  write_file(dir / "over.txt", numbered_art(format.max_entries + 1));
  const ProcessResult over = compose({"--rename-files", "over.txt", disk, "over.out"});
  EXPECT_EQ(over.status, 1);
  EXPECT_NE(over.err.find("Not enough room on track " + std::to_string(format.directory_track) +
                          " for " + std::to_string(format.max_entries + 1) +
                          " rows: " + std::to_string(format.max_entries) + " fit"),
            std::string::npos)
      << over.err;
  EXPECT_FALSE(exists(dir / "over.out"));
}

INSTANTIATE_TEST_SUITE_P(Formats, PeerFormatTest, ::testing::ValuesIn(kPeerFormats),
                         [](const auto& info) { return std::string(info.param.name); });

// cc1541's D81 of two files, listed as a 1581 lists it: the header from 40/0
// with its "3D" (no '1' for an $A0), the blocks free over tracks 1-80 less 40.
TEST_F(FormatsPeerTest, ListsACc1541D81AsThe1581Does) {
  make_peer_image("peer.d81", 2, {"-i", "01 3d"});
  const ProcessResult listed = list({"peer.d81"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  const int blocks = 3160 - 1 - 1;  // f001: 1 block, f002: 1 block (132 bytes)
  EXPECT_EQ(listed.out,
            "0 \"PEER FILES      \" 01 3D\n1    \"F001\"             PRG\n"
            "1    \"F002\"             SEQ\n" +
                std::to_string(blocks) + " BLOCKS FREE.\n");
}

// cc1541's D71 keeps side 1's free counts in 53/0 where the 1571 reads them
// from 18/0, which it leaves zero: a 1571 counts side 0 alone.
// In 1541 mode the 1571 counts side 0 from 18/0; in double-sided mode side 1
// too, from the free bits of 53/0 (cc1541 leaves 18/0 $DD-$FF zero, which the
// drive does not read, and frees all of track 53 but 53/0).
TEST_F(FormatsPeerTest, ListsACc1541D71AsThe1571DoesInEachMode) {
  make_peer_image("peer.d71", 1);
  const ProcessResult listed = list({"peer.d71"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(lines_of(listed.out).back(), "663 BLOCKS FREE.");
  const ProcessResult both = list({"--double-sided", "peer.d71"});
  ASSERT_EQ(both.status, 0) << both.err;
  EXPECT_EQ(lines_of(both.out).back(), "1345 BLOCKS FREE.");
}

struct BlankFormat {
  const char* name;
  std::vector<std::string> options;
  const char* extension;
  std::vector<std::string> peer_options;  // cc1541's for the same disk
  std::size_t peer_difference;            // the one byte where cc1541 differs from the DOS
  const char* blocks_free;
};

// cc1541 puts $20 between ID and DOS type where the DOS puts $A0; a blank
// disk of compose is otherwise byte for byte cc1541's.
const BlankFormat kBlankFormats[] = {
    {"D81", {"--blank=d81"}, "d81", {"-i", "01 3d"}, kD81Header + 0x18, "3160"},
    {"D64SpeedDos", {"--blank=40"}, "d64", {"-4", "-i", "01 2a"}, kTrack18 + 0xA4, "664"},
    {"D64DolphinDos",
     {"--blank=40", "--bam40=dolphindos"},
     "d64",
     {"-5", "-i", "01 2a"},
     kTrack18 + 0xA4,
     "664"},
    {"D64", {"--blank"}, "d64", {"-i", "01 2a"}, kTrack18 + 0xA4, "664"},
};

class BlankFormatTest : public FormatsPeerTest,
                        public ::testing::WithParamInterface<BlankFormat> {};

TEST_P(BlankFormatTest, IsCc1541sBlankDiskButForItsIdQuirkAndListsAsItsDrive) {
  const BlankFormat& format = GetParam();
  write_file(dir / "empty.txt", "");
  std::vector<std::string> args = format.options;
  args.insert(args.end(), {"--header=DISK", "--id=01", "empty.txt", "blank.img"});
  const ProcessResult run = compose(args);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string peer = dir / (std::string("peer.") + format.extension);
  std::vector<std::string> peer_args = {"-q", "-n", "disk"};
  peer_args.insert(peer_args.end(), format.peer_options.begin(), format.peer_options.end());
  peer_args.push_back(peer);
  ASSERT_EQ(run_process(cc1541_, peer_args).status, 0);
  const Bytes ours = image("blank.img");
  const Bytes theirs = read_file(peer);
  ASSERT_EQ(ours.size(), theirs.size());
  for (std::size_t i = 0; i < ours.size(); ++i) {
    if (i == format.peer_difference) {
      EXPECT_EQ(ours[i], 0xA0);
      EXPECT_EQ(theirs[i], 0x20);
    } else {
      ASSERT_EQ(ours[i], theirs[i]) << "byte " << i;
    }
  }
  const ProcessResult listed = list({"blank.img"});
  EXPECT_EQ(lines_of(listed.out).back(), std::string(format.blocks_free) + " BLOCKS FREE.");
}

INSTANTIATE_TEST_SUITE_P(Formats, BlankFormatTest, ::testing::ValuesIn(kBlankFormats),
                         [](const auto& info) { return std::string(info.param.name); });

// A blank D71 as the 1571 formats it in double-sided mode: the flag, side 1's
// counts at 18/0 $DD-$FF, its bitmaps in 53/0, track 53 used whole. cc1541,
// which reads its own layout, still lists the rows.
TEST_F(FormatsPeerTest, BlankD71IsAsThe1571FormatsIt) {
  write_file(dir / "art.txt", "ONE\nTWO\n");
  ASSERT_EQ(compose({"--blank=d71", "--header=SIDES", "art.txt", "blank.d71"}).status, 0);
  const Bytes disk = image("blank.d71");
  ASSERT_EQ(disk.size(), 349696u);
  EXPECT_EQ(disk[kTrack18 + 0x03], 0x80);
  for (int track = 36; track <= 70; ++track) {
    SCOPED_TRACE(track);
    const int side0_track = track - 35;
    const int sectors = side0_track <= 17   ? 21
                        : side0_track <= 24 ? 19
                        : side0_track <= 30 ? 18
                                            : 17;
    const std::size_t count = kTrack18 + 0xDD + static_cast<std::size_t>(track - 36);
    const std::size_t bitmap = kD71SideOneBam + 3 * static_cast<std::size_t>(track - 36);
    if (track == 53) {
      EXPECT_EQ(disk[count], 0);
      EXPECT_EQ((Bytes{disk[bitmap], disk[bitmap + 1], disk[bitmap + 2]}), (Bytes{0, 0, 0}));
    } else {
      EXPECT_EQ(disk[count], sectors);
      const std::uint32_t bits = disk[bitmap] | disk[bitmap + 1] << 8 | disk[bitmap + 2] << 16;
      EXPECT_EQ(bits, (1u << sectors) - 1);
    }
  }
  for (std::size_t i = kD71SideOneBam + 105; i < kD71SideOneBam + 256; ++i) EXPECT_EQ(disk[i], 0);
  const ProcessResult listed = list({"--double-sided", "blank.d71"});
  EXPECT_EQ(listed.out,
            "0 \"SIDES           \" 00 2A\n0    \"ONE\"              DEL\n"
            "0    \"TWO\"              DEL\n1328 BLOCKS FREE.\n");
  // As a C64 meets the 1571 at power-on, in 1541 mode: side 0 alone.
  EXPECT_EQ(lines_of(list({"blank.d71"}).out).back(), "664 BLOCKS FREE.");
  EXPECT_EQ(cc1541_listing("blank.d71", "d71"),
            (std::vector<ListedEntry>{{name_of("ONE"), 0x80, 0}, {name_of("TWO"), 0x80, 0}}));
}

// The D81's header and ID: the name at 40/0 $04, the ID at $16 and in both
// BAM sectors, where the 1581 checks it; the type CBM of a partition.
TEST_F(FormatsTest, D81HeaderAndIdGoWhereThe1581KeepsThemAndPartitionsListAsCbm) {
  write_file(dir / "art.txt", "PART\n");
  ASSERT_EQ(compose({"--blank=d81", "art.txt", "blank.d81"}).status, 0);
  Bytes disk = image("blank.d81");
  ASSERT_EQ(disk.size(), 819200u);
  disk[kD81Header + 3 * 256 + 2] = 0x85;  // the row's entry, made a closed partition
  write_file(dir / "part.d81", disk);
  ASSERT_EQ(compose({"--header=RELEASE", "--id=R1", "/dev/null", "part.d81", "named.d81"}).status,
            0);
  const Bytes named = image("named.d81");
  EXPECT_EQ(Bytes(named.begin() + kD81Header + 4, named.begin() + kD81Header + 0x1D),
            (Bytes{'R',  'E',  'L',  'E',  'A',  'S', 'E', 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0,
                   0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 'R', '1', 0xA0, '3',  'D',  0xA0, 0xA0}));
  EXPECT_EQ((Bytes{named[kD81Bam1 + 4], named[kD81Bam1 + 5]}), (Bytes{'R', '1'}));
  EXPECT_EQ((Bytes{named[kD81Bam2 + 4], named[kD81Bam2 + 5]}), (Bytes{'R', '1'}));
  EXPECT_EQ(list({"named.d81"}).out,
            "0 \"RELEASE         \" R1 3D\n0    \"PART\"             CBM\n3160 BLOCKS FREE.\n");
}

// On a 40-track disk the extension's bytes stay as they are, nothing is
// written on tracks 36-40, and the listing counts what a stock 1541 counts;
// cc1541 -4 counts the extra tracks too.
TEST_F(FormatsPeerTest, FortyTrackDisksKeepTheirExtensionAndListWhatAStock1541Counts) {
  make_peer_image("forty.d64", 3, {"-4"});
  write_file(dir / "art.txt", numbered_art(30));
  ASSERT_EQ(compose({"--rename-files", "art.txt", "forty.d64", "out.d64"}).status, 0);
  const Bytes before = image("forty.d64");
  const Bytes after = image("out.d64");
  ASSERT_EQ(after.size(), 196608u);
  EXPECT_EQ(Bytes(before.begin() + kTrack18 + 0xC0, before.begin() + kTrack18 + 0xD4),
            Bytes(after.begin() + kTrack18 + 0xC0, after.begin() + kTrack18 + 0xD4));
  EXPECT_EQ(Bytes(before.begin() + 683 * 256, before.end()),
            Bytes(after.begin() + 683 * 256, after.end()));
  EXPECT_EQ(lines_of(list({"out.d64"}).out).back(), "660 BLOCKS FREE.");  // 664 less the files' 4
  // cc1541 with -4 reads the SpeedDOS BAM: 85 more.
  const std::string copy = dir / "copy.d64";
  std::filesystem::copy_file(dir / "out.d64", copy);
  const ProcessResult peer = run_process(cc1541_, {"-4", "-v", copy});
  EXPECT_NE(peer.out.find("745 blocks free"), std::string::npos) << peer.out;
}

// A 1541 disk with error bytes whose header sets the 1571's double-sided
// flag (a hostile or damaged image) lists as a 1541 lists it, for both
// track counts.
TEST_F(FormatsTest, A1541DiskWithErrorBytesAndTheDoubleSidedFlagListsItsBlocksFree) {
  for (const int tracks : {35, 40}) {
    SCOPED_TRACE(tracks);
    DiskImage disk = testing::format_blank_image(tracks, true);
    sector_at(disk, {18, 0})[3] |= 0x80;  // the 1571's double-sided flag
    write_file(dir / "flagged.d64", disk.bytes);
    const ProcessResult listed = list({"flagged.d64"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(lines_of(listed.out).back(), "664 BLOCKS FREE.");
  }
}

// A directory whose chain goes on beyond track 18, made as a drive would
// leave it: 18/1 full and linked to 19/1, marked used in the BAM (a link to
// 19/0 would end the directory).
DiskImage off_track_image() {
  DiskImage disk = testing::format_blank_image();
  for (int slot = 0; slot < 8; ++slot) {
    testing::place_file(
        disk, 1, slot,
        {.type = testing::kDel, .first_track = 0, .name = "ON TRACK 18", .blocks = 0});
  }
  testing::set_link(disk, 1, 19, 1);
  const Sector off = sector_at(disk, {19, 1});
  off[0] = 0;
  off[1] = 0xFF;
  off[2] = testing::kDel;
  const auto name = testing::padded_name("ON TRACK 19");
  std::copy(name.begin(), name.end(), off.begin() + 5);
  bam_allocate_sector(disk, 19, 1);
  return disk;
}

TEST_F(FormatsTest, ADirectoryThatLeavesTrack18ListsAsTheDriveFollowsIt) {
  write_file(dir / "off.d64", off_track_image().bytes);
  const ProcessResult listed = list({"off.d64"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  const std::vector<std::string> lines = lines_of(listed.out);
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[8], "0    \"ON TRACK 18\"      DEL");
  EXPECT_EQ(lines[9], "0    \"ON TRACK 19\"      DEL");
  EXPECT_EQ(lines[10], "663 BLOCKS FREE.");
  const ProcessResult art = list({"--art", "off.d64"});
  EXPECT_EQ(lines_of(art.out).size(), 9u);
}

TEST_F(FormatsTest, ComposeWritesOffTrack18OnlyIntoASectorMarkedUsedThatNoFileReaches) {
  write_file(dir / "art.txt", numbered_art(9));
  write_file(dir / "off.d64", off_track_image().bytes);
  const ProcessResult run = compose({"art.txt", "off.d64", "out.d64"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(lines_of(list({"out.d64"}).out)[9], "0    \"ROW 009\"          DEL");

  DiskImage free_in_bam = off_track_image();
  bam_free_sector(free_in_bam, 19, 1);
  write_file(dir / "free.d64", free_in_bam.bytes);
  const ProcessResult free_run = compose({"art.txt", "free.d64", "free.out"});
  EXPECT_EQ(free_run.status, 1);
  EXPECT_EQ(free_run.err,
            "namequilt-compose: free.d64: Directory sector 19/1, off track 18, is marked free in "
            "the BAM; no row is written there\n");
  EXPECT_FALSE(exists(dir / "free.out"));

  DiskImage in_a_file = off_track_image();
  // The first file's chain runs into 19/1, as a damaged link would.
  Sector first = sector_at(in_a_file, {18, 1});
  first[2 + 0] = testing::kPrg;
  first[3] = 17;
  first[4] = 0;
  Sector data = sector_at(in_a_file, {17, 0});
  data[0] = 19;
  data[1] = 1;
  write_file(dir / "file.d64", in_a_file.bytes);
  const ProcessResult file_run = compose({"--rename-files", "art.txt", "file.d64", "file.out"});
  EXPECT_EQ(file_run.status, 1);
  EXPECT_EQ(file_run.err,
            "namequilt-compose: file.d64: Directory sector 19/1, off track 18, is in a file's "
            "chain; no row is written there\n");
}

TEST_F(FormatsTest, ExtendGrowsAFullTrack18OntoTrack17AndSaysWhatTheDiskIsFor) {
  write_file(dir / "art.txt", numbered_art(150));
  const ProcessResult refused = compose({"--blank", "art.txt", "out.d64"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("for 150 rows: 144 fit; --extend would make room for "),
            std::string::npos)
      << refused.err;

  const ProcessResult run = compose({"--blank", "--extend", "art.txt", "out.d64"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("warning: --extend puts directory sectors off track 18"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("directory extended into 17/1 (now marked used)"), std::string::npos)
      << run.err;
  const Bytes out = image("out.d64");
  // Track 17's entry: 21 free less 17/1.
  EXPECT_EQ(out[kTrack18 + 4 * 17], 20);
  EXPECT_EQ(out[kTrack18 + 4 * 17 + 1] & 0x02, 0);
  const std::vector<std::string> lines = lines_of(list({"out.d64"}).out);
  ASSERT_EQ(lines.size(), 152u);
  EXPECT_EQ(lines[150], "0    \"ROW 150\"          DEL");
  EXPECT_EQ(lines[151], "663 BLOCKS FREE.");
  // cc1541 follows the chain onto track 17 as the drive does.
  if (const auto cc1541 = find_installed_program("cc1541")) {
    std::filesystem::copy_file(dir / "out.d64", dir / "copy.d64");
    const ProcessResult peer = run_process(*cc1541, {"-q", "-m", "-a", dir / "copy.d64"});
    const std::vector<ListedEntry> entries = parse_cc1541_listing(peer.out);
    ASSERT_EQ(entries.size(), 150u);
    EXPECT_EQ(entries.back(), (ListedEntry{name_of("ROW 150"), 0x80, 0}));
  }
}

// A link to a sector 0 ends the directory on every drive: --extend's order on
// a 21-sector track reaches 17/0 after 20 sectors, and passes over it, onto
// 19/1; the listing shows every row.
TEST_F(FormatsTest, ExtendNeverLinksADirectorySectorToASectorZero) {
  const int rows = 144 + 21 * 8;
  write_file(dir / "art.txt", numbered_art(rows));
  const ProcessResult run = compose({"--blank", "--extend", "art.txt", "out.d64"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Bytes out = image("out.d64");
  // Track 17's order: 1, 4, ..., 19, 2, ..., 20, 3, ..., 18; the next sector
  // would be 17/0.
  const std::size_t sector_17_18 = (16 * 21 + 18) * kSectorBytes;
  EXPECT_EQ(out[sector_17_18], 19);
  EXPECT_EQ(out[sector_17_18 + 1], 1);
  const std::size_t sector_17_0 = 16 * 21 * kSectorBytes;
  EXPECT_TRUE(std::all_of(out.begin() + static_cast<std::ptrdiff_t>(sector_17_0),
                          out.begin() + static_cast<std::ptrdiff_t>(sector_17_0 + kSectorBytes),
                          [](std::uint8_t b) { return b == 0; }));
  const std::vector<std::string> lines = lines_of(list({"out.d64"}).out);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(rows) + 2);
  EXPECT_EQ(lines[static_cast<std::size_t>(rows)],
            "0    \"ROW " + std::to_string(rows) + "\"          DEL");
}

// namequilt itself writes D64 images only, of 35 or 40 tracks.
TEST_F(FormatsTest, NamequiltRefusesD71AndD81Images) {
  write_file(dir / "art.bin", Bytes(16, 0x41));
  write_file(dir / "blank.txt", "");
  for (const std::string format : {"d71", "d81"}) {
    SCOPED_TRACE(format);
    ASSERT_EQ(compose({"--blank=" + format, "blank.txt", "disk." + format}).status, 0);
    const ProcessResult run = testing::run_process(
        kTool, {"-b", "-p", dir / "art.bin", dir / ("disk." + format), dir / ("out." + format)});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "Disk file is not a valid D64\n");
    EXPECT_FALSE(exists(dir / ("out." + format)));
  }
}

}  // namespace
}  // namespace namequilt::e2e
