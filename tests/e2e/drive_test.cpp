// Disks as the drives' own DOS reads them, end to end: image sizes, where a
// directory chain ends, the sectors and links a drive cannot read, the 1571's
// two modes and the DOS version byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "disk/blank_disk.h"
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

const std::string kCompose = NAMEQUILT_COMPOSE_EXE;
const std::string kList = NAMEQUILT_LIST_EXE;

// Sizes written out here, apart from the format table.
constexpr std::size_t kFortyTrackSize = 196608;
constexpr std::size_t kFortyTwoTrackSize = 205312;
constexpr std::size_t kFortyTwoTrackSectors = 802;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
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

}  // namespace
}  // namespace namequilt::e2e
