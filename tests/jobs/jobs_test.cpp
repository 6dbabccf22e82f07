// The jobs as a host other than the tools calls them: bytes in, bytes, text
// and notices out, no file anywhere. Each table row is one thing a job
// decides.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "disk/blank_disk.h"
#include "disk/directory_chain.h"
#include "failure_matchers.h"
#include "jobs/compose_job.h"
#include "jobs/list_job.h"

namespace namequilt {
namespace {

using testing::failure_of;

// The braces pick the iterator-pair constructor, since string iterators do not convert to bytes.
// The length comes from the view, so a literal passed here ends at its first zero byte.
std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

// Row `row` of the art as text: its 16 bytes, $A0 shown as '_'.
std::string row_text(const ArtRows& art, std::size_t row) {
  // Rows lie end to end in one flat array, so row 1 starts at byte 16. Nothing checks `row` here:
  // the caller makes sure the row exists first.
  std::string text;
  for (std::size_t k = 0; k < kRowLength; ++k) {
    const std::uint8_t byte = art.rows[row * kRowLength + k];
    // A real $5F byte would also show as '_', so expected rows should not rely on telling the two
    // apart.
    text += byte == 0xA0 ? '_' : static_cast<char>(byte);
  }
  return text;
}

// Each call formats a fresh image with the same name and id, so a test can change its copy, or
// compare against a new one to show that its input was left alone.
DiskImage blank_d64() {
  return format_blank_disk(kD64, false, "NAMEQUILT", "NQ");
}

// Both names are only labels: no file is opened, and they come back at the head of failures and
// notices. The expected texts below that start with art.txt or disk.d64 depend on them.
ComposeJob art_job(ArtFormat format = ArtFormat::Auto) {
  ComposeJob job;
  job.art_name = "art.txt";
  job.disk_name = "disk.d64";
  job.reading.format = format;
  return job;
}

// One art text and the rows it must give. `format` and `read_as` differ where Auto has to settle
// on a form from the content.
struct ReadCase {
  const char* what;
  std::string content;
  ArtFormat format;               // as asked
  ArtFormat read_as;              // as read
  std::vector<std::string> rows;  // each row's 16 bytes, $A0 as '_'
};

// Typed rows are filled up with $A0, while number rows hold just the values given. In the second
// case 8 and 9 are screen codes, which become $48 and $49, "HI", and each 32 stays a space, so
// that row ends in blanks and not in '_'.
TEST(ComposeArtJob, ReadsEachFormFromTheBytesAlone) {
  const ReadCase cases[] = {
      {"typed text, padded as the drive pads names",
       "HELLO\nWORLD\n",
       ArtFormat::Auto,
       ArtFormat::Typed,
       {"HELLO___________", "WORLD___________"}},
      {"a line of numbers only is read as numbers (screen codes)",
       "8,9,32,32,32,32,32,32,32,32,32,32,32,32,32,32\n",
       ArtFormat::Auto,
       ArtFormat::Numbers,
       {"HI              "}},
      {"numbers asked for by name",
       "1 2 3 32 32 32 32 32 32 32 32 32 32 32 32 32\n",
       ArtFormat::Numbers,
       ArtFormat::Numbers,
       {"ABC             "}},
      {"a CRLF line end and no final line end",
       "AB\r\nCD",
       ArtFormat::Typed,
       ArtFormat::Typed,
       {"AB______________", "CD______________"}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ComposedArt composed = compose_art(bytes_of(c.content), art_job(c.format));
    EXPECT_EQ(composed.art.format, c.read_as);
    // This has to be an ASSERT: row_text indexes the art without a bounds check, so a short result
    // must end the test before the loop reads past it.
    ASSERT_EQ(composed.art.rows.size(), c.rows.size() * kRowLength);
    for (std::size_t r = 0; r < c.rows.size(); ++r) EXPECT_EQ(row_text(composed.art, r), c.rows[r]);
    EXPECT_TRUE(composed.notices.empty());
  }
}

// Two rows and one row are both tried because the notice changes between "rows" and "row".
TEST(ComposeArtJob, VerboseSaysWhatWasReadAsANoticeNotOnAStream) {
  ComposeJob job = art_job();
  job.verbose = true;
  EXPECT_EQ(compose_art(bytes_of("A\nB\n"), job).notices,
            std::vector<std::string>{"art.txt: read as typed, 2 rows\n"});
  EXPECT_EQ(compose_art(bytes_of("A\n"), job).notices,
            std::vector<std::string>{"art.txt: read as typed, 1 row\n"});
}

// One refusal and everything a host can read from it. The defaults suit misused options, which are
// reported on Err with no position; cases about bad content override the stream, and a line and
// column of 0 mean that the failure points at no spot in the text.
struct RefusedArtCase {
  const char* what;
  std::string content;
  std::vector<std::string> form_options;
  Placement placement;
  bool unplaced_given;
  // Only the beginning is compared, so a case may stop after the position, as "art.txt:2:17: "
  // does, and leave the wording after it free.
  std::string text_starts;  // the failure's text begins so
  int status;
  Stream stream = Stream::Err;
  std::size_t line = 0;  // the failure's place in the art file, as data
  std::size_t column = 0;
};

TEST(ComposeArtJob, RefusesWhatTheArtDoesNotTakeNamingTheArtFile) {
  const RefusedArtCase cases[] = {
      {"an option of another form",
       "HELLO\n",
       {"--width"},
       {},
       false,
       "art.txt: read as typed, which --width does not apply to: it is for screen dumps\n",
       kCommandLineStatus},
      {"a placing option where the art places the files",
       "{file \"LOADER\"}\nART\n",
       {},
       Placement{.start = 2},
       false,
       "art.txt: places files with {file ...}, so the art gives the whole order: --start does "
       "not apply\n",
       kCommandLineStatus},
      {"--unplaced where the art places no file",
       "ART\n",
       {},
       {},
       true,
       "art.txt: places no files with {file ...} or --place: --unplaced does not apply\n",
       kCommandLineStatus},
      {"a typed line too long, at its line and column",
       "OK\n12345678901234567\n",
       {},
       {},
       false,
       "art.txt:2:17: ",
       kFailureStatus,
       Stream::Out,
       2,
       17},
      {"an escape not closed, in the marks",
       "A\nB\n{type SEQ\n",
       {},
       {},
       false,
       "art.txt:3:1: ",
       kFailureStatus,
       Stream::Out,
       3,
       1},
      {"a screen code no name can hold",
       "1 2 3 96 32 32 32 32 32 32 32 32 32 32 32 32\n",
       {},
       {},
       false,
       "art.txt: Art contains illegal screencode $60 in filename 1, char 4\n",
       kFailureStatus,
       Stream::Out},
  };
  for (const RefusedArtCase& c : cases) {
    SCOPED_TRACE(c.what);
    ComposeJob job = art_job();
    job.form_options = c.form_options;
    job.placement = c.placement;
    job.unplaced_given = c.unplaced_given;
    // The call is wrapped in a lambda so that failure_of runs it and can hand back the failure as
    // a value to inspect.
    const Failure failure = failure_of([&] { compose_art(bytes_of(c.content), job); });
    EXPECT_EQ(failure.text.substr(0, c.text_starts.size()), c.text_starts) << failure.text;
    EXPECT_EQ(failure.status, c.status);
    EXPECT_EQ(failure.stream, c.stream);
    EXPECT_EQ(failure.place.file, "art.txt");
    EXPECT_EQ(failure.place.line, c.line);
    EXPECT_EQ(failure.place.column, c.column);
    EXPECT_EQ(failure.text.find("Try "), std::string::npos) << "the tool's words are the tool's";
  }
}

// The entry lines of a listing, between the header line and BLOCKS FREE.
std::vector<std::string> entry_lines(const std::string& listing) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < listing.size()) {
    const std::size_t end = listing.find('\n', start);
    // On a last line without a line end, `end` is npos and the length is huge; substr cuts it to
    // what is left.
    std::string line = listing.substr(start, end - start);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
    // This must come before the step below: npos + 1 wraps to 0, which would start the scan over
    // and never end.
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::vector<std::string> entries;
  // Starting at 1 skips the header line, and an empty listing gives no entries. An entry whose
  // name contained BLOCKS FREE would also end the list here.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].find("BLOCKS FREE") != std::string::npos) break;
    entries.push_back(lines[i]);
  }
  return entries;
}

// Expected entry lines are written without trailing blanks, because entry_lines strips them.
struct ComposeDiskCase {
  const char* what;
  std::string art;
  Placement placement;
  RowDefaults defaults;
  std::vector<std::string> entries;  // the new disk's entry lines as listed
  std::vector<std::string> notices;
};

// Entries count from 1, so a start of 3 leaves two slots that must not show up in the listing: one
// line is expected, not three. In the third case, type byte $82 lists as PRG and 7 is the block
// count; that loadable type is also what brings the warning.
TEST(ComposeDiskJob, WritesTheRowsWhereThePlacementSays) {
  const ComposeDiskCase cases[] = {
      {"rows from the first entry, as DEL of 0 blocks",
       "HELLO\nWORLD\n",
       {},
       {},
       {"0    \"HELLO\"            DEL", "0    \"WORLD\"            DEL"},
       {}},
      {"--start 3 leaves the entries before it scratched",
       "ART\n",
       Placement{.start = 3},
       {},
       {"0    \"ART\"              DEL"},
       {}},
      {"another type and block count for every row",
       "ART\n",
       {},
       RowDefaults{0x82, 7},
       {"7    \"ART\"              PRG"},
       {"warning: entry 1 is an art row of type PRG before the first real program; "
        "LOAD\"*\",8 would load it\n"}},
      {"a row's settings",
       "{type SEQ}{blocks 2}ART\n",
       {},
       {},
       {"2    \"ART\"              SEQ"},
       {}},
  };
  for (const ComposeDiskCase& c : cases) {
    SCOPED_TRACE(c.what);
    ComposeJob job = art_job();
    job.placement = c.placement;
    job.defaults = c.defaults;
    // Without this the job returns an empty listing and there would be no entry lines to compare.
    job.listing = true;
    const ComposedArt art = compose_art(bytes_of(c.art), job);
    const ComposedDisk composed = compose_disk(art.art, blank_d64(), job);
    EXPECT_EQ(entry_lines(composed.listing), c.entries);
    EXPECT_EQ(composed.notices, c.notices);
    // The listing the job gives is the new disk's as list_disk lists it.
    EXPECT_EQ(composed.listing, list_disk(composed.image, ListJob{}).text);
  }
}

// The seven letters of RELEASE are listed padded to the 16 columns of a disk name, and the 2A
// after the id stays as formatted.
TEST(ComposeDiskJob, SetsHeaderAndIdAndLeavesTheInputImageAlone) {
  ComposeJob job = art_job();
  job.header = bytes_of("RELEASE");
  job.id = bytes_of("XY");
  const DiskImage input = blank_d64();
  const ComposedDisk composed = compose_disk(compose_art(bytes_of("ART\n"), job).art, input, job);
  const std::string text = list_disk(composed.image, ListJob{}).text;
  EXPECT_EQ(text.substr(0, text.find('\n')), "0 \"RELEASE         \" XY 2A");
  EXPECT_TRUE(composed.listing.empty()) << "no listing unless asked";
  EXPECT_EQ(input.bytes, blank_d64().bytes);
  // Shows that the job did write something, so the unchanged input above is not just the result of
  // a job that did nothing.
  EXPECT_NE(composed.image.bytes, input.bytes);
}

// compose_art accepts the mark, since it is given no disk to look in. Only compose_disk can tell
// that GONE is missing, so the art has to carry the mark's line and column along to that step.
TEST(ComposeDiskJob, AMarkThatNamesNoFileFailsAtItsLineAndColumn) {
  const ComposeJob job = art_job();
  const ComposedArt composed = compose_art(bytes_of("ART\n{file \"GONE\"}\n"), job);
  // Only compose_disk runs inside the lambda, so a failure in compose_art could not pass for the
  // expected one.
  const Failure failure = failure_of([&] { compose_disk(composed.art, blank_d64(), job); });
  EXPECT_EQ(failure.text.substr(0, 12), "art.txt:2:1:") << failure.text;
  EXPECT_EQ(failure.place.file, "art.txt");
  EXPECT_EQ(failure.place.line, 2u);
  EXPECT_EQ(failure.place.column, 1u);
}

// A disk whose BAM calls a file's sectors free: the growth passes over them
// and the job says so among its notices, which the tool prints and a page
// shows.
TEST(ComposeDiskJob, NamesTheSectorsTheGrowthPassedOverAsANotice) {
  DiskImage disk = blank_d64();
  // The entry is a view into the disk's own bytes, so the writes below change the image itself.
  const auto entry = directory_entry(disk, TrackSector{18, 1}, 0);
  entry[kEntryTypeOffset] = 0x82;
  entry[kEntryFirstTrackOffset] = 18;
  entry[kEntryFirstSectorOffset] = 4;
  // The padding goes in first; filling after the letter is set would wipe it out.
  std::fill(entry.begin() + kEntryNameOffset, entry.begin() + kEntryNameOffset + 16, 0xA0);
  entry[kEntryNameOffset] = 'F';
  // The first two bytes of a sector name the next track and sector, so the file runs from 18/4 to
  // 18/7. The BAM is not touched, so it still counts both as free.
  sector_at(disk, {18, 4})[0] = 18;
  sector_at(disk, {18, 4})[1] = 7;
  sector_at(disk, {18, 7})[1] = 0xFF;
  ComposeJob job = art_job();
  job.placement.after_files = true;
  std::string rows;
  // With the file's entry, nine rows make ten entries. A directory sector holds eight, so the
  // directory has to grow by one sector.
  for (int r = 0; r < 9; ++r) rows += "ROW\n";
  const ComposedDisk composed = compose_disk(compose_art(bytes_of(rows), job).art, disk, job);
  EXPECT_EQ(composed.notices, (std::vector<std::string>{
                                  "warning: the BAM marks 18/4, 18/7 free, but a chain on the disk "
                                  "reaches them; the directory passed over them\n"}));
  // Byte 1 of 18/1 is the sector the directory continues in. Going up in threes from 1 gives 4, 7
  // and 10; the file's chain holds the first two, so growth lands on 10.
  EXPECT_EQ(sector_at(composed.image, {18, 1})[1], 10);
}

// Track 18 of a D64 has 19 sectors. Without the BAM sector, 18 are left with 8 entries each, which
// makes 144, so 145 rows is the smallest art that fails. The failure names the disk because the
// art itself is valid.
TEST(ComposeDiskJob, RefusesRowsThatDoNotFitNamingTheDisk) {
  std::string art;
  for (int row = 0; row < 145; ++row) art += "ROW\n";
  const ComposeJob job = art_job();
  const ComposedArt composed = compose_art(bytes_of(art), job);
  const Failure failure = failure_of([&] { compose_disk(composed.art, blank_d64(), job); });
  EXPECT_EQ(failure.text,
            "disk.d64: Not enough room on track 18 for 145 rows: 144 fit; --extend would make room "
            "for 5040 more off track 18\n");
  EXPECT_EQ(failure.place.file, "disk.d64");
}

ListJob as_art(const ArtWriting& writing) {
  ListJob job;
  job.art = writing;
  return job;
}

ListJob played_job() {
  ListJob job;
  job.played = true;
  return job;
}

ListJob screen_job() {
  ListJob job;
  job.view = list::ListingView::MachineScreen;
  return job;
}

struct ListCase {
  const char* what;
  ListJob job;
  std::string text;
};

// The rows take 0 blocks, so the free count stays at the 664 of a blank disk. Written as art, the
// names come back without their padding, the same text that was composed.
TEST(ListDiskJob, ListsOrWritesTheNamesAsTheJobSays) {
  ComposeJob compose = art_job();
  const DiskImage image =
      compose_disk(compose_art(bytes_of("HELLO\nWORLD\n"), compose).art, blank_d64(), compose)
          .image;
  const ListCase cases[] = {
      {"the whole listing as text", ListJob{},
       "0 \"NAMEQUILT       \" NQ 2A\n"
       "0    \"HELLO\"            DEL\n"
       "0    \"WORLD\"            DEL\n"
       "664 BLOCKS FREE.\n"},
      {"the names as typed art", as_art(ArtWriting{}),
       "HELLO\n"
       "WORLD\n"},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ListedDisk listed = list_disk(image, c.job);
    EXPECT_EQ(listed.text, c.text);
    EXPECT_FALSE(listed.bad_link);
    EXPECT_TRUE(listed.notices.empty());
  }
}

// Frames are an addition: asking for them must leave the text as it was. The screen view does
// change the text, but the directory header must still appear somewhere in it.
TEST(ListDiskJob, TheScreenIsTheListingsAndFramesComeOnlyWhenAsked) {
  const DiskImage image = blank_d64();
  const ListedDisk plain = list_disk(image, ListJob{});
  EXPECT_TRUE(plain.play.frames.empty());
  const ListedDisk played = list_disk(image, played_job());
  EXPECT_FALSE(played.play.frames.empty());
  EXPECT_EQ(played.text, plain.text);
  const ListedDisk screen = list_disk(image, screen_job());
  EXPECT_NE(screen.text, plain.text) << "the machine's screen starts with its banner";
  EXPECT_NE(screen.text.find("0 \"NAMEQUILT       \" NQ 2A"), std::string::npos);
}

// The codes of a screen, row by row, as text: what the C64 shows.
std::vector<std::string> shown_codes(const Screen& screen) {
  // These are screen codes, not ASCII (A is 1), so the strings serve to compare two screens and
  // not to be read. Colour and reverse are left out, so screens that differ only in those compare
  // equal.
  std::vector<std::string> rows;
  for (const ScreenRow& row : screen.rows) {
    std::string codes;
    for (const ScreenCell& cell : row) codes += static_cast<char>(cell.screen_code);
    rows.push_back(codes);
  }
  return rows;
}

// A directory the drive cannot read plays as the C64's failed load, in
// either view: frames from SEARCHING FOR $ on, the last the screen listed.
TEST(ListDiskJob, AFailedLoadPlaysAndEndsOnTheScreenListed) {
  // Passing true adds one error byte per sector after the sector data. The next line finds the one
  // for 18/1 by skipping all 683 sectors of 256 bytes and then counting sectors up to it, so the
  // directory's data stays intact and only its error byte changes.
  DiskImage image = format_blank_disk(kD64, true, "NAMEQUILT", "NQ");
  image.bytes[kD64.sector_count() * kSectorSize + kD64.sector_index(18, 1)] = 0x05;  // 18/1
  for (ListJob job : {played_job(), screen_job()}) {
    // played_job has this set already; the screen view needs it to give frames as well. The loop
    // variable is a copy, so it can be changed.
    job.played = true;
    const ListedDisk listed = list_disk(image, job);
    ASSERT_TRUE(listed.bad_link);
    EXPECT_NE(listed.text.find("?FILE NOT FOUND  ERROR"), std::string::npos) << listed.text;
    // front() on an empty list is undefined, so the test has to stop here if there are no frames.
    ASSERT_FALSE(listed.play.frames.empty());
    const Screen first{listed.play.frames.front().rows};
    EXPECT_NE(shown_codes(first), shown_codes(listed.screen)) << "the first frame is the search";
    EXPECT_EQ(shown_codes(listed.play.shown), shown_codes(listed.screen));
  }
}

// Every format of the table: a blank disk takes rows through the writer, and
// the listing shows them with the format's own header and free count.
TEST(ComposeDiskJob, EveryFormatsBlankDiskTakesRowsAndListsThem) {
  for (const DiskFormat* format : kDiskFormats) {
    SCOPED_TRACE(format->name);
    ComposeJob job = art_job();
    job.listing = true;
    // The blank disk is listed before any row is written, which gives each format its own expected
    // header and free count without a table of numbers.
    const DiskImage blank = format_blank_disk(*format, false, "NAMEQUILT", "NQ");
    const std::string before = list_disk(blank, ListJob{}).text;
    const ComposedDisk composed =
        compose_disk(compose_art(bytes_of("HELLO\nWORLD\n"), job).art, blank, job);
    EXPECT_EQ(entry_lines(composed.listing),
              (std::vector<std::string>{"0    \"HELLO\"            DEL",
                                        "0    \"WORLD\"            DEL"}));
    // The header line and the free count stay as the blank disk had them.
    EXPECT_EQ(composed.listing.substr(0, composed.listing.find('\n')),
              before.substr(0, before.find('\n')));
    // The search starts before the final line end, so it finds the one that opens the last line:
    // in "A\nB\n" it starts at index 2, finds index 1 and returns "B\n". With no earlier line end,
    // npos + 1 is 0 and the whole text is returned.
    const auto last_line = [](const std::string& text) {
      return text.substr(text.rfind('\n', text.size() - 2) + 1);
    };
    EXPECT_EQ(last_line(composed.listing), last_line(before));
    // Makes sure the line compared above really is the free count, since two equal lines of
    // anything else would match as well.
    EXPECT_NE(last_line(before).find("BLOCKS FREE."), std::string::npos);
    // Compares pointers: the composed bytes, read again with no format given, must lead back to
    // the same table entry.
    EXPECT_EQ(disk_image_from_bytes(composed.image.bytes, kAllImages).format, format);
  }
}

}  // namespace
}  // namespace namequilt
