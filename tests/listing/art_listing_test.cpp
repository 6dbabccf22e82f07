/*
 * Tests how namequilt-list writes the names of a disk directory as art. One test scans command
 * lines and checks which form the job ends up with, or the usage error. The others build a blank
 * disk image, place entries and sector links in it, and pass it to art_listing with a form and
 * character set. They compare the text, the notices about what was left out, and bad_link, which
 * is set when the chain of directory sectors breaks.
 */
#include "listing/art_listing.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "disk_builder.h"
#include "failure_matchers.h"
#include "tools/list/list_command.h"

namespace namequilt::list {
namespace {

using testing::FileEntry;
using testing::format_blank_image;
using testing::place_file;
using testing::set_link;

// Takes the arguments alone, without the program name in front.
ListSettings scanned(std::vector<std::string_view> args) {
  return scan_list_command_line(args);
}

// The form the names are written in, if the job writes them as art.
std::optional<ArtFormat> art_of(const ListSettings& settings) {
  // An empty result means no --art was given, which is different from a bare --art, where the form
  // is typed.
  if (!settings.job.art) return std::nullopt;
  return settings.job.art->format;
}

TEST(ArtListingCommandLine, ArtTakesTypedOrNumbersAfterAnEqualsSign) {
  EXPECT_FALSE(art_of(scanned({"disk.d64"})).has_value());
  EXPECT_EQ(art_of(scanned({"--art", "disk.d64"})), ArtFormat::Typed);
  EXPECT_EQ(art_of(scanned({"disk.d64", "--art=typed"})), ArtFormat::Typed);
  EXPECT_EQ(art_of(scanned({"--art=numbers", "disk.d64"})), ArtFormat::Numbers);
  EXPECT_EQ(scanned({"--art", "disk.d64"}).disk_path, "disk.d64");
  const std::string try_help = "\nTry 'namequilt-list --help' for more information.\n";
  EXPECT_EQ(art_of(scanned({"--art=seq", "disk.d64"})), ArtFormat::Seq);
  EXPECT_STOPS_WITH(
      scanned({"--art=png", "disk.d64"}), Stream::Err,
      "--art: png not in {typed,numbers,petmate,c-array,screen,screen-prg,seq,asm}" + try_help);
  // A form set off by a space is not taken as the option's value. It counts as a disk path, and
  // with disk.d64 behind it there is one path too many.
  EXPECT_STOPS_WITH(
      scanned({"--art", "numbers", "disk.d64"}), Stream::Err,
      "expected: namequilt-list [options] --art[=form] [--asm=syntax] [--petscii] disk" + try_help);
  EXPECT_NE(list_usage_text().find("--art[=FORM]"), std::string::npos);
}

// Entries 1 to 3 of sector 1: a file, a scratched entry, an art row; then a
// second directory sector with one more row.
DiskImage disk_with_art() {
  // Entry numbers passed to place_file count from 0. The scratched entry has type 0 and must leave
  // no line in a listing.
  DiskImage image = format_blank_image();
  place_file(image, 1, 0, FileEntry{.name = "LOADER"});
  place_file(image, 1, 1, FileEntry{.type = 0x00, .name = "GONE"});
  // First track 0 means no file data, so the entry is listed as a row and not as a file. The name
  // holds $A0 in its middle, a return, a quote, and two codes that share one glyph, $C1 and $61.
  place_file(image, 1, 2,
             FileEntry{.type = 0x80, .first_track = 0, .name = "A\xa0\x0d\"\xc1\x61", .blocks = 0});
  // Chains sector 1 to track 18, sector 4. Track 0 in the next link marks the end of the chain.
  set_link(image, 1, 18, 4);
  set_link(image, 4, 0, 0xFF);
  place_file(image, 4, 0, FileEntry{.type = 0x80, .first_track = 0, .name = "LAST ", .blocks = 0});
  return image;
}

TEST(ArtListing, TypedGivesEachListedNameAsItsLine) {
  const ArtListing upper =
      art_listing(disk_with_art(), ArtWriting{ArtFormat::Typed, CharacterSet::UpperGraphics});
  // $C1 is written as its glyph, so $61 needs the {$61} escape to stay distinct. The last blank of
  // "LAST " is escaped as well, which tells it from the padding that is not written.
  EXPECT_EQ(upper.text, "{file LOADER}\nA{$a0}{$0d}\"\u2660{$61}\nLAST{$20}\n");
  EXPECT_TRUE(upper.notices.empty());
  EXPECT_FALSE(upper.bad_link.has_value());
  const ArtListing lower =
      art_listing(disk_with_art(), ArtWriting{ArtFormat::Typed, CharacterSet::LowerUpper});
  EXPECT_EQ(lower.text, "{file loader}\na{$a0}{$0d}\"A{$61}\nlast{$20}\n");
}

TEST(ArtListing, NumbersGiveSixteenPetsciiCodesAndSayWhatTheyCannotCarry) {
  const ArtListing numbers =
      art_listing(disk_with_art(), ArtWriting{ArtFormat::Numbers, CharacterSet::UpperGraphics});
  EXPECT_EQ(numbers.text,
            "$41 $a0 $0d $22 $c1 $61 $20 $20 $20 $20 $20 $20 $20 $20 $20 $20\n"
            "$4c $41 $53 $54 $20 $20 $20 $20 $20 $20 $20 $20 $20 $20 $20 $20\n");
  EXPECT_EQ(numbers.notices,
            (std::vector<std::string>{
                "the names' $A0 padding is written as blanks ($20): namequilt's rows have no "
                "padding; --art keeps it\n",
                "the name on line 1 holds $a0, which the numbers form cannot carry; --art writes "
                "it as {$a0}\n",
                "the name on line 1 holds $0d, which the numbers form cannot carry; --art writes "
                "it as {$0d}\n",
                "1 file is left out: only the typed form places files ({file NAME}); --art keeps "
                "them\n"}));
}

TEST(ArtListing, FilesByNumberWhereTheirNameIsNotUniqueAndRowsWithTheirSettings) {
  DiskImage image = format_blank_image();
  // Two files named DEMO cannot be told apart by name, so they appear as #1 and #3, their places
  // among the files. NOTE is unique and keeps its name, but still counts as the second.
  place_file(image, 1, 0, FileEntry{.name = "DEMO"});
  place_file(image, 1, 1, FileEntry{.first_track = 19, .name = "NOTE"});
  place_file(image, 1, 2, FileEntry{.first_track = 20, .name = "DEMO"});
  // Type $C2 is $80 (closed), $40 (locked) and 2 (PRG). In the next entry $01 lacks the $80 bit,
  // hence {open}, and its name "#1" is plain text, not a reference to a file.
  place_file(image, 1, 3, FileEntry{.type = 0xC2, .first_track = 18, .name = "ROW", .blocks = 9});
  place_file(image, 1, 4, FileEntry{.type = 0x01, .first_track = 0, .name = "#1", .blocks = 0});
  const ArtListing typed =
      art_listing(image, ArtWriting{ArtFormat::Typed, CharacterSet::UpperGraphics});
  EXPECT_EQ(typed.text,
            "{file #1}\n{file NOTE}\n{file #3}\n{type PRG}{blocks 9}{locked}{start 18/0}ROW\n"
            "{type SEQ}{open}#1\n");
  const ArtListing numbers =
      art_listing(image, ArtWriting{ArtFormat::Numbers, CharacterSet::UpperGraphics});
  EXPECT_EQ(numbers.notices.back(),
            "the rows' own type, blocks and first sector are left out: only the typed form "
            "carries them; --art keeps them\n");
}

TEST(ArtListing, ABadLinkEndsTheNamesAfterItsSector) {
  DiskImage image = disk_with_art();
  // Track 18 has sectors 0 to 18, so sector 40 does not exist. The link sits in the second
  // directory sector, whose own row must still be listed: the text equals that of the intact disk,
  // and bad_link alone reports the break.
  set_link(image, 4, 18, 40);
  const ArtListing listing =
      art_listing(image, ArtWriting{ArtFormat::Typed, CharacterSet::UpperGraphics});
  EXPECT_EQ(listing.text, "{file LOADER}\nA{$a0}{$0d}\"\u2660{$61}\nLAST{$20}\n");
  ASSERT_TRUE(listing.bad_link.has_value());
}

}  // namespace
}  // namespace namequilt::list
