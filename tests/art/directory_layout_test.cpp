// Which entry each row and each file takes: the file rule, art placed by the
// options, and art whose {file} marks give the directory's order.
#include "art/directory_layout.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "art/typed_text.h"
#include "disk/directory_chain.h"
#include "disk/directory_entries.h"
#include "disk/directory_writer.h"
#include "disk_builder.h"
#include "failure_matchers.h"

namespace namequilt {
namespace {

using testing::entry_at;
using testing::FileEntry;
using testing::format_blank_image;
using testing::name_at;
using testing::padded_name;
using testing::place_file;
using testing::set_link;

using Entry = std::array<std::uint8_t, 32>;

// Copies the bytes of the text as they are and adds no padding, so "INTRO" gives five bytes. A
// FilePlace takes the name of its file in this form.
std::vector<std::uint8_t> padded_vector(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// An art row as earlier runs, editors and peers write them.
FileEntry art_row(std::string_view name, std::uint8_t type = testing::kDel,
                  std::uint16_t blocks = 0, std::uint8_t track = 0, std::uint8_t sector = 0) {
  // The default start 0/0 is what makes this an art row: the file rule looks at where an entry
  // starts, so the row keeps that kind even with type kPrg and a block count.
  return FileEntry{type, track, sector, name, blocks};
}

// The entry a row makes: type, first track/sector, name and blocks.
Entry row_of(std::string_view name, std::uint8_t type = 0x80, std::uint16_t blocks = 0,
             std::uint8_t track = 0, std::uint8_t sector = 0) {
  // Starting from zeros means that bytes 21-29, which are not set here, must be zero in a written
  // row too. A comparison with this entry therefore also catches bytes left over from whatever
  // stood in the slot before.
  Entry entry{};
  entry[2] = type;
  entry[3] = track;
  entry[4] = sector;
  const auto padded = padded_name(name);
  // The name takes the sixteen bytes 5-20, padded to its full width.
  std::copy(padded.begin(), padded.end(), entry.begin() + 5);
  // The block count is stored low byte first: 0x0102 gives 0x02 in byte 30 and 0x01 in byte 31.
  entry[30] = static_cast<std::uint8_t>(blocks & 0xFF);
  entry[31] = static_cast<std::uint8_t>(blocks >> 8);
  return entry;
}

// Bytes 2-31 of an entry, which a moved entry keeps.
std::vector<std::uint8_t> body(const Entry& entry) {
  // Bytes 0 and 1 are left out because in the first slot of a sector they hold the link to the
  // next directory sector. They belong to the place and not to the entry, so they stay behind when
  // the entry moves.
  return {entry.begin() + 2, entry.end()};
}

// Starts from the default options and lets the caller's function change them, so that a test names
// just the settings it is about and can pass the result on as one expression.
template <typename Set>
LayoutOptions options(Set&& set) {
  LayoutOptions o;
  set(o);
  return o;
}

// Typed art laid onto the image and written, as namequilt-compose does.
std::vector<std::string> compose(DiskImage& image, const std::string& text,
                                 LayoutOptions options = {}) {
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());
  const TypedArt art = read_typed_art(bytes, "art.txt", CharacterSet::UpperGraphics);
  // The expected messages open with these names: a fault in a mark is reported as art.txt with
  // line and column, a refused row under d.d64. They replace whatever names the caller's options
  // hold.
  options.art_name = "art.txt";
  options.disk_name = "d.d64";
  const DirectorySlots slots = read_directory_slots(image);
  const DirectoryLayout layout =
      lay_out_directory(slots, *image.format, art.rows, art.marks, options);
  // Writing comes last, so a refusal while the art is read or laid out stops the run before the
  // image is touched. The tests that compare image.bytes with an earlier copy rely on this order.
  write_directory_slots(image, layout.entries, false);
  return layout.notices;
}

EntryKind kind_at(const DiskImage& image, int sector, int slot) {
  const DirectorySlots slots = read_directory_slots(image);
  // Slots are numbered along the chain, eight to a sector. Sector 1 holds 0-7, and a sector other
  // than 1 is taken to be the second of the chain, so slot 2 of sector 4 is number 10. A test with
  // a chain of three sectors would need another sum here.
  return slots.kind(static_cast<std::size_t>((sector == 1 ? 0 : 8) + slot), *image.format);
}

// One entry for the first slot of a disk with the given number of tracks, and the kind it must be
// read as. The text in what becomes part of the test's name, so it must be unique and hold only
// letters, digits or underscores.
struct KindCase {
  const char* what;
  FileEntry entry;
  int tracks;
  EntryKind kind;
};

class FileRule : public ::testing::TestWithParam<KindCase> {};

TEST_P(FileRule, TellsFilesFromArtRows) {
  const KindCase& c = GetParam();
  DiskImage image = format_blank_image(c.tracks);
  // The chain runs from 18/1 to 18/4 and ends there with track 0 and $FF. The cases need both
  // sectors: a start at 18/4 lies on the chain and makes an art row, while 18/7 lies off it and
  // makes a file.
  set_link(image, 1, 18, 4);
  set_link(image, 4, 0, 0xFF);
  place_file(image, 1, 0, c.entry);
  EXPECT_EQ(kind_at(image, 1, 0), c.kind) << c.what;
}

// The kind follows from type and start together. A scratched type is free even with the start
// 17/0; otherwise a start on a sector that can hold data makes a file, whether locked or unclosed.
// Track 0, 18/0, a sector of the chain and a sector the disk does not have make an art row. Track
// 18 ends at sector 18, so 18/19 is past it, and 36/0 changes kind between a disk of 35 tracks and
// one of 40.
INSTANTIATE_TEST_SUITE_P(
    Entries, FileRule,
    ::testing::Values(
        KindCase{"DataPrg", {testing::kPrg, 17, 0, "F", 1}, 35, EntryKind::File},
        KindCase{
            "UnclosedPrgWithData", {testing::kUnclosedPrg, 17, 0, "F", 1}, 35, EntryKind::File},
        KindCase{"LockedDel", {0xC0, 17, 0, "F", 1}, 35, EntryKind::File},
        KindCase{"Scratched", {testing::kScratched, 17, 0, "F", 1}, 35, EntryKind::Free},
        KindCase{"OursOnTrack0", {testing::kDel, 0, 0, "A", 0}, 35, EntryKind::ArtRow},
        KindCase{"PeersPrgOnTrack0", {testing::kPrg, 0, 0, "A", 0}, 35, EntryKind::ArtRow},
        KindCase{"EditorsBamSector", {testing::kDel, 18, 0, "A", 0}, 35, EntryKind::ArtRow},
        KindCase{"ADirectorySector", {testing::kPrg, 18, 4, "A", 3}, 35, EntryKind::ArtRow},
        KindCase{"TrackEighteenOffTheChain", {testing::kPrg, 18, 7, "F", 1}, 35, EntryKind::File},
        KindCase{
            "PastTheLastSectorOfItsTrack", {testing::kPrg, 18, 19, "A", 1}, 35, EntryKind::ArtRow},
        KindCase{"Track36OfA35TrackDisk", {testing::kPrg, 36, 0, "A", 1}, 35, EntryKind::ArtRow},
        KindCase{"Track36OfA40TrackDisk", {testing::kPrg, 36, 0, "F", 1}, 40, EntryKind::File}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.what); });

// Two entries with the same start are both files: sharing its data with another entry does not
// turn an entry into an art row. This plain test can use the name of the fixture class because the
// cases above run under Entries/FileRule.
TEST(FileRule, ALoopEntryIsAFileLikeAnyOther) {
  DiskImage image = format_blank_image();
  place_file(image, 1, 0, FileEntry{.name = "DEMO"});
  place_file(image, 1, 1, FileEntry{.name = "LOOP"});  // the same 17/0
  EXPECT_EQ(kind_at(image, 1, 1), EntryKind::File);
}

TEST(PlacedByOptions, EntriesBeforeTheStartStayAsTheyAre) {
  DiskImage image = format_blank_image();
  place_file(image, 1, 0, FileEntry{.name = "LOADER"});
  place_file(image, 1, 1, FileEntry{.first_track = 19, .name = "GAME"});
  const DiskImage before = image;
  // The start counts entries from 1, so 3 leaves slots 0 and 1 alone and puts the two rows into
  // slots 2 and 3.
  compose(image, "ONE\nTWO\n", options([](LayoutOptions& o) { o.placement.start = 3; }));
  EXPECT_EQ(entry_at(image, 1, 0), entry_at(const_cast<DiskImage&>(before), 1, 0));
  EXPECT_EQ(entry_at(image, 1, 1), entry_at(const_cast<DiskImage&>(before), 1, 1));
  // A row without marks or changed defaults is a closed DEL, type $80, with no blocks and the
  // start 0/0, which are the defaults of row_of.
  EXPECT_EQ(body(entry_at(image, 1, 2)), body(row_of("ONE")));
  EXPECT_EQ(body(entry_at(image, 1, 3)), body(row_of("TWO")));
}

TEST(PlacedByOptions, AStartPastTheChainGrowsItAndLeavesTheEntriesBetweenFree) {
  DiskImage image = format_blank_image();
  // Entry 11 lies past the eight entries of 18/1. It is the third entry of the second sector, slot
  // 2, so the chain has to grow by one sector first.
  compose(image, "ROW\n", options([](LayoutOptions& o) { o.placement.start = 11; }));
  const ConstSector first = directory_track_sector(std::as_const(image), 1);
  EXPECT_EQ(first[0], 18);
  EXPECT_EQ(first[1], 4);
  // The new sector must hold zeros before the row. Its entries 9 and 10 are skipped by the start
  // and have to read as free.
  EXPECT_EQ(entry_at(image, 4, 1), Entry{});
  EXPECT_EQ(body(entry_at(image, 4, 2)), body(row_of("ROW")));
  for (int slot = 0; slot < 8; ++slot) EXPECT_EQ(entry_at(image, 1, slot)[2], 0) << slot;
}

TEST(PlacedByOptions, ARowOnAFileIsRefusedNamingTheRowTheFileAndTheWaysOut) {
  DiskImage image = format_blank_image();
  place_file(image, 1, 0, FileEntry{.name = "LOADER"});
  // The name holds a quote mark, a control code and a graphics character, so that the message has
  // to show all three: the quote as it is, $0d as a mark and $c1 as the spade sign. With the start
  // at entry 2, row 1 meets a free entry and row 2 meets this file in entry 3.
  place_file(image, 1, 2, FileEntry{.first_track = 20, .name = "PART \"2\"\x0d\xc1"});
  const DiskImage before = image;
  // The name is shown in the typed form, as it would be typed to write it.
  EXPECT_STOPS_WITH(
      compose(image, "A\nB\nC\n", options([](LayoutOptions& o) { o.placement.start = 2; })),
      Stream::Out,
      "d.d64: art row 2 would rename the file \"PART \"2\"{$0d}\u2660\" (entry 3): "
      "place files with {file ...} in typed art, start after them with "
      "--after-files, or allow it with --rename-files\n");
  // Row 1 had a free entry to go to, but it is not written either: the art is laid out as a whole
  // or not at all.
  EXPECT_EQ(image.bytes, before.bytes);
}

TEST(PlacedByOptions, RenameFilesGivesTheFileTheRowAsItsNameAndNothingElse) {
  DiskImage image = format_blank_image();
  place_file(image, 1, 0, FileEntry{.type = testing::kLockedPrg, .name = "LOADER"});
  place_file(image, 1, 1, FileEntry{.type = testing::kUnclosedPrg, .name = "SPLAT"});
  const Entry loader = entry_at(image, 1, 0);
  const Entry splat = entry_at(image, 1, 1);
  compose(image, "NEW\nNAMES\nROW\n",
          options([](LayoutOptions& o) { o.placement.rename_files = true; }));
  // The expected entry is the old one with its sixteen name bytes replaced, so the locked type,
  // the start and the block count must come through unchanged.
  Entry renamed = loader;
  std::copy_n(padded_name("NEW").begin(), 16, renamed.begin() + 5);
  EXPECT_EQ(entry_at(image, 1, 0), renamed);
  EXPECT_EQ(name_at(image, 1, 1), padded_name("NAMES"));
  EXPECT_EQ(entry_at(image, 1, 1)[2], splat[2]) << "an unclosed file is a file";
  // Entry 3 holds no file, so the third row becomes a full art row and not just a new name.
  EXPECT_EQ(body(entry_at(image, 1, 2)), body(row_of("ROW")));
}

TEST(PlacedByOptions, ArtRowsOfEveryKindAreWrittenOverWithTheDefaultsAsked) {
  DiskImage image = format_blank_image();
  place_file(image, 1, 0, FileEntry{.name = "LOADER"});
  place_file(image, 1, 1, art_row("OLD ART", testing::kPrg, 1));
  place_file(image, 1, 2, art_row("EDITOR", testing::kDel, 0, 18, 0));
  compose(image, "A\nB\n", options([](LayoutOptions& o) {
            o.placement.after_files = true;
            // The defaults are the type and then the block count. 0x0102 is 258 blocks, which
            // needs both bytes of the count, so a lost high byte would show.
            o.defaults = RowDefaults{0xC1, 0x0102};
          }));
  EXPECT_EQ(body(entry_at(image, 1, 1)), body(row_of("A", 0xC1, 0x0102)));
  EXPECT_EQ(body(entry_at(image, 1, 2)), body(row_of("B", 0xC1, 0x0102)));
  // A block count in a row is just a number in its entry. Even with 258 blocks shown, sector 17/1
  // must still be free in the BAM.
  EXPECT_TRUE(bam_sector_is_free(image, 17, 1)) << "no sectors are taken";
}

TEST(PlacedByOptions, AfterFilesStartsAfterTheLastFileAndEditorsRowsAreNoFiles) {
  DiskImage image = format_blank_image();
  place_file(image, 1, 0, FileEntry{.name = "DEMO"});
  // These four rows start at 18/0, the BAM sector. If they counted as files, the new row would
  // land in slot 5 instead of slot 1.
  for (int slot = 1; slot < 5; ++slot) place_file(image, 1, slot, art_row("ED", 0x80, 0, 18, 0));
  compose(image, "NEW\n", options([](LayoutOptions& o) { o.placement.after_files = true; }));
  EXPECT_EQ(name_at(image, 1, 1), padded_name("NEW"));
  // The row after the art keeps its old name, since nothing is cleared unless clear_rest is set.
  EXPECT_EQ(name_at(image, 1, 2), padded_name("ED"));
}

TEST(PlacedByOptions, ClearRestScratchesEveryArtRowAfterTheArtAndNoFile) {
  DiskImage image = format_blank_image();
  for (int slot = 0; slot < 8; ++slot) place_file(image, 1, slot, art_row("OLD"));
  place_file(image, 1, 3, art_row("EDITOR", testing::kDel, 0, 18, 0));
  // This row and SPLAT FILE below have the same unclosed type and differ in their start. This one
  // starts at 0/0 and must be scratched; the other starts on a data sector and must stay.
  place_file(image, 1, 4, art_row("SPLAT ROW", testing::kUnclosedPrg));
  place_file(image, 1, 5, FileEntry{.name = "REAL"});
  place_file(image, 1, 6, FileEntry{.type = testing::kUnclosedPrg, .name = "SPLAT FILE"});
  set_link(image, 1, 18, 4);
  place_file(image, 4, 0, art_row("OLD 2", testing::kPrg));
  set_link(image, 4, 0, 0xFF);
  // The copy is taken after the links are set, so the expected entry for slot 0 of sector 4
  // carries the end-of-chain bytes as well.
  DiskImage before = image;
  compose(image, "A\nB\n", options([](LayoutOptions& o) { o.placement.clear_rest = true; }));
  EXPECT_EQ(body(entry_at(image, 1, 1)), body(row_of("B")));
  // The art fills slots 0 and 1. The list holds the art rows after it in both sectors and skips
  // the files in slots 5 and 6.
  for (const auto& [sector, slot] : {std::pair{1, 2}, {1, 3}, {1, 4}, {1, 7}, {4, 0}}) {
    Entry expected = entry_at(before, sector, slot);
    // Scratching sets the type byte to zero and nothing more, so name, start, blocks and the link
    // bytes of a first slot must all be as before.
    expected[2] = 0x00;
    EXPECT_EQ(entry_at(image, sector, slot), expected) << sector << "/" << slot;
  }
  EXPECT_EQ(entry_at(image, 1, 5), entry_at(before, 1, 5));
  EXPECT_EQ(entry_at(image, 1, 6), entry_at(before, 1, 6));
  EXPECT_EQ(directory_track_sector(std::as_const(image), 4)[0], 0) << "the chain does not grow";
}

TEST(PlacedByOptions, ABrokenChainAnywhereIsRefused) {
  DiskImage image = format_blank_image();
  // The only sector links to itself, so following the chain would never end. One row would fit
  // into the first entry, yet the run is refused, because the whole chain is read before the art
  // is laid out.
  set_link(image, 1, 18, 1);
  EXPECT_STOPS_WITH(compose(image, "A\n"), Stream::Out,
                    "Directory contains invalid T/S link to 18/1\n");
}

// A disk with three files and art rows between them, as a demo's disk is.
DiskImage demo_disk() {
  // Files are numbered in directory order, and art rows and scratched entries do not count: #1 is
  // LOADER in entry 1, #2 is DEMO in entry 3 and #3 is NOTE in entry 5. Each file has a start of
  // its own, 17/0, 19/0 and 20/0, by which the tests can tell them apart.
  DiskImage image = format_blank_image();
  place_file(image, 1, 0, FileEntry{.name = "LOADER", .blocks = 3});
  place_file(image, 1, 1, art_row("OLD ART", testing::kDel, 0, 18, 0));
  place_file(image, 1, 2, FileEntry{.first_track = 19, .name = "DEMO", .blocks = 40});
  place_file(image, 1, 3, FileEntry{.type = testing::kScratched, .name = "GONE"});
  place_file(image, 1, 4, FileEntry{.first_track = 20, .name = "NOTE", .blocks = 2});
  return image;
}

TEST(PlacedByMarks, TheArtGivesTheOrderAndFilesMoveWhole) {
  DiskImage image = demo_disk();
  DiskImage before = image;
  // Marks of this kind make the art the new order of the directory. The four lines fill slots 0-3,
  // with DEMO before LOADER, and NOTE, which no line names, follows in slot 4. The old art row and
  // the scratched entry are gone.
  compose(image, "TOP\n{file DEMO}\n{file #1}\nBOTTOM\n");
  EXPECT_EQ(body(entry_at(image, 1, 0)), body(row_of("TOP")));
  EXPECT_EQ(body(entry_at(image, 1, 1)), body(entry_at(before, 1, 2)));
  EXPECT_EQ(body(entry_at(image, 1, 2)), body(entry_at(before, 1, 0)));
  EXPECT_EQ(body(entry_at(image, 1, 3)), body(row_of("BOTTOM")));
  EXPECT_EQ(body(entry_at(image, 1, 4)), body(entry_at(before, 1, 4))) << "NOTE is unplaced";
  // Slots 5-7 must be all zero from byte 2 on, with no remains of a moved entry.
  for (int slot = 5; slot < 8; ++slot) EXPECT_EQ(body(entry_at(image, 1, slot)), body(Entry{}));
  EXPECT_EQ(entry_at(image, 1, 0)[0], 0) << "the sector's link stays";
  EXPECT_EQ(entry_at(image, 1, 0)[1], 0xFF);
  // Nothing outside the directory chain changes.
  const std::size_t chain = 0x16500 + 256;
  // The offset in chain is that of sector 18/1: seventeen tracks of 21 sectors of 256 bytes come
  // to $16500, and 18/0 takes 256 bytes more. The two comparisons cover the image before and after
  // that one sector, the only place where bytes may differ.
  EXPECT_TRUE(std::equal(image.bytes.begin(), image.bytes.begin() + chain, before.bytes.begin()));
  EXPECT_TRUE(std::equal(image.bytes.begin() + chain + 256, image.bytes.end(),
                         before.bytes.begin() + chain + 256));
}

TEST(PlacedByMarks, UnplacedFilesCanComeFirst) {
  DiskImage image = demo_disk();
  DiskImage before = image;
  // LOADER and DEMO are named by no line, so they come first, in the order they had on the disk,
  // and the art follows from slot 2.
  compose(image, "ROW\n{file NOTE}\n",
          options([](LayoutOptions& o) { o.placement.unplaced_before = true; }));
  EXPECT_EQ(body(entry_at(image, 1, 0)), body(entry_at(before, 1, 0)));
  EXPECT_EQ(body(entry_at(image, 1, 1)), body(entry_at(before, 1, 2)));
  EXPECT_EQ(body(entry_at(image, 1, 2)), body(row_of("ROW")));
  EXPECT_EQ(body(entry_at(image, 1, 3)), body(entry_at(before, 1, 4)));
}

TEST(PlacedByMarks, NamesWithEscapesAndPaddingImplied) {
  DiskImage image = format_blank_image();
  // The string is split after \xa0 because B is a hex digit too and would otherwise be read as
  // part of the escape.
  place_file(image, 1, 0,
             FileEntry{.name = "A\xa0"
                               "B"});
  place_file(image, 1, 1, FileEntry{.first_track = 19, .name = "A"});
  DiskImage before = image;
  // A typed name stands for the whole padded name. "A" must match only the file whose other
  // fifteen bytes are padding; if the match ended at the first $a0, both files would be called A
  // and the second mark would be ambiguous.
  compose(image, "{file A{$a0}B}\n{file A}\n");
  EXPECT_EQ(body(entry_at(image, 1, 0)), body(entry_at(before, 1, 0)));
  EXPECT_EQ(body(entry_at(image, 1, 1)), body(entry_at(before, 1, 1)));
}

// One piece of art with a faulty mark and the whole message it must stop with. Lines and columns
// in the messages count from 1.
struct MarkFailure {
  const char* what;
  std::string art;
  std::string message;
};

class MarkFailures : public ::testing::TestWithParam<MarkFailure> {};

TEST_P(MarkFailures, NameTheLineAndColumnAndChangeNothing) {
  DiskImage image = demo_disk();
  // A second DEMO goes into entry 6 and is file #4. It makes the plain name ambiguous, which is
  // why the messages below suggest {file #2} and {file #4} for these two and names for LOADER and
  // NOTE.
  place_file(image, 1, 5, FileEntry{.first_track = 21, .name = "DEMO"});
  const DiskImage before = image;
  EXPECT_STOPS_WITH(compose(image, GetParam().art), Stream::Out, GetParam().message);
  EXPECT_EQ(image.bytes, before.bytes);
}

// The marks fail for three reasons: they name no file or more than one, they place a file a second
// time, even once by name and once by number, or they would make an entry that is not an art row.
// On a DEL row {open} takes away the $80 of type $80 and leaves $00, or $40 if the row is locked
// as well.
INSTANTIATE_TEST_SUITE_P(
    Marks, MarkFailures,
    ::testing::Values(
        // The disk's files, nearest first, as --art writes them.
        MarkFailure{"NoSuchFile", "ROW\n{file GAME}\n",
                    "art.txt:2:1: no file on the disk is named \"GAME\"; its files, nearest "
                    "first: {file #2}, {file NOTE}, {file #4}, {file LOADER}\n"},
        MarkFailure{"SeveralFiles", "{file DEMO}\n",
                    "art.txt:1:1: 2 files on the disk are named \"DEMO\": name one by its "
                    "number: {file #2} (entry 3), {file #4} (entry 6)\n"},
        MarkFailure{"PlacedTwice", "{file NOTE}\nROW\n{file #3}\n",
                    "art.txt:3:1: the file \"NOTE\" (entry 5) is placed twice: also on line 1\n"},
        MarkFailure{"NumberPastTheFiles", "{file #5}\n",
                    "art.txt:1:1: {file #5}: the disk holds 4 files\n"},
        MarkFailure{"LinkToNoFile", "{file #1}\n{link NOPE}ROW\n",
                    "art.txt:2:1: no file on the disk is named \"NOPE\"; its files, nearest "
                    "first: {file NOTE}, {file LOADER}, {file #2}, {file #4}\n"},
        MarkFailure{"StartThatLoadsData", "{file #1}\n{start 17/0}ROW\n",
                    "art.txt:2:1: {start 17/0} would load the data there: a row starts on track "
                    "0 or at a header or BAM sector (18/0); a row that loads a file's data is a "
                    "{link NAME}\n"},
        MarkFailure{"StartOnTheDirectoryTrackOffTheChain", "{file #1}\n{start 18/7}ROW\n",
                    "art.txt:2:1: {start 18/7} would load the data there: a row starts on track "
                    "0 or at a header or BAM sector (18/0); a row that loads a file's data is a "
                    "{link NAME}\n"},
        MarkFailure{"OpenDel", "{file #1}\n{locked}{open}ROW\n",
                    "art.txt:2:1: {open} on a DEL row would make its type $00 (or $40), which "
                    "the drive does not list as a row\n"}),
    [](const ::testing::TestParamInfo<MarkFailure>& info) { return std::string(info.param.what); });

TEST(PlacedByMarks, RowSettingsOverrideTheDefaultsForTheirRowOnly) {
  DiskImage image = demo_disk();
  compose(image,
          "{file #1}\n{type SEQ}{blocks 7}{locked}{start 18/0}A\n{type PRG}{open}B\n"
          "{type $85}{nocheck}C\nD\n",
          options([](LayoutOptions& o) {
            o.defaults = RowDefaults{0x82, 1};
          }));
  // Row A replaces every default: SEQ is $81 and {locked} adds $40, which makes $C1. LOADER sits
  // in slot 0, so the rows start at slot 1.
  EXPECT_EQ(body(entry_at(image, 1, 1)), body(row_of("A", 0xC1, 7, 18, 0)));
  // {open} takes the $80 off PRG, so $82 becomes $02. The block count falls back to the default 1,
  // since the 7 was for row A alone.
  EXPECT_EQ(body(entry_at(image, 1, 2)), body(row_of("B", 0x02, 1)));
  EXPECT_EQ(body(entry_at(image, 1, 3)), body(row_of("C", 0x85, 1)));
  EXPECT_EQ(body(entry_at(image, 1, 4)), body(row_of("D", 0x82, 1)));
}

// Every start that makes no file, as --art lists such rows: the directory's
// own sector, past a track's last sector, past the disk's last track.
TEST(PlacedByMarks, ARowMayStartWhereverItsEntryHoldsNoFile) {
  DiskImage image = demo_disk();
  // The four starts are a sector of the chain itself, sector 19 of a track that ends at 18, track
  // 36 on a disk of 35 tracks, and the highest pair of the four, far past the disk.
  compose(image, "{file #1}\n{start 18/1}A\n{start 18/19}B\n{start 36/0}C\n{start 247/255}D\n");
  EXPECT_EQ(body(entry_at(image, 1, 1)), body(row_of("A", 0x80, 0, 18, 1)));
  EXPECT_EQ(body(entry_at(image, 1, 2)), body(row_of("B", 0x80, 0, 18, 19)));
  EXPECT_EQ(body(entry_at(image, 1, 3)), body(row_of("C", 0x80, 0, 36, 0)));
  EXPECT_EQ(body(entry_at(image, 1, 4)), body(row_of("D", 0x80, 0, 247, 255)));
  // The written entries are read back through the same file rule as any other disk, so the next
  // run sees them as art rows and not as files.
  for (int slot = 1; slot <= 4; ++slot) EXPECT_EQ(kind_at(image, 1, slot), EntryKind::ArtRow);
}

TEST(PlacedByMarks, ALinkRowLoadsItsFilesDataAndSaysWhatScratchingDoes) {
  DiskImage image = demo_disk();
  const std::vector<std::string> notices =
      compose(image, "{file #1}\n{link DEMO}PLAY\n{type SEQ}{blocks 1}{link #3}READ ME\n");
  // A linked row takes type, start and block count from its file: $82, 19/0 and 40 blocks from
  // DEMO.
  EXPECT_EQ(body(entry_at(image, 1, 1)), body(row_of("PLAY", 0x82, 40, 19, 0)));
  // Settings given in the row win over those of the linked file. #3 is NOTE, with 2 blocks; its
  // start 20/0 is taken, but type and blocks are the row's own $81 and 1, although these marks
  // stand before the link.
  EXPECT_EQ(body(entry_at(image, 1, 2)), body(row_of("READ ME", 0x81, 1, 20, 0)));
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0],
            "art row 1 (line 2) loads the data of the file \"DEMO\" (entry 3): scratching either "
            "entry on a drive frees the other's blocks\n");
}

TEST(PlacedByMarks, LinksWorkWithoutFileMarksToo) {
  DiskImage image = demo_disk();
  // No line places a file here, so the options decide where the row goes. Entry 6 is slot 5, the
  // first one after NOTE, and no file has to move.
  compose(image, "{link LOADER}AGAIN\n", options([](LayoutOptions& o) { o.placement.start = 6; }));
  EXPECT_EQ(body(entry_at(image, 1, 5)), body(row_of("AGAIN", 0x82, 3, 17, 0)));
}

// Typed art whose files are put on rows by the placement's --place and by
// the rows that are files' names, then laid out and written.
std::vector<std::string> compose_placed(DiskImage& image, const std::string& text,
                                        LayoutOptions options = {}) {
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());
  TypedArt art = read_typed_art(bytes, "art.txt", CharacterSet::UpperGraphics);
  options.art_name = "art.txt";
  options.disk_name = "d.d64";
  const DirectorySlots slots = read_directory_slots(image);
  // The first call works out which rows stand for files, and the second enters the result in the
  // rows and marks. Both must come before the layout, which then treats these rows like lines with
  // a {file} mark. The art is changed on the way, so it cannot be const as in compose.
  const FilesOnRows files = files_on_rows(slots, *image.format, art.rows, art.marks,
                                          options.placement, CharacterSet::UpperGraphics);
  put_files_on_rows(art.rows, art.marks, files);
  DirectoryLayout layout = lay_out_directory(slots, *image.format, art.rows, art.marks, options);
  write_directory_slots(image, layout.entries, false);
  std::vector<std::string> notices = files.notices;
  // The notices about matched names come before those of the layout; a test below reads the first
  // of them with front().
  notices.insert(notices.end(), layout.notices.begin(), layout.notices.end());
  return notices;
}

// Two files named DEMO and one INTRO, in chain order.
DiskImage disk_of_three_files() {
  DiskImage image = format_blank_image();
  place_file(image, 1, 0, FileEntry{.first_track = 17, .name = "DEMO", .blocks = 1});
  place_file(image, 1, 1, FileEntry{.first_track = 19, .name = "INTRO", .blocks = 2});
  place_file(image, 1, 2, FileEntry{.first_track = 20, .name = "DEMO", .blocks = 3});
  return image;
}

TEST(FilesOnRows, RowsThatAreFilesNamesTakeThemTheKthRowTheKthFile) {
  DiskImage image = disk_of_three_files();
  // The entries are saved before the run because the files move and their old slots are
  // overwritten.
  const Entry first_demo = entry_at(image, 1, 0);
  const Entry intro = entry_at(image, 1, 1);
  const Entry second_demo = entry_at(image, 1, 2);
  const std::vector<std::string> notices =
      compose_placed(image, "TOP\nDEMO\nINTRO\n{type PRG}DEMO\nDEMO\nBOTTOM\n");
  // Rows 2 and 5 take the first and the second DEMO in directory order. Row 4 has the same name,
  // but its {type PRG} keeps it an art row, and it does not use up a file.
  EXPECT_EQ(body(entry_at(image, 1, 0)), body(row_of("TOP")));
  EXPECT_EQ(body(entry_at(image, 1, 1)), body(first_demo));
  EXPECT_EQ(body(entry_at(image, 1, 2)), body(intro));
  // A row with marks of its own stays an art row.
  EXPECT_EQ(body(entry_at(image, 1, 3)), body(row_of("DEMO", 0x82)));
  EXPECT_EQ(body(entry_at(image, 1, 4)), body(second_demo));
  EXPECT_EQ(body(entry_at(image, 1, 5)), body(row_of("BOTTOM")));
  EXPECT_EQ(entry_at(image, 1, 6)[2], 0);
  ASSERT_FALSE(notices.empty());
  // Rows are counted through the whole art, including the row that stayed art, which makes the
  // last one row 5. The entry numbers are those from before the move.
  EXPECT_EQ(notices.front(),
            "art rows that are exactly a file's name place that file there: row 2 \"DEMO\" (entry "
            "1), row 3 \"INTRO\" (entry 2), row 5 \"DEMO\" (entry 3)\n");
}

TEST(FilesOnRows, APlaceTakesItsRowAndOptionsThatPlaceByNumberTurnMatchingOff) {
  DiskImage image = disk_of_three_files();
  const Entry intro = entry_at(image, 1, 1);
  const Entry second_demo = entry_at(image, 1, 2);
  // A file is given either by number, as in #3 with no name, or by name with the number 0. Then
  // come the art row, counted from 1, and the option as typed, which messages quote. #3 is the
  // second DEMO.
  compose_placed(image, "ONE\nTWO\nDEMO\n", options([](LayoutOptions& o) {
                   o.placement.places = {FilePlace{{{}, 3}, 1, "--place #3=1"},
                                         FilePlace{{padded_vector("INTRO"), 0}, 2, "--place X"}};
                 }));
  EXPECT_EQ(body(entry_at(image, 1, 0)), body(second_demo));
  EXPECT_EQ(body(entry_at(image, 1, 1)), body(intro));
  // The third row takes the first DEMO, which no --place names; the files
  // follow in their order.
  EXPECT_EQ(name_at(image, 1, 2), padded_name("DEMO"));
  // The start on track 17 shows that it is the first DEMO; the name alone would fit both.
  EXPECT_EQ(entry_at(image, 1, 2)[3], 17);
  EXPECT_EQ(entry_at(image, 1, 3)[2], 0);

  // With --after-files the rows are rows.
  DiskImage after = disk_of_three_files();
  compose_placed(after, "DEMO\n",
                 options([](LayoutOptions& o) { o.placement.after_files = true; }));
  // The row DEMO is the name of a file, yet it is written as a plain art row in entry 4, right
  // after the three files.
  EXPECT_EQ(body(entry_at(after, 1, 3)), body(row_of("DEMO")));
}

TEST(FilesOnRows, AnUnknownNameListsTenFilesNearestFirstThenCountsTheRest) {
  DiskImage image = format_blank_image();
  const char* names[] = {"A1", "B2",     "C3", "D4", "E5", "F6",
                         "G7", "INTRO2", "H8", "I9", "J0", "INTRO"};
  for (int i = 0; i < 12; ++i) {
    // The first eight files go to sector 1 and the other four to sector 4, since i / 8 is rounded
    // down before it is multiplied: i = 9 gives sector 4, slot 1. Each file starts on a track of
    // its own, 1 to 12.
    place_file(image, 1 + i / 8 * 3, i % 8,
               FileEntry{.first_track = static_cast<std::uint8_t>(1 + i), .name = names[i]});
  }
  set_link(image, 1, 18, 4);
  set_link(image, 4, 0, 0xFF);
  // INTRO differs from INTRA in one letter and comes first although it is last on the disk. From
  // A1 on the names stand in directory order. Ten of the twelve are listed, which leaves H8 and J0
  // for the count.
  EXPECT_STOPS_WITH(compose(image, "{file INTRA}\n"), Stream::Out,
                    "art.txt:1:1: no file on the disk is named \"INTRA\"; its files, nearest "
                    "first: {file INTRO}, {file INTRO2}, {file I9}, {file A1}, {file B2}, "
                    "{file C3}, {file D4}, {file E5}, {file F6}, {file G7} and 2 more\n");
  DiskImage empty = format_blank_image();
  // With no files there is nothing to suggest, so the message ends in another way and does not
  // print an empty list.
  EXPECT_STOPS_WITH(compose(empty, "{file INTRA}\n"), Stream::Out,
                    "art.txt:1:1: no file on the disk is named \"INTRA\"; the disk holds no "
                    "files\n");
}

TEST(FilesOnRows, APlaceIsRefusedOnARowTheArtLacksOrTwiceOnARowOrForAFilePlacedTwice) {
  struct Case {
    std::vector<FilePlace> places;
    std::string text;
  };
  const FileReference intro{std::vector<std::uint8_t>{'I', 'N', 'T', 'R', 'O'}, 0};
  // The first case asks for row 3 of two rows, and the second gives row 1 to two files. In the
  // third, INTRO and #2 are two ways to name the same entry, so the check has to compare the files
  // found and not what was typed.
  const Case cases[] = {
      {{FilePlace{intro, 3, "--place INTRO=3"}},
       "--place INTRO=3: the art has no row 3: it has 2 rows\n"},
      {{FilePlace{intro, 1, "--place INTRO=1"}, FilePlace{{{}, 1}, 1, "--place #1=1"}},
       "--place #1=1: art row 1 is placed twice\n"},
      {{FilePlace{intro, 1, "--place INTRO=1"}, FilePlace{{{}, 2}, 2, "--place #2=2"}},
       "--place #2=2: the file \"INTRO\" (entry 2) is placed twice: also by --place INTRO=1\n"},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh disk, so none depends on what an earlier one did.
    DiskImage image = disk_of_three_files();
    EXPECT_STOPS_WITH(compose_placed(image, "A\nB\n", options([&](LayoutOptions& o) {
                                       o.placement.places = c.places;
                                     })),
                      Stream::Out, c.text);
  }
}

}  // namespace
}  // namespace namequilt
