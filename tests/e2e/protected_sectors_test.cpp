// A disk whose BAM calls a file's sectors free (a file on 18/4 -> 18/7, both
// free): growing the directory past 18/1 with each tool and each way of
// growing leaves the file whole. (cbmconvert refuses a file that starts on
// track 18, so the file's sectors are compared byte for byte instead.)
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
using testing::read_file;
using testing::run_process;
using testing::TempDir;
using testing::write_file;

// Offsets of the BAM's track-18 bitmap, written out here: bit s of the three
// bytes is sector s.
void set_free(Bytes& image, int sector) {
  image[kTrack18Bitmap + static_cast<std::size_t>(sector / 8)] |=
      static_cast<std::uint8_t>(1u << (sector % 8));
}

// A fresh disk with one file, DATA, on 18/4 -> 18/7, both sectors free in the
// BAM.
struct LyingDisk {
  Bytes image;
};

LyingDisk lying_disk() {
  DiskImage disk = testing::format_blank_image();
  testing::place_file(disk, 1, 0,
                      {.first_track = 18, .first_sector = 4, .name = "DATA", .blocks = 2});
  testing::write_chain(disk, {{18, 4}, {18, 7}}, 0x41);
  LyingDisk lying{disk.bytes};
  set_free(lying.image, 4);
  set_free(lying.image, 7);
  lying.image[kTrack18FreeCount] += 2;
  return lying;
}

class ProtectedSectorsTest : public ::testing::Test {
 protected:
  void SetUp() override { write_file(dir / "disk.d64", disk.image); }

  // The file's sectors are as they were, and cbmconvert reads it whole.
  void expect_file_kept(const std::string& output) {
    const Bytes after = read_file(dir / output);
    for (const int sector : {4, 7}) {
      SCOPED_TRACE("18/" + std::to_string(sector));
      EXPECT_TRUE(std::equal(after.begin() + static_cast<std::ptrdiff_t>(sector18(sector)),
                             after.begin() + static_cast<std::ptrdiff_t>(sector18(sector + 1)),
                             disk.image.begin() + static_cast<std::ptrdiff_t>(sector18(sector))));
    }
    // Its entry still leads there.
    EXPECT_EQ(after[sector18(1) + 3], 18);
    EXPECT_EQ(after[sector18(1) + 4], 4);
  }

  LyingDisk disk = lying_disk();
  TempDir dir;
};

TEST_F(ProtectedSectorsTest, NamequiltGrowsPastTheFileSilently) {
  // 17 rows: the file's entry and two more sectors.
  Bytes art;
  for (int r = 0; r < 17; ++r) {
    const Bytes row = bytes_of("ROW " + std::string(1, static_cast<char>('A' + r)) + "           ");
    art.insert(art.end(), row.begin(), row.end());
  }
  write_file(dir / "art.bin", art);
  const ProcessResult run = run_tool_in(dir.path, {"-b", "-p", "art.bin", "disk.d64", "out.d64"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  const Bytes after = read_file(dir / "out.d64");
  // 18/1 -> 18/10 -> 18/13: 18/4 and 18/7 passed over as used.
  EXPECT_EQ(after[sector18(1)], 18);
  EXPECT_EQ(after[sector18(1) + 1], 10);
  EXPECT_EQ(after[sector18(10) + 1], 13);
  expect_file_kept("out.d64");
}

TEST_F(ProtectedSectorsTest, ComposeGrowsPastTheFileAndSaysSo) {
  std::string art;
  for (int r = 0; r < 16; ++r) art += "ROW " + std::to_string(r + 1) + "\n";
  write_file(dir / "art.txt", bytes_of(art));
  const std::vector<std::vector<std::string>> ways = {
      {}, {"--reclaim"}, {"--extend"}, {"--reclaim", "--extend"}};
  for (const std::vector<std::string>& way : ways) {
    std::vector<std::string> args = way;
    SCOPED_TRACE(way.empty() ? "plain" : way.front() + (way.size() > 1 ? " " + way[1] : ""));
    args.insert(args.end(), {"--after-files", "art.txt", "disk.d64", "out.d64"});
    ProcessOptions options;
    options.working_directory = dir.path;
    const ProcessResult run = run_process(kCompose, args, options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("namequilt-compose: warning: the BAM marks 18/4, 18/7 free, but a "
                           "chain on the disk reaches them; the directory passed over them\n"),
              std::string::npos)
        << run.err;
    expect_file_kept("out.d64");
  }
}

}  // namespace
}  // namespace namequilt::e2e
