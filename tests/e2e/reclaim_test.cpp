// namequilt-compose --reclaim on a disk as PETSCII editors export it (all of
// track 18 marked used, art rows at 18/0, the unused sectors zero), with
// files whose chains touch track 18: what it takes, what it never takes, and
// that cbmconvert reads every file back byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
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
using testing::place_file;
using testing::ProcessOptions;
using testing::ProcessResult;
using testing::read_file;
using testing::run_process;
using testing::TempDir;
using testing::write_chain;
using testing::write_file;

// Track 18 sector `sector` of an image file's bytes.
Bytes sector_of(const Bytes& image, int sector) {
  const auto first = image.begin() + static_cast<std::ptrdiff_t>(sector18(sector));
  return Bytes(first, first + kSectorBytes);
}

std::string rows(int count) {
  std::string text;
  for (int r = 0; r < count; ++r) text += "ROW " + std::to_string(r + 1) + "\n";
  return text;
}

class ComposeReclaimTest : public ::testing::Test {
 protected:
  // The editor's disk with 32 art rows (chain 18/1, 4, 7, 10) and, in the
  // first three entries: LOADER on track 17; THROUGH, whose chain runs
  // through 18/8 and ends in 18/11, which looks like a fresh directory
  // sector; RECORDS, a REL file whose side sector is 18/2. 18/5 holds bytes
  // that no entry reaches, as a loader's data read by track and sector.
  void SetUp() override {
    DiskImage disk = testing::editor_exported_image();
    place_file(disk, 1, 0, {.first_track = 17, .first_sector = 0, .name = "LOADER", .blocks = 2});
    write_chain(disk, {{17, 0}, {17, 1}}, 0x11);
    place_file(disk, 1, 1, {.first_track = 17, .first_sector = 2, .name = "THROUGH", .blocks = 3});
    write_chain(disk, {{17, 2}, {18, 8}, {18, 11}}, 0x22);
    const Sector last = directory_track_sector(disk, 11);
    std::fill(last.begin(), last.end(), std::uint8_t{0});
    last[1] = 0xFF;  // the whole sector is the file's: 254 zeros
    place_file(disk, 1, 2,
               {.type = testing::kRel,
                .first_track = 19,
                .first_sector = 0,
                .name = "RECORDS",
                .blocks = 2});
    write_chain(disk, {{19, 0}}, 0x33);
    const Sector data = sector_at(disk, {19, 0});
    data[1] = 1 + 2 * 127;  // two records of 127 bytes
    const Sector entry = directory_track_sector(disk, 1);
    entry[2 * 32 + 21] = 18;  // side sector 18/2
    entry[2 * 32 + 22] = 2;
    entry[2 * 32 + 23] = 127;  // record length
    const Sector side = directory_track_sector(disk, 2);
    std::fill(side.begin(), side.end(), std::uint8_t{0});
    side[1] = 17;  // last byte used: the one data block's link
    side[3] = 127;
    side[4] = 18, side[5] = 2;    // the side sectors: this one
    side[16] = 19, side[17] = 0;  // the data blocks
    directory_track_sector(disk, 5)[100] = 0x60;
    write_file(dir / "game.d64", disk.bytes);
  }

  ProcessResult compose(const std::vector<std::string>& args) {
    ProcessOptions options;
    options.working_directory = dir.path;
    return run_process(kCompose, args, options);
  }

  TempDir dir;
};

TEST_F(ComposeReclaimTest, WithoutItTheRefusalCountsWhatFitsAndWhatItWouldAdd) {
  write_file(dir / "art.txt", rows(60));
  const ProcessResult run = compose({"--after-files", "art.txt", "game.d64", "out.d64"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "namequilt-compose: game.d64: Not enough room on track 18 for 60 rows: 29 fit; "
            "--reclaim would make room for 80 more (10 sectors marked used hold nothing); --extend "
            "would make room for 5024 more off track 18; 1 sector "
            "marked used that no file reaches holds bytes, and is never taken\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "out.d64"));
}

TEST_F(ComposeReclaimTest, TakesOnlyEmptyUnreachedSectorsAndEveryFileReadsBackTheSame) {
  const auto cbmconvert = find_installed_program("cbmconvert");
  // The editor's rows are art: the rows start after the three files.
  write_file(dir / "art.txt", rows(109));
  const Bytes before = read_file(dir / "game.d64");
  const ProcessResult run =
      compose({"--reclaim", "--after-files", "art.txt", "game.d64", "out.d64"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "namequilt-compose: game.d64: reclaimed 18/13, 18/16, 18/3, 18/6, 18/9, 18/12, 18/15, "
            "18/18, 18/14, 18/17 (marked used, unused by any file)\n");
  const Bytes after = read_file(dir / "out.d64");
  for (const int kept : {2, 5, 8, 11}) {
    EXPECT_EQ(sector_of(after, kept), sector_of(before, kept)) << "18/" << kept;
  }
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + kTrack18, after.begin()))
      << "tracks before 18 unchanged";
  EXPECT_TRUE(std::equal(before.begin() + sector18(19), before.end(), after.begin() + sector18(19)))
      << "tracks after 18 unchanged";
  EXPECT_EQ(sector_of(after, 0), sector_of(before, 0)) << "the BAM already marked them used";

  if (!cbmconvert) GTEST_SKIP() << "needs cbmconvert";
  const auto files_before = extract_with_cbmconvert(*cbmconvert, dir / "game.d64", dir / "x1");
  const auto files_after = extract_with_cbmconvert(*cbmconvert, dir / "out.d64", dir / "x2");
  // cbmconvert names a REL file by its record length.
  for (const char* file : {"loader.prg", "through.prg", "records.l7F"}) {
    ASSERT_EQ(files_before.count(file), 1u) << file;
    ASSERT_EQ(files_after.count(file), 1u) << file;
    EXPECT_EQ(files_after.at(file), files_before.at(file)) << file;
  }
  EXPECT_EQ(files_before.at("loader.prg").size(), 2u * 254);
  EXPECT_EQ(files_before.at("through.prg").size(), 3u * 254);
  EXPECT_EQ(files_before.at("records.l7F").size(), 254u);
}

TEST_F(ComposeReclaimTest, WhenEvenReclaimingIsNotEnoughNothingIsWritten) {
  write_file(dir / "art.txt", rows(110));
  const ProcessResult run =
      compose({"--reclaim", "--after-files", "art.txt", "game.d64", "out.d64"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "namequilt-compose: game.d64: Not enough room on track 18 for 110 rows: 109 fit with "
            "--reclaim (10 sectors marked used hold nothing, all taken); --extend would make "
            "room for 5024 more off track 18; 1 sector marked used that no file reaches holds "
            "bytes, and is never taken\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "out.d64"));
}

TEST_F(ComposeReclaimTest, ADiskWithRoomTakesNothingAndSaysNothing) {
  write_file(dir / "art.txt", rows(3));
  const ProcessResult run =
      compose({"--reclaim", "--after-files", "art.txt", "game.d64", "out.d64"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Of reclaiming nothing: only the old rows after the new art are said.
  EXPECT_EQ(run.err,
            "namequilt-compose: 26 old art rows after the new art's last row are cleared; --start "
            "keeps them\n");
}

// A disk formatted in a drive: every sector nothing has written since holds
// the format fill, $4B and then 255 bytes of $01. --reclaim and --extend take
// such sectors as empty, as they take zeros.
class FormatFillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DiskImage disk = testing::editor_exported_image();
    const std::vector<int> chain{1, 4, 7, 10};
    for (int track = 1; track <= 35; ++track) {
      for (int s = 0; s < disk.format->sectors_in_track(track); ++s) {
        if (track == 18 && (s == 0 || std::count(chain.begin(), chain.end(), s) > 0)) continue;
        const Sector sector = sector_at(disk, {track, s});
        std::fill(sector.begin(), sector.end(), std::uint8_t{0x01});
        sector[0] = 0x4B;
      }
    }
    write_file(dir / "drive.d64", disk.bytes);
    // The same disk with one byte of each free sector off track 18 written.
    for (int track = 1; track <= 35; ++track) {
      for (int s = 0; s < disk.format->sectors_in_track(track); ++s) {
        if (track != 18) sector_at(disk, {track, s})[100] = 0x02;
      }
    }
    write_file(dir / "written.d64", disk.bytes);
  }

  ProcessResult compose(const std::vector<std::string>& args) {
    ProcessOptions options;
    options.working_directory = dir.path;
    return run_process(kCompose, args, options);
  }

  TempDir dir;
};

TEST_F(FormatFillTest, ReclaimTakesTrack18sFilledSectors) {
  write_file(dir / "art.txt", rows(40));
  const ProcessResult run = compose({"--reclaim", "art.txt", "drive.d64", "out.d64"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "namequilt-compose: drive.d64: reclaimed 18/13 (marked used, unused by any "
            "file)\n");
}

TEST_F(FormatFillTest, ExtendTakesFilledSectorsAndSaysWhyWhenNoneIsEmpty) {
  write_file(dir / "art.txt", rows(145 + 8));
  const ProcessResult run = compose({"--reclaim", "--extend", "art.txt", "drive.d64", "out.d64"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("directory extended into 17/1, 17/4 (now marked used)\n"),
            std::string::npos)
      << run.err;

  const ProcessResult refused =
      compose({"--reclaim", "--extend", "art.txt", "written.d64", "out2.d64"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "namequilt-compose: written.d64: Not enough room on track 18 for 153 rows: 144 fit "
            "with --reclaim and --extend (14 sectors marked used hold nothing, all taken); "
            "--extend found no sector off track 18: no free sector on tracks 1-17 and 19-35 is "
            "empty (all zeros or the format's fill) and unused by any file\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "out2.d64"));

  // Without --reclaim, what fits is said with --extend, and what --reclaim
  // would add stands on its own.
  const ProcessResult alone = compose({"--extend", "art.txt", "written.d64", "out3.d64"});
  EXPECT_EQ(alone.status, 1);
  EXPECT_EQ(alone.err,
            "namequilt-compose: written.d64: Not enough room on track 18 for 153 rows: 32 fit "
            "with --extend; --reclaim would make room for 112 more (14 sectors marked used hold "
            "nothing); --extend found no sector off track 18: no free sector on tracks 1-17 and "
            "19-35 is empty (all zeros or the format's fill) and unused by any file\n");
}

}  // namespace
}  // namespace namequilt::e2e
