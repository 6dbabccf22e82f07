// Disks as the drives' own DOS reads them, end to end: image sizes, where a
// directory chain ends, the sectors and links a drive cannot read, the 1571's
// two modes and the DOS version byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "disk/blank_disk.h"
#include "disk/directory_chain.h"
#include "disk_builder.h"
#include "e2e_support.h"
#include "process.h"

namespace namequilt::e2e {
namespace {

using testing::ProcessOptions;
using testing::ProcessResult;
using testing::read_file;
using testing::run_process;
using testing::TempDir;
using testing::write_file;

// Sizes written out here, apart from the format table.
constexpr std::size_t kFortyTrackSize = 196608;
constexpr std::size_t kFortyTwoTrackSize = 205312;
constexpr std::size_t kFortyTwoTrackSectors = 802;

// Writes a directory sector's link.
void link(DiskImage& disk, TrackSector from, int track, int sector) {
  sector_at(disk, from)[0] = static_cast<std::uint8_t>(track);
  sector_at(disk, from)[1] = static_cast<std::uint8_t>(sector);
}

// Fills `count` slots of a directory sector with closed DEL entries named
// `prefix` and their number, and marks the sector used.
void fill_sector(DiskImage& disk, TrackSector where, const std::string& prefix, int count) {
  const Sector sector = sector_at(disk, where);
  for (int slot = 0; slot < count; ++slot) {
    std::uint8_t* entry = sector.data() + 32 * slot;
    std::fill(entry + 2, entry + 32, std::uint8_t{0});
    entry[2] = testing::kDel;
    const auto name = testing::padded_name(prefix + std::to_string(slot + 1));
    std::copy(name.begin(), name.end(), entry + 5);
  }
  if (bam_sector_is_free(disk, where.track, where.sector)) {
    bam_allocate_sector(disk, where.track, where.sector);
  }
}

// The byte that marks a sector unreadable, or readable, in an image that
// carries error bytes.
void set_error_byte(DiskImage& disk, TrackSector where, std::uint8_t code) {
  disk.bytes.at(*error_byte_offset(disk, where.track, where.sector)) = code;
}

class DriveTest : public ::testing::Test {
 protected:
  ProcessResult run(const std::string& tool, const std::vector<std::string>& args) {
    ProcessOptions options;
    options.working_directory = dir.path;
    return run_process(tool, args, options);
  }
  ProcessResult list(const std::vector<std::string>& args) { return run(kList, args); }
  ProcessResult compose(const std::vector<std::string>& args) { return run(kCompose, args); }

  TempDir dir;
};

// A 40-track disk with two files, and the same disk with tracks 41 and 42
// after it (and then its error bytes, one per sector, all "no error").
struct FortyTwoTracks {
  Bytes forty;
  Bytes plain;
  Bytes with_error_bytes;
};

FortyTwoTracks forty_two_track_disks() {
  DiskImage disk = testing::format_blank_image(40);
  testing::place_file(disk, 1, 0, {.type = testing::kPrg, .name = "FIRST", .blocks = 3});
  testing::place_file(disk, 1, 1, {.type = testing::kSeq, .name = "SECOND", .blocks = 12});
  FortyTwoTracks disks{disk.bytes, disk.bytes, {}};
  disks.plain.resize(kFortyTwoTrackSize, 0);
  disks.with_error_bytes = disks.plain;
  disks.with_error_bytes.resize(kFortyTwoTrackSize + kFortyTwoTrackSectors, 0x01);
  return disks;
}

TEST_F(DriveTest, AFortyTwoTrackDiskListsAsAFortyTrackOne) {
  const FortyTwoTracks disks = forty_two_track_disks();
  ASSERT_EQ(disks.forty.size(), kFortyTrackSize);
  write_file(dir / "forty.d64", disks.forty);
  const ProcessResult forty = list({"forty.d64"});
  ASSERT_EQ(forty.status, 0) << forty.err;
  for (const Bytes& disk : {disks.plain, disks.with_error_bytes}) {
    SCOPED_TRACE(disk.size());
    write_file(dir / "forty-two.d64", disk);
    const ProcessResult listed = list({"forty-two.d64"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out, forty.out);
    EXPECT_EQ(list({"--screen", "forty-two.d64"}).out, list({"--screen", "forty.d64"}).out);
    EXPECT_EQ(list({"--art", "forty-two.d64"}).out, list({"--art", "forty.d64"}).out);
  }
}

// Compose writes the rows onto a 42-track disk and leaves every track past
// 35 as it was, even when the directory grows off its track.
TEST_F(DriveTest, ComposeWritesAFortyTwoTrackDiskAndNeverTakesPastTrack35) {
  FortyTwoTracks disks = forty_two_track_disks();
  for (Bytes* disk : {&disks.plain, &disks.with_error_bytes}) {
    SCOPED_TRACE(disk->size());
    write_file(dir / "disk.d64", *disk);
    write_file(dir / "art.txt", "ART ROW\n");
    const ProcessResult composed = compose({"--rename-files", "art.txt", "disk.d64", "out.d64"});
    ASSERT_EQ(composed.status, 0) << composed.err;
    const Bytes out = read_file(dir / "out.d64");
    ASSERT_EQ(out.size(), disk->size());
    EXPECT_EQ(lines_of(list({"out.d64"}).out)[1], "3    \"ART ROW\"          PRG");
    // Track 36 on, and the error bytes, as they were.
    const std::size_t track36 = 683 * kSectorBytes;
    EXPECT_TRUE(same_bytes(Bytes(out.begin() + track36, out.end()),
                           Bytes(disk->begin() + track36, disk->end())));
  }
  // A full track 18 grows onto the tracks the drive reads, never past 35,
  // where every sector is free and empty.
  std::string art;
  for (int r = 0; r < 144 + 8 * 40; ++r) art += "R" + std::to_string(r) + "\n";
  write_file(dir / "long.txt", art);
  write_file(dir / "disk.d64", disks.plain);
  const ProcessResult extended =
      compose({"--extend", "--after-files", "long.txt", "disk.d64", "long.d64"});
  ASSERT_EQ(extended.status, 0) << extended.err;
  const Bytes out = read_file(dir / "long.d64");
  const std::size_t track36 = 683 * kSectorBytes;
  EXPECT_TRUE(same_bytes(Bytes(out.begin() + track36, out.end()),
                         Bytes(disks.plain.begin() + track36, disks.plain.end())));
}

// Every other size is refused by name, with the sizes taken.
TEST_F(DriveTest, OtherSizesAreRefusedNamingTheSizeAndTheSizesTaken) {
  const std::string sizes =
      "not one of the sizes taken: 174848, 175531, 196608, 197376, 205312, 206114 (D64); "
      "349696, 351062 (D71); 819200, 822400 (D81)\n";
  for (const std::size_t size : {std::size_t{1000}, kFortyTwoTrackSize + 1, std::size_t{206113}}) {
    SCOPED_TRACE(size);
    write_file(dir / "odd.d64", Bytes(size, 0));
    write_file(dir / "art.txt", "ROW\n");
    const std::string refusal =
        "odd.d64: Disk file is not a valid D64, D71 or D81: " + std::to_string(size) + " bytes, " +
        sizes;
    const ProcessResult listed = list({"odd.d64"});
    EXPECT_EQ(listed.status, 1);
    EXPECT_EQ(listed.err, "namequilt-list: " + refusal);
    const ProcessResult composed = compose({"art.txt", "odd.d64", "out.d64"});
    EXPECT_EQ(composed.status, 1);
    EXPECT_EQ(composed.err, "namequilt-compose: " + refusal);
    EXPECT_FALSE(exists(dir / "out.d64"));
  }
}

// namequilt keeps its four sizes and its message: a 42-track disk is not one.
TEST_F(DriveTest, NamequiltRefusesAFortyTwoTrackDiskWithItsOwnMessage) {
  write_file(dir / "disk.d64", forty_two_track_disks().plain);
  write_file(dir / "art.txt", "ROW\n");
  const ProcessResult run =
      run_process(kTool, {dir / "art.txt", dir / "disk.d64", dir / "out.d64"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out + run.err, "Disk file is not a valid D64\n");
  EXPECT_FALSE(exists(dir / "out.d64"));
}

// The warning that a drive will not write to the disk reads the version byte,
// as the drive does, and never the DOS type: a 1541 writes to $41 and $00, a
// 1581 to 'D' alone.
TEST_F(DriveTest, TheWriteWarningFollowsTheVersionByteNotTheDosType) {
  write_file(dir / "art.txt", "ROW\n");
  const std::string d64_warning =
      "namequilt-compose: warning: the DOS version byte (18/0 $02) is $42, neither $41 nor $00; "
      "a 1541 will refuse to write to this disk\n";
  const std::string d81_warning =
      "namequilt-compose: warning: the DOS version byte (40/0 $02) is $41, not $44; a 1581 will "
      "refuse to write to this disk\n";
  const struct {
    std::string blank;
    std::size_t version_at;  // the version byte's image offset
    std::uint8_t version;
    std::string dos_type;  // --id's last two characters
    std::string err;
  } cases[] = {
      {"35", 0x16502, 0x41, "4A", ""},          {"35", 0x16502, 0x00, "ZZ", ""},
      {"35", 0x16502, 0x42, "2A", d64_warning}, {"d71", 0x16502, 0x00, "2A", ""},
      {"d81", 0x61802, 0x44, "2A", ""},         {"d81", 0x61802, 0x41, "3D", d81_warning},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.blank + " " + std::to_string(c.version) + " " + c.dos_type);
    ASSERT_EQ(
        compose({"--blank=" + c.blank, "--id", "00 " + c.dos_type, "art.txt", "disk.img"}).status,
        0);
    Bytes disk = read_file(dir / "disk.img");
    disk.at(c.version_at) = c.version;
    write_file(dir / "disk.img", disk);
    const ProcessResult composed = compose({"art.txt", "disk.img", "out.img"});
    EXPECT_EQ(composed.status, 0);
    EXPECT_EQ(composed.err, c.err);
  }
}

// 18/1 -> 19/1 -> 19/0, as a drive or a tool may leave it: the link to
// sector 0 ends the directory, whatever 19/0 holds.
DiskImage sector_zero_image() {
  DiskImage disk = testing::format_blank_image();
  fill_sector(disk, {18, 1}, "ON 18 ", 8);
  fill_sector(disk, {19, 1}, "ON 19 ", 8);
  fill_sector(disk, {19, 0}, "HIDDEN ", 8);
  link(disk, {18, 1}, 19, 1);
  link(disk, {19, 1}, 19, 0);
  link(disk, {19, 0}, 0, 0xFF);
  return disk;
}

TEST_F(DriveTest, ALinkToSectorZeroEndsTheDirectoryWhateverTheTrack) {
  const DiskImage disk = sector_zero_image();
  write_file(dir / "zero.d64", disk.bytes);
  const ProcessResult listed = list({"zero.d64"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  const std::vector<std::string> lines = lines_of(listed.out);
  ASSERT_EQ(lines.size(), 18u) << listed.out;
  EXPECT_EQ(lines[1], "0    \"ON 18 1\"          DEL");
  EXPECT_EQ(lines[16], "0    \"ON 19 8\"          DEL");
  EXPECT_EQ(lines[17], "662 BLOCKS FREE.");
  EXPECT_EQ(listed.out.find("HIDDEN"), std::string::npos);
  const ProcessResult art = list({"--art", "zero.d64"});
  EXPECT_EQ(lines_of(art.out).size(), 16u);
  EXPECT_EQ(art.out.find("HIDDEN"), std::string::npos);

  // 18/1 -> 19/0 -> 19/1 lists 18/1 alone; links to sector 0 of tracks 1,
  // 17, 18 and 35 end the same way, and a link to 17/20 is followed.
  for (const TrackSector end : {TrackSector{19, 0}, {1, 0}, {17, 0}, {18, 0}, {35, 0}}) {
    SCOPED_TRACE(std::to_string(end.track) + "/" + std::to_string(end.sector));
    DiskImage first = testing::format_blank_image();
    fill_sector(first, {18, 1}, "ON 18 ", 8);
    fill_sector(first, {17, 20}, "ON 17 ", 8);
    link(first, {18, 1}, 17, 20);
    link(first, {17, 20}, end.track, end.sector);
    if (end.track != 18) {
      fill_sector(first, end, "HIDDEN ", 8);
      link(first, end, 19, 1);
    }
    write_file(dir / "end.d64", first.bytes);
    const ProcessResult ended = list({"end.d64"});
    EXPECT_EQ(ended.status, 0) << ended.err;
    EXPECT_EQ(lines_of(ended.out).size(), 18u) << ended.out;
    EXPECT_EQ(ended.out.find("HIDDEN"), std::string::npos);
  }
}

// Compose places rows in the directory as the drive lists it, checks them
// there, and grows it from 19/1, never over 19/0.
TEST_F(DriveTest, ComposePlacesAndChecksRowsUpToTheSectorZeroEnd) {
  const DiskImage disk = sector_zero_image();
  write_file(dir / "zero.d64", disk.bytes);
  std::string art;
  for (int r = 1; r <= 17; ++r) art += "ROW " + std::to_string(r) + "\n";
  write_file(dir / "art.txt", art);
  const ProcessResult composed = compose({"--check", "art.txt", "zero.d64", "out.d64"});
  ASSERT_EQ(composed.status, 0) << composed.err;
  const std::vector<std::string> lines = lines_of(list({"out.d64"}).out);
  ASSERT_EQ(lines.size(), 19u);
  EXPECT_EQ(lines[16], "0    \"ROW 16\"           DEL");
  EXPECT_EQ(lines[17], "0    \"ROW 17\"           DEL");
  DiskImage out{read_file(dir / "out.d64")};
  const ConstSector kept = sector_at(std::as_const(out), {19, 0});
  const ConstSector was = sector_at(disk, {19, 0});
  EXPECT_TRUE(std::equal(kept.begin(), kept.end(), was.begin()));
  // Row 16 took 19/1's last slot: 19/1 now links on along track 18.
  EXPECT_EQ(sector_at(std::as_const(out), {19, 1})[0], 18);
}

// What the C64 shows when the drive cannot read a directory sector, or
// refuses a link, depends on how many entries came before.
struct ReadFailureCase {
  const char* what;
  int tracks;
  int entries;                            // listed in 18/1, before the failure
  std::vector<std::array<int, 4>> links;  // from track, sector, to track, sector
  std::vector<std::pair<TrackSector, std::uint8_t>> error_bytes;
  std::string why;  // the message's first part
};

TEST_F(DriveTest, ADirectoryTheDriveCannotReadListsNothing) {
  const ReadFailureCase cases[] = {
      {"an error byte",
       35,
       2,
       {{18, 1, 19, 1}},
       {{{19, 1}, 0x05}},
       "Directory sector 19/1 cannot be read: its error byte is $05"},
      {"any error byte but $00 and $01",
       35,
       2,
       {{18, 1, 19, 1}},
       {{{19, 1}, 0x07}},
       "Directory sector 19/1 cannot be read: its error byte is $07"},
      {"a sector 0 that does not read",
       35,
       3,
       {{18, 1, 19, 0}},
       {{{19, 0}, 0x09}},
       "Directory sector 19/0 cannot be read: its error byte is $09"},
      {"the first sector",
       35,
       0,
       {},
       {{{18, 1}, 0x02}},
       "Directory sector 18/1 cannot be read: its error byte is $02"},
      {"a sector past the track's last",
       35,
       7,
       {{18, 1, 19, 19}},
       {},
       "Directory sector 18/1 links to 19/19, past the last sector of track 19, 19/18"},
      {"a track past the drive's",
       35,
       1,
       {{18, 1, 36, 0}},
       {},
       "Directory sector 18/1 links to 36/0, past track 35, the last the drive reads"},
      {"a track of a 40-track disk",
       40,
       1,
       {{18, 1, 36, 1}},
       {},
       "Directory sector 18/1 links to 36/1, past track 35, the last the drive reads"},
  };
  for (const ReadFailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    DiskImage disk = testing::format_blank_image(c.tracks, true);
    fill_sector(disk, {18, 1}, "E", c.entries);
    for (const auto& l : c.links) link(disk, {l[0], l[1]}, l[2], l[3]);
    for (const auto& [where, code] : c.error_bytes) set_error_byte(disk, where, code);
    write_file(dir / "bad.d64", disk.bytes);
    const std::string message =
        "bad.d64: " + c.why +
        ": LOAD\"$\",8 on a C64 ends in ?FILE NOT FOUND  ERROR and LIST lists nothing\n";
    const ProcessResult listed = list({"--png", "bad.png", "bad.d64"});
    EXPECT_EQ(listed.status, 1);
    EXPECT_EQ(listed.out, "SEARCHING FOR $\n?FILE NOT FOUND  ERROR\nREADY.\nLIST\n\nREADY.\n");
    EXPECT_EQ(listed.err, "namequilt-list: " + message);
    EXPECT_FALSE(exists(dir / "bad.png"));
    const std::vector<std::string> screen = lines_of(list({"--screen", "bad.d64"}).out);
    ASSERT_GE(screen.size(), 14u);
    EXPECT_EQ(std::vector<std::string>(screen.begin() + 5, screen.begin() + 14),
              (std::vector<std::string>{"READY.", "LOAD\"$\",8", "", "SEARCHING FOR $",
                                        "?FILE NOT FOUND  ERROR", "READY.", "LIST", "", "READY."}));
    const ProcessResult explained = list({"--explain", "bad.d64"});
    EXPECT_NE(explained.out.find("no entry is listed: " + c.why), std::string::npos)
        << explained.out;
    // The names the disk holds before the failure, and where it failed.
    const ProcessResult art = list({"--art", "bad.d64"});
    EXPECT_EQ(art.status, 1);
    EXPECT_EQ(lines_of(art.out).size(), static_cast<std::size_t>(c.entries));
    EXPECT_EQ(art.err, "namequilt-list: " + message);
    write_file(dir / "art.txt", "ROW\n");
    const ProcessResult composed = compose({"art.txt", "bad.d64", "out.d64"});
    EXPECT_EQ(composed.status, 1);
    EXPECT_EQ(composed.err, "namequilt-compose: " + message);
    EXPECT_FALSE(exists(dir / "out.d64"));
  }
}

// With eight entries or more before the failure the drive has sent a block:
// LOADING stays and the C64 waits forever.
TEST_F(DriveTest, AfterEightEntriesAFailedReadLeavesTheC64Loading) {
  DiskImage disk = testing::format_blank_image(35, true);
  fill_sector(disk, {18, 1}, "E", 8);
  link(disk, {18, 1}, 18, 4);
  fill_sector(disk, {18, 4}, "F", 1);
  link(disk, {18, 4}, 19, 19);
  write_file(dir / "bad.d64", disk.bytes);
  const std::string message =
      "namequilt-list: bad.d64: Directory sector 18/4 links to 19/19, past the last sector of "
      "track 19, 19/18: LOAD\"$\",8 on a C64 never ends (LOADING stays on the screen)\n";
  const ProcessResult listed = list({"bad.d64"});
  EXPECT_EQ(listed.status, 1);
  EXPECT_EQ(listed.out, "SEARCHING FOR $\nLOADING\n");
  EXPECT_EQ(listed.err, message);
  const std::vector<std::string> screen = lines_of(list({"--screen", "bad.d64"}).out);
  ASSERT_GE(screen.size(), 10u);
  EXPECT_EQ(screen[8], "SEARCHING FOR $");
  EXPECT_EQ(screen[9], "LOADING");
  for (std::size_t row = 10; row < screen.size(); ++row) EXPECT_EQ(screen[row], "") << row;
  EXPECT_EQ(lines_of(list({"--art", "bad.d64"}).out).size(), 9u);

  // Error bytes $00 and $01 read as they are.
  set_error_byte(disk, {18, 4}, 0x01);
  link(disk, {18, 4}, 0, 0xFF);
  write_file(dir / "fine.d64", disk.bytes);
  const ProcessResult fine = list({"fine.d64"});
  EXPECT_EQ(fine.status, 0) << fine.err;
  EXPECT_EQ(lines_of(fine.out).size(), 11u);
}

// A D71 whose directory goes on onto side 1: 18/1 (three entries) -> 36/1
// (two), marked used, as a 1571 in double-sided mode may leave it.
DiskImage side_one_image() {
  DiskImage disk = format_blank_disk(kD71, false, "SIDES", "00");
  fill_sector(disk, {18, 1}, "SIDE 0 ", 3);
  fill_sector(disk, {36, 1}, "SIDE 1 ", 2);
  link(disk, {18, 1}, 36, 1);
  link(disk, {36, 1}, 0, 0xFF);
  return disk;
}

// A 1571 with a C64 starts in 1541 mode: side 0 alone, and the link to side
// 1 is one it refuses. --double-sided lists both sides, and either mode says
// that the other lists other entries.
TEST_F(DriveTest, AD71ListsAsA1571InEachMode) {
  write_file(dir / "sides.d71", side_one_image().bytes);
  const ProcessResult power_on = list({"sides.d71"});
  EXPECT_EQ(power_on.status, 1);
  EXPECT_EQ(power_on.out, "SEARCHING FOR $\n?FILE NOT FOUND  ERROR\nREADY.\nLIST\n\nREADY.\n");
  EXPECT_EQ(power_on.err,
            "namequilt-list: a 1571 in its double-sided mode lists other entries of this disk: 5, "
            "not 0\n"
            "namequilt-list: sides.d71: Directory sector 18/1 links to 36/1, on side 1, which a "
            "1571 in 1541 mode, as it starts with a C64, does not read (its double-sided mode "
            "does): LOAD\"$\",8 on a C64 ends in ?FILE NOT FOUND  ERROR and LIST lists nothing\n");
  const ProcessResult both = list({"--double-sided", "sides.d71"});
  EXPECT_EQ(both.status, 0) << both.err;
  const std::vector<std::string> lines = lines_of(both.out);
  ASSERT_EQ(lines.size(), 7u) << both.out;
  EXPECT_EQ(lines[4], "0    \"SIDE 1 1\"         DEL");
  EXPECT_EQ(lines[6], "1327 BLOCKS FREE.");
  EXPECT_EQ(both.err,
            "namequilt-list: a 1571 in 1541 mode, as it starts with a C64, lists other entries of "
            "this disk: 0, not 5\n");
  EXPECT_EQ(lines_of(list({"--double-sided", "--art", "sides.d71"}).out).size(), 5u);

  // Where both modes list the same entries, only BLOCKS FREE differs: no word.
  write_file(dir / "art.txt", "ROW\n");
  ASSERT_EQ(compose({"--blank=d71", "art.txt", "blank.d71"}).status, 0);
  const ProcessResult blank = list({"blank.d71"});
  EXPECT_EQ(blank.err, "");
  EXPECT_EQ(lines_of(blank.out).back(), "664 BLOCKS FREE.");
  const ProcessResult blank_both = list({"--double-sided", "blank.d71"});
  EXPECT_EQ(blank_both.err, "");
  EXPECT_EQ(lines_of(blank_both.out).back(), "1328 BLOCKS FREE.");
}

// Compose reads a D71 in the mode given: by default it refuses a directory
// that goes on onto side 1, as the drive fails to read it; with
// --double-sided it places rows there, checks and lists both sides.
TEST_F(DriveTest, ComposeReadsAD71InTheModeGiven) {
  write_file(dir / "sides.d71", side_one_image().bytes);
  std::string art;
  for (int r = 1; r <= 10; ++r) art += "ROW " + std::to_string(r) + "\n";
  write_file(dir / "art.txt", art);
  const ProcessResult power_on = compose({"art.txt", "sides.d71", "out.d71"});
  EXPECT_EQ(power_on.status, 1);
  EXPECT_NE(power_on.err.find("sides.d71: Directory sector 18/1 links to 36/1, on side 1"),
            std::string::npos)
      << power_on.err;
  EXPECT_FALSE(exists(dir / "out.d71"));
  const ProcessResult both =
      compose({"--double-sided", "--check", "--show", "art.txt", "sides.d71", "out.d71"});
  ASSERT_EQ(both.status, 0) << both.err;
  EXPECT_NE(both.out.find("1327 BLOCKS FREE."), std::string::npos) << both.out;
  EXPECT_NE(both.err.find("a 1571 in 1541 mode, as it starts with a C64, lists other entries"),
            std::string::npos)
      << both.err;
  // Rows 9 and 10 went into side 1's entries.
  const std::vector<std::string> lines = lines_of(list({"--double-sided", "out.d71"}).out);
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[9], "0    \"ROW 9\"            DEL");
  EXPECT_EQ(lines[10], "0    \"ROW 10\"           DEL");
}

// Growth never leaves the tracks of the mode in force: with side 0 full, a
// full track 18 grows onto side 1 only in double-sided mode.
TEST_F(DriveTest, ExtendTakesSideOneOfAD71OnlyInDoubleSidedMode) {
  std::string art;
  for (int r = 1; r <= 145; ++r) art += "R" + std::to_string(r) + "\n";
  write_file(dir / "art.txt", art);
  write_file(dir / "one.txt", "ROW\n");
  ASSERT_EQ(compose({"--blank=d71", "one.txt", "blank.d71"}).status, 0);
  DiskImage disk{read_file(dir / "blank.d71"), &kD71};
  // Every sector of side 0 but track 18's used.
  for (int track = 1; track <= 35; ++track) {
    if (track == 18) continue;
    for (int sector = 0; sector < kD71.sectors_in_track(track); ++sector) {
      if (bam_sector_is_free(disk, track, sector)) bam_allocate_sector(disk, track, sector);
    }
  }
  write_file(dir / "full.d71", disk.bytes);
  const ProcessResult power_on = compose({"--extend", "art.txt", "full.d71", "out.d71"});
  EXPECT_EQ(power_on.status, 1);
  EXPECT_FALSE(exists(dir / "out.d71"));
  const ProcessResult both =
      compose({"--extend", "--double-sided", "art.txt", "full.d71", "out.d71"});
  ASSERT_EQ(both.status, 0) << both.err;
  EXPECT_NE(both.err.find("directory extended into 36/1 (now marked used)"), std::string::npos)
      << both.err;
  EXPECT_EQ(lines_of(list({"--double-sided", "out.d71"}).out).size(), 147u);
}

// namequilt keeps its own rule: a link off track 18 is refused when a row
// needs the sector, even a link to sector 0.
TEST_F(DriveTest, NamequiltStillRefusesLinksOffTrack18) {
  DiskImage disk = testing::format_blank_image();
  for (int slot = 0; slot < 8; ++slot) testing::place_file(disk, 1, slot, {});
  write_file(dir / "rows.bin", Bytes(16 * 9, 0x41));
  for (const int sector : {0, 1}) {
    SCOPED_TRACE(sector);
    link(disk, {18, 1}, 19, sector);
    write_file(dir / "disk.d64", disk.bytes);
    const ProcessResult run =
        run_process(kTool, {"-b", "-p", dir / "rows.bin", dir / "disk.d64", dir / "out.d64"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "Directory contains invalid T/S link to 19/" + std::to_string(sector) + "\n");
    EXPECT_EQ(run.err, "");
  }
}

}  // namespace
}  // namespace namequilt::e2e
