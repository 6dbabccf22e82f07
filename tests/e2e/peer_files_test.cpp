// Images full of real files, made by the independent tool cc1541, given art
// by namequilt and read back by cc1541 and cbmconvert: every name must be its
// art row, and every file kept must keep its type, size and contents.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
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
using testing::numbered_rows;
using testing::parse_cc1541_listing;
using testing::ProcessResult;
using testing::read_file;
using testing::run_process;
using testing::TempDir;
using testing::write_file;

constexpr std::size_t kRowBytes = 16;
constexpr std::size_t kBlockPayload = 254;  // a data sector less its link

struct FileKind {
  const char* option;     // cc1541's name for the type
  std::uint8_t type;      // the closed type byte the directory stores
  const char* extension;  // what cbmconvert names the extracted file
};

// cc1541 writes a relative file without side sectors and with a record
// length of 0, which cbmconvert puts into the extension.
const std::vector<FileKind> kKinds = {
    {"PRG", 0x82, "prg"}, {"SEQ", 0x81, "seq"}, {"USR", 0x83, "usr"},
    {"REL", 0x84, "l00"}, {"DEL", 0x80, "del"},
};

constexpr std::uint8_t kLockedBit = 0x40;
constexpr std::uint8_t kClosedBit = 0x80;
constexpr std::uint8_t kScratchedType = 0x00;

struct PeerFile {
  std::string name;  // in the directory, as cc1541 is told it
  FileKind kind;
  bool locked = false;
  bool unclosed = false;
  Bytes content;

  int blocks() const {
    return static_cast<int>((content.size() + kBlockPayload - 1) / kBlockPayload);
  }
  int type_byte() const {
    const std::uint8_t closed =
        unclosed ? static_cast<std::uint8_t>(kind.type & ~kClosedBit) : kind.type;
    return locked ? (closed | kLockedBit) : closed;
  }
};

// `count` files of every kind in turn, of 1 to 4 blocks, every seventh one
// locked; the contents differ from file to file.
std::vector<PeerFile> make_files(int count) {
  std::vector<PeerFile> files;
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%03d", i + 1);
    PeerFile file{name, kKinds[static_cast<std::size_t>(i) % kKinds.size()], i % 7 == 1, false, {}};
    std::mt19937 random(static_cast<unsigned>(i) + 1);
    file.content.resize(1 + static_cast<std::size_t>(i * 97) % (4 * kBlockPayload));
    for (auto& byte : file.content) byte = static_cast<std::uint8_t>(random());
    files.push_back(file);
  }
  return files;
}

// The 16 name bytes of row `r` of `art`.
Bytes row_of(const Bytes& art, std::size_t r) {
  return Bytes(art.begin() + static_cast<std::ptrdiff_t>(kRowBytes * r),
               art.begin() + static_cast<std::ptrdiff_t>(kRowBytes * (r + 1)));
}

// `rows` rows drawn from every code a name can hold (graphics, control
// codes, the quote, letters of both cases), each row a different mix.
Bytes graphic_rows(int rows) {
  Bytes legal;
  for (int code = 0; code < 256; ++code) {
    if (code != 0x0D && code != 0x8D && code != 0xA0)
      legal.push_back(static_cast<std::uint8_t>(code));
  }
  Bytes art;
  for (int r = 0; r < rows; ++r) {
    for (std::size_t i = 0; i < kRowBytes; ++i) {
      art.push_back(legal[(static_cast<std::size_t>(r) * (kRowBytes + 1) + i * 5) % legal.size()]);
    }
  }
  return art;
}

// A name as cc1541 stores it when told it in ASCII: lower-case letters
// become the PETSCII letters $41..$5A, which a C64 shows in lower case.
Bytes stored_name(const std::string& name) {
  Bytes stored;
  for (const char c : name) {
    stored.push_back(static_cast<std::uint8_t>(c >= 'a' && c <= 'z' ? c - 'a' + 0x41 : c));
  }
  return stored;
}

// A PETSCII name of letters, digits and blanks as cbmconvert spells it.
std::string extracted_name(const Bytes& name) {
  std::string text;
  for (const auto byte : name) {
    text += byte >= 0x41 && byte <= 0x5A ? static_cast<char>(byte - 0x41 + 'a')
                                         : static_cast<char>(byte);
  }
  return text;
}

// Where the directory sectors of every image live.
bool on_track18(std::size_t offset) {
  return offset >= sector18(0) && offset < sector18(19);
}

::testing::AssertionResult same_off_track18(const Bytes& actual, const Bytes& expected) {
  if (actual.size() != expected.size()) {
    return ::testing::AssertionFailure()
           << "size " << actual.size() << ", expected " << expected.size();
  }
  for (std::size_t i = 0; i < actual.size(); ++i) {
    if (!on_track18(i) && actual[i] != expected[i]) {
      return ::testing::AssertionFailure() << "byte " << i << " off track 18 changed";
    }
  }
  return ::testing::AssertionSuccess();
}

class PeerFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto cc1541 = find_installed_program("cc1541");
    if (!cc1541) GTEST_SKIP() << "cc1541 is not installed (Debian package cc1541)";
    cc1541_ = *cc1541;
  }

  // An image of `files` made by cc1541, in the order given.
  void make_image(const std::vector<PeerFile>& files, const std::string& image) {
    // -m: cc1541 would otherwise refuse names that its loader hash mixes up.
    // cc1541 adds to an image that exists, so each image starts afresh.
    std::filesystem::remove(dir / image);
    std::vector<std::string> args = {"-q", "-m", "-n", "PEER FILES", "-i", "01"};
    for (std::size_t i = 0; i < files.size(); ++i) {
      const std::string local = dir / ("content" + std::to_string(i));
      write_file(local, files[i].content);
      args.insert(args.end(), {"-T", files[i].kind.option});
      if (files[i].locked) args.push_back("-P");
      if (files[i].unclosed) args.push_back("-O");
      args.insert(args.end(), {"-f", files[i].name, "-w", local});
    }
    args.push_back(dir / image);
    const ProcessResult made = run_process(cc1541_, args);
    ASSERT_EQ(made.status, 0) << made.out << made.err;
  }

  ProcessResult run_art(const Bytes& art, const std::string& image, const std::string& output) {
    write_file(dir / "art.bin", art);
    return run_tool_in(dir.path, {"-b", "-p", "art.bin", image, output});
  }

  // What cc1541 lists; it may write back the image it reads, so it reads a copy.
  std::vector<ListedEntry> listing_of(const std::string& image) {
    const std::string copy = dir / "listing-copy.d64";
    std::filesystem::copy_file(dir / image, copy,
                               std::filesystem::copy_options::overwrite_existing);
    const ProcessResult listed = run_process(cc1541_, {"-q", "-m", "-a", copy});
    EXPECT_EQ(listed.status, 0) << listed.err;
    return parse_cc1541_listing(listed.out);
  }

  TempDir dir;
  std::string cc1541_;
};

// What a run should leave, entry by entry: the files before the first free
// entry keep everything but their names, the rows from there on become empty
// DEL entries, and entries past the last row stay as they were.
std::vector<ListedEntry> expected_listing(const std::vector<PeerFile>& files, const Bytes& art) {
  const std::size_t rows = art.size() / kRowBytes;
  std::size_t first_free = 0;
  while (first_free < files.size() && !files[first_free].unclosed) ++first_free;

  std::vector<ListedEntry> entries;
  for (std::size_t e = 0; e < std::max(rows, files.size()); ++e) {
    if (e >= rows) {
      entries.push_back({stored_name(files[e].name), files[e].type_byte(), files[e].blocks()});
    } else if (e < first_free) {
      entries.push_back({row_of(art, e), files[e].type_byte(), files[e].blocks()});
    } else {
      entries.push_back({row_of(art, e), kClosedBit, 0});
    }
  }
  return entries;
}

struct Layout {
  int files;
  int rows;
};

// From an empty disk to a full directory of 18 sectors; 9 and 20 files
// reach into sectors cc1541 linked in, and fewer rows than files leave the
// rest of the directory alone.
const std::vector<Layout> kLayouts = {{0, 5},   {3, 6},  {8, 8},    {9, 12},
                                      {20, 24}, {20, 5}, {144, 144}};

TEST_F(PeerFilesTest, Cc1541ListsEveryRowAndEveryFileKeepsItsTypeAndSize) {
  for (const Layout layout : kLayouts) {
    SCOPED_TRACE(std::to_string(layout.files) + " files, " + std::to_string(layout.rows) + " rows");
    const auto files = make_files(layout.files);
    ASSERT_NO_FATAL_FAILURE(make_image(files, "peer.d64"));
    const Bytes art = graphic_rows(layout.rows);

    const ProcessResult result = run_art(art, "peer.d64", "out.d64");
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out, "");

    // The listing of cc1541's own image shows the files as they were asked
    // for, so that the listing after the run is compared with a known start.
    EXPECT_EQ(listing_of("peer.d64"), expected_listing(files, Bytes{}));
    EXPECT_EQ(listing_of("out.d64"), expected_listing(files, art));
    EXPECT_TRUE(same_off_track18(read_file(dir / "out.d64"), read_file(dir / "peer.d64")));
  }
}

class PeerExtractTest : public PeerFilesTest {
 protected:
  void SetUp() override {
    PeerFilesTest::SetUp();
    if (IsSkipped()) return;
    const auto cbmconvert = find_installed_program("cbmconvert");
    if (!cbmconvert) GTEST_SKIP() << "cbmconvert is not installed (Debian package cbmconvert)";
    cbmconvert_ = *cbmconvert;
  }

  // The files cbmconvert extracts from a copy of `image`, as raw files.
  std::map<std::string, Bytes> extract(const std::string& image) {
    return extract_with_cbmconvert(cbmconvert_, dir / image, dir / "extract");
  }

  std::string cbmconvert_;
};

// What cbmconvert should extract after a run, by the rules of
// expected_listing: an empty DEL file for every new entry.
std::map<std::string, Bytes> expected_extract(const std::vector<PeerFile>& files,
                                              const Bytes& art) {
  const std::size_t rows = art.size() / kRowBytes;
  std::size_t first_free = 0;
  while (first_free < files.size() && !files[first_free].unclosed) ++first_free;

  std::map<std::string, Bytes> expected;
  for (std::size_t e = 0; e < std::max(rows, files.size()); ++e) {
    if (e >= rows) {
      if (!files[e].unclosed)
        expected[files[e].name + "." + files[e].kind.extension] = files[e].content;
    } else if (e < first_free) {
      expected[extracted_name(row_of(art, e)) + "." + files[e].kind.extension] = files[e].content;
    } else {
      expected[extracted_name(row_of(art, e)) + ".del"] = Bytes{};
    }
  }
  return expected;
}

TEST_F(PeerExtractTest, CbmconvertExtractsEveryFileUnchangedUnderItsRow) {
  for (const Layout layout : kLayouts) {
    SCOPED_TRACE(std::to_string(layout.files) + " files, " + std::to_string(layout.rows) + " rows");
    const auto files = make_files(layout.files);
    ASSERT_NO_FATAL_FAILURE(make_image(files, "peer.d64"));
    // Letters, digits and blanks only, which cbmconvert keeps in file names.
    const Bytes art = numbered_rows(layout.rows);

    const ProcessResult result = run_art(art, "peer.d64", "out.d64");
    ASSERT_EQ(result.status, 0) << result.out << result.err;

    EXPECT_EQ(extract("peer.d64"), expected_extract(files, Bytes{}));
    EXPECT_EQ(extract("out.d64"), expected_extract(files, art));
  }
}

// The offset of the directory entry that holds `name`, on track 18.
std::size_t entry_offset_of(const Bytes& image, const std::string& name) {
  const Bytes stored = stored_name(name);
  const auto padded = testing::padded_name(std::string(stored.begin(), stored.end()));
  for (int sector = 1; sector < 19; ++sector) {
    for (std::size_t slot = 0; slot < 8; ++slot) {
      const std::size_t entry = sector18(sector) + 32 * slot;
      if (std::equal(padded.begin(), padded.end(),
                     image.begin() + static_cast<std::ptrdiff_t>(entry + 5))) {
        return entry;
      }
    }
  }
  ADD_FAILURE() << "no entry " << name;
  return 0;
}

TEST_F(PeerExtractTest, FilesFromTheFirstFreeEntryOnGiveWayToEmptyDelEntries) {
  // An unclosed file (as cc1541 makes it) or a scratched one (a drive leaves
  // its entry with type 0) is a free entry; the files behind it lose theirs.
  enum class Gap { Unclosed, Scratched };
  for (const Gap gap : {Gap::Unclosed, Gap::Scratched}) {
    SCOPED_TRACE(gap == Gap::Unclosed ? "unclosed file" : "scratched file");
    auto files = make_files(6);
    files[2].unclosed = gap == Gap::Unclosed;
    ASSERT_NO_FATAL_FAILURE(make_image(files, "peer.d64"));
    if (gap == Gap::Scratched) {
      Bytes image = read_file(dir / "peer.d64");
      image.at(entry_offset_of(image, files[2].name) + 2) = kScratchedType;
      write_file(dir / "peer.d64", image);
      files[2].unclosed = true;  // free either way, for the expectations
    }
    const Bytes art = numbered_rows(8);

    const ProcessResult result = run_art(art, "peer.d64", "out.d64");
    ASSERT_EQ(result.status, 0) << result.out << result.err;

    EXPECT_EQ(listing_of("out.d64"), expected_listing(files, art));
    EXPECT_EQ(extract("out.d64"), expected_extract(files, art));
    // The data of the files behind the gap is still on the disk, and still
    // allocated: the run changes nothing but the directory.
    EXPECT_TRUE(same_off_track18(read_file(dir / "out.d64"), read_file(dir / "peer.d64")));
  }
}

TEST_F(PeerFilesTest, DirectoryThatFillsTrack18TakesNoFurtherRow) {
  const auto files = make_files(144);
  ASSERT_NO_FATAL_FAILURE(make_image(files, "peer.d64"));
  const Bytes before = read_file(dir / "peer.d64");

  for (const std::string output : {"out.d64", "peer.d64"}) {
    SCOPED_TRACE(output);
    const ProcessResult result = run_art(graphic_rows(145), "peer.d64", output);

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "Not enough free sectors on track 18\n");
    EXPECT_EQ(result.err, "");
    EXPECT_FALSE(exists(dir / "out.d64"));
    EXPECT_TRUE(same_bytes(read_file(dir / "peer.d64"), before));
  }
}

}  // namespace
}  // namespace namequilt::e2e
