// The shipped examples, and images that independent D64 tools make and read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "demo_disk.h"
#include "disk_builder.h"
#include "e2e_support.h"
#include "peer_tools.h"
#include "process.h"

namespace namequilt::e2e {
namespace {

using testing::extract_with_cbmconvert;
using testing::find_installed_program;
using testing::format_blank_image;
using testing::ListedEntry;
using testing::numbered_rows;
using testing::parse_cc1541_listing;
using testing::ProcessOptions;
using testing::ProcessResult;
using testing::read_file;
using testing::run_process;
using testing::TempDir;
using testing::write_file;

TEST(Examples, BlankImageIsAFreshlyFormattedDisk) {
  EXPECT_TRUE(same_bytes(read_file(kExamplesDir + "/blank.d64"), format_blank_image().bytes));
}

TEST(Examples, DemoDiskIsWhatItsGeneratorMakes) {
  EXPECT_TRUE(same_bytes(read_file(kExamplesDir + "/demo.d64"), testing::demo_disk().bytes))
      << "regenerate examples/demo.d64 with make_example_image demo";
}

// The demo disk's two files are real to an independent tool: cbmconvert
// reads them out whole.
TEST(Examples, DemoDiskFilesReadBackWithAnIndependentTool) {
  const auto cbmconvert = find_installed_program("cbmconvert");
  if (!cbmconvert) GTEST_SKIP() << "cbmconvert is not installed (Debian package cbmconvert)";
  const TempDir dir;
  const auto files = extract_with_cbmconvert(*cbmconvert, kExamplesDir + "/demo.d64", dir / "x");
  ASSERT_EQ(files.size(), 2u);
  ASSERT_TRUE(files.contains("demo.prg") && files.contains("readme.seq"));
  const Bytes program = files.at("demo.prg");
  ASSERT_GE(program.size(), 2u);
  EXPECT_EQ(program[0] | program[1] << 8, 0x0801);  // a BASIC program's load address
  EXPECT_EQ(std::string(files.at("readme.seq").begin(), files.at("readme.seq").end()),
            "THIS DISK IS THE DEMO OF NAMEQUILT'S QUICK START.\r");
}

// The shipped art files that hold the same picture in two forms give the same
// disk: the C array's second screen holds the Petmate logo, and logo.bin is
// logo.txt as PETSCII bytes.
TEST(Examples, ArtFilesOfOnePictureGiveOneDisk) {
  const TempDir dir;
  const struct {
    std::string tool;
    std::vector<std::string> first, second;
  } cases[] = {
      {NAMEQUILT_COMPOSE_EXE,
       {"--after-files", kExamplesDir + "/namequilt.petmate", kExamplesDir + "/demo.d64"},
       {"--after-files", "--frame", "2", "--area", "12,3,16,6", kExamplesDir + "/screens.c",
        kExamplesDir + "/demo.d64"}},
      {kTool,
       {kExamplesDir + "/logo.txt", kExamplesDir + "/blank.d64"},
       {"-b", "-p", kExamplesDir + "/logo.bin", kExamplesDir + "/blank.d64"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.second[c.second.size() - 2]);
    std::vector<std::string> first = c.first, second = c.second;
    first.push_back(dir / "first.d64");
    second.push_back(dir / "second.d64");
    const ProcessResult one = run_process(c.tool, first);
    const ProcessResult two = run_process(c.tool, second);
    ASSERT_EQ(one.status, 0) << one.err;
    ASSERT_EQ(two.status, 0) << two.err;
    EXPECT_TRUE(same_bytes(read_file(dir / "first.d64"), read_file(dir / "second.d64")));
    EXPECT_FALSE(same_bytes(read_file(dir / "first.d64"), read_file(c.first.back())));
  }
}

// Every shipped art file shows as drawn: --check passes on each, with the
// write and with --dry-run.
TEST(Examples, EveryShippedArtFileShowsAsDrawn) {
  const TempDir dir;
  const std::vector<std::vector<std::string>> arts = {
      {kExamplesDir + "/logo.txt"},
      {kExamplesDir + "/logo-typed.txt"},
      {"--format=binary", "--petscii", kExamplesDir + "/logo.bin"},
      {kExamplesDir + "/namequilt.petmate"},
      {"--frame", "2", "--area", "12,3,16,6", kExamplesDir + "/screens.c"},
  };
  for (const auto& art : arts) {
    SCOPED_TRACE(art.back());
    for (const std::string& disk : {kExamplesDir + "/blank.d64", kExamplesDir + "/demo.d64"}) {
      std::vector<std::string> args = {"--check", "--after-files"};
      args.insert(args.end(), art.begin(), art.end());
      args.push_back(disk);
      std::vector<std::string> dry = args;
      dry.insert(dry.begin(), "--dry-run");
      args.push_back(dir / "out.d64");
      const ProcessResult written = run_process(NAMEQUILT_COMPOSE_EXE, args);
      EXPECT_EQ(written.status, 0) << written.err;
      EXPECT_EQ(written.err, "");
      const ProcessResult shown = run_process(NAMEQUILT_COMPOSE_EXE, dry);
      EXPECT_EQ(shown.status, 0) << shown.err;
      EXPECT_EQ(shown.err, "");
    }
  }
}

TEST(Examples, LogoGoesOntoTheBlankImage) {
  const TempDir dir;
  const ProcessResult result = run_process(
      kTool, {kExamplesDir + "/logo.txt", kExamplesDir + "/blank.d64", dir / "out.d64"});

  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  // The screen codes of logo.txt in PETSCII: $42, $43, $49, $4A, $4B, $51 and
  // $55 (line graphics) gain $80, $66 (a checker block) gains $40, letters
  // $01..$1A gain $40, and the blank $20 stays.
  const std::vector<Bytes> rows = {
      {0xD5, 0xC3, 0xC3, 0xC3, 0xC3, 0xC3, 0xC3, 0xC3, 0xC3, 0xC3, 0xC3, 0xC3, 0xC3, 0xC3, 0xC3,
       0xC9},
      {0xC2, 0x20, 0x4E, 0x41, 0x4D, 0x45, 0x51, 0x55, 0x49, 0x4C, 0x54, 0x20, 0x20, 0xD1, 0x20,
       0xC2},
      {0xC2, 0xA6, 0x20, 0xA6, 0x20, 0xA6, 0x20, 0xA6, 0x20, 0xA6, 0x20, 0xA6, 0x20, 0xA6, 0x20,
       0xC2},
      {0xC2, 0x20, 0xA6, 0x20, 0xA6, 0x20, 0xA6, 0x20, 0xA6, 0x20, 0xA6, 0x20, 0xA6, 0x20, 0xA6,
       0xC2},
      {0xCA, 0xC3, 0xC3, 0xC3, 0xC3, 0xC3, 0xC3, 0xC3, 0xC3, 0xC3, 0xC3, 0xC3, 0xC3, 0xC3, 0xC3,
       0xCB},
  };
  EXPECT_TRUE(
      same_bytes(read_file(dir / "out.d64"), with_new_entries(format_blank_image().bytes, rows)));
}

// The listing's document shows both views of the logo's disk as pictures;
// they must be what namequilt-list draws for it now.
TEST(Examples, ShippedPicturesShowTheLogosDiskInBothViews) {
  const TempDir dir;
  ASSERT_EQ(run_process(kTool,
                        {kExamplesDir + "/logo.txt", kExamplesDir + "/blank.d64", dir / "logo.d64"})
                .status,
            0);
  const struct {
    std::vector<std::string> view;
    std::string shipped;
  } cases[] = {{{}, "logo.png"}, {{"--screen"}, "logo-screen.png"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shipped);
    std::vector<std::string> args = c.view;
    args.insert(args.end(), {"--png", dir / "drawn.png", dir / "logo.d64"});
    const ProcessResult drawn = run_process(NAMEQUILT_LIST_EXE, args);
    if (drawn.err.find("PNG output is not available") != std::string::npos) {
      GTEST_SKIP() << "namequilt-list was built without libpng";
    }
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    EXPECT_TRUE(same_bytes(read_file(dir / "drawn.png"), read_file(kExamplesDir + "/" + c.shipped)))
        << "regenerate examples/" << c.shipped << " with namequilt-list";
  }
}

// The README's first screen shows the quick start's release disk: the
// Petmate logo after the demo disk's two files, listed as a PNG.
TEST(Examples, ShippedPictureShowsTheQuickStartsReleaseDisk) {
  const TempDir dir;
  const ProcessResult composed =
      run_process(NAMEQUILT_COMPOSE_EXE, {"--after-files", "--header", "NAMEQUILT", "--id", "NQ",
                                          kExamplesDir + "/namequilt.petmate",
                                          kExamplesDir + "/demo.d64", dir / "release.d64"});
  ASSERT_EQ(composed.status, 0) << composed.err;
  EXPECT_EQ(composed.out, "");
  const ProcessResult drawn =
      run_process(NAMEQUILT_LIST_EXE, {"--png", dir / "release.png", dir / "release.d64"});
  if (drawn.err.find("PNG output is not available") != std::string::npos) {
    GTEST_SKIP() << "namequilt-list was built without libpng";
  }
  ASSERT_EQ(drawn.status, 0) << drawn.err;
  EXPECT_NE(drawn.out.find("NAMEQUILT"), std::string::npos) << drawn.out;
  EXPECT_TRUE(same_bytes(read_file(dir / "release.png"), read_file(kExamplesDir + "/release.png")))
      << "regenerate examples/release.png with namequilt-list";
}

// An image made by cc1541 with two files, a PRG and a SEQ, and namequilt's
// art written onto it: ten rows, so that the directory grows a sector.
class PeerToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto cc1541 = find_installed_program("cc1541");
    if (!cc1541) GTEST_SKIP() << "cc1541 is not installed (Debian package cc1541)";
    cc1541_ = *cc1541;

    write_file(dir / "file1", kFirstContent);
    write_file(dir / "file2", kSecondContent);
    ProcessOptions in_dir;
    in_dir.working_directory = dir.path;
    const ProcessResult made =
        run_process(cc1541_,
                    {"-q", "-n", "PEER", "-i", "12", "-f", "one", "-w", "file1", "-f", "two", "-T",
                     "SEQ", "-w", "file2", "peer.d64"},
                    in_dir);
    ASSERT_EQ(made.status, 0) << made.out << made.err;

    for (const auto& row : rows) art.insert(art.end(), row.begin(), row.end());
    write_file(dir / "art.bin", art);
    const ProcessResult run = run_tool_in(dir.path, {"-b", "-p", "art.bin", "peer.d64", "out.d64"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    ASSERT_EQ(run.out, "");
  }

  static std::vector<Bytes> make_rows() {
    const Bytes numbered = numbered_rows(9);
    std::vector<Bytes> rows;
    for (std::size_t r = 0; r < 9; ++r) {
      rows.emplace_back(numbered.begin() + static_cast<std::ptrdiff_t>(16 * r),
                        numbered.begin() + static_cast<std::ptrdiff_t>(16 * r + 16));
    }
    // A row of graphics and punctuation, which cc1541 shows as hex codes.
    rows.push_back({0xC2, 0xA6, 0x20, 0x28, 0x29, 0x2E, 0x2D, 0x5E, 0xFF, 0x01, 0x3F, 0x21, 0x2A,
                    0x2B, 0xA6, 0xC2});
    return rows;
  }

  const std::string kFirstContent = "hello one";
  const std::string kSecondContent = "second file\ncontent";
  TempDir dir;
  std::string cc1541_;
  const std::vector<Bytes> rows = make_rows();
  Bytes art;
};

TEST_F(PeerToolTest, Cc1541ListsTheArtAndTheFilesKeepTheirTypes) {
  // cc1541 may write back the image it reads, so it gets a copy.
  std::filesystem::copy_file(dir / "out.d64", dir / "COPY.d64");
  const ProcessResult listing = run_process(cc1541_, {"-q", "-a", dir / "COPY.d64"});
  ASSERT_EQ(listing.status, 0) << listing.err;

  std::vector<ListedEntry> expected = {{rows[0], 0x82, 1}, {rows[1], 0x81, 1}};
  for (std::size_t r = 2; r < rows.size(); ++r) expected.push_back({rows[r], 0x80, 0});
  EXPECT_EQ(parse_cc1541_listing(listing.out), expected);
}

TEST_F(PeerToolTest, CbmconvertExtractsTheFilesUnderTheirNewNames) {
  const auto cbmconvert = find_installed_program("cbmconvert");
  if (!cbmconvert) GTEST_SKIP() << "cbmconvert is not installed (Debian package cbmconvert)";
  const auto files = extract_with_cbmconvert(*cbmconvert, dir / "out.d64", dir / "extract");

  // cbmconvert names each file after its entry, PETSCII letters in lower
  // case, with the file type as the extension.
  ASSERT_EQ(files.count("row 001 abcdefgh.prg"), 1u);
  ASSERT_EQ(files.count("row 002 abcdefgh.seq"), 1u);
  EXPECT_EQ(files.at("row 001 abcdefgh.prg"), bytes_of(kFirstContent));
  EXPECT_EQ(files.at("row 002 abcdefgh.seq"), bytes_of(kSecondContent));
  std::size_t del_files = 0;
  for (const auto& [name, content] : files) del_files += name.ends_with(".del") ? 1 : 0;
  EXPECT_EQ(del_files, 8u);
  for (int r = 3; r <= 9; ++r) {
    EXPECT_TRUE(files.contains("row 00" + std::to_string(r) + " abcdefgh.del")) << r;
  }
  EXPECT_EQ(files.size(), 10u);  // two files and eight DEL entries
}

}  // namespace
}  // namespace namequilt::e2e
