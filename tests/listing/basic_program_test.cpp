/*
 * Checks the directory as the drive sends it, a BASIC program, and the lines the machine makes of
 * it. entry_line_text and header_line_text are tested for their exact bytes, free_blocks for its
 * sum, and directory_program for joining these with line numbers and zeros. relink_program then
 * splits such bytes into lines again, going by the zeros and not by the links, which is why a zero
 * inside a name garbles the listing.
 */
#include "listing/basic_program.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "disk_builder.h"

namespace namequilt::list {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::format_blank_image;
using testing::kDel;
using testing::kLockedPrg;
using testing::kPrg;
using testing::kRel;
using testing::kScratched;
using testing::kSeq;
using testing::kUnclosedPrg;
using testing::kUsr;
using testing::mark_used;
using testing::place_file;
using testing::set_link;

Bytes bytes_of(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// A 32-byte entry with the given type, raw 16 name bytes and block count.
std::array<std::uint8_t, 32> entry_of(std::uint8_t type, const std::string& name, unsigned blocks) {
  // Byte 2 is the type, bytes 5 to 20 the name and bytes 30 and 31 the block count, low byte
  // first: 300 is $2C $01. The rest stays zero. Names are cut at 16 bytes, and an $A0 within a
  // name passes through, which the tests on padding rely on.
  std::array<std::uint8_t, 32> entry{};
  entry[2] = type;
  for (std::size_t i = 0; i < 16; ++i) {
    entry[5 + i] = i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0xA0;
  }
  entry[30] = static_cast<std::uint8_t>(blocks & 0xFF);
  entry[31] = static_cast<std::uint8_t>(blocks >> 8);
  return entry;
}

std::string text_of(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

TEST(EntryLine, BlanksAfterTheBlockCountLineTheNamesUp) {
  // From 256 on only the high byte is tested: one blank, so that even 1000
  // and more keep a blank between number and quote.
  const struct {
    unsigned blocks;
    std::size_t blanks;
  } cases[] = {{0, 3},   {1, 3},   {9, 3},   {10, 2},   {99, 2},   {100, 1},
               {255, 1}, {256, 1}, {999, 1}, {1000, 1}, {9999, 1}, {65535, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.blocks);
    const Bytes text = entry_line_text(entry_of(kPrg, "FILE", c.blocks));
    // The blanks taken from the front are added at the end, so the text is 27 bytes for any count:
    // 4 blanks in all, 6 for the quoted name, 12 of fill and 5 for the type.
    EXPECT_EQ(text_of(text), std::string(c.blanks, ' ') + "\"FILE\"" + std::string(12, ' ') +
                                 " PRG " + std::string(4 - c.blanks, ' '));
    EXPECT_EQ(text.size(), 27u);
  }
}

// Each case has 1 block and type PRG, so three blanks stand in front and the name is the one thing
// that varies. Some literals are split because a B or C right after \xA0 would be read as part of
// the hex number.
TEST(EntryLine, NameEndsAtItsFirstPaddingByteAndTheRestFollowsTheQuote) {
  const struct {
    std::string name;
    std::string expected;
  } cases[] = {
      {"", "   \"\"                 PRG  "},
      {"AB", "   \"AB\"               PRG  "},
      {"ABCDEFGHIJKLMNOP", "   \"ABCDEFGHIJKLMNOP\" PRG  "},
      {"ABCDEFGHIJKLMNO", "   \"ABCDEFGHIJKLMNO\"  PRG  "},
      // The bytes after the first $A0 follow the closing quote; later $A0s
      // are sent as blanks.
      {"SECOND\xA0,8,1", "   \"SECOND\",8,1       PRG  "},
      {"A\xA0"
       "B\xA0"
       "C",
       "   \"A\"B C             PRG  "},
      {"\xA0XYZ", "   \"\"XYZ              PRG  "},
      // A quote in the name is the closing quote; none is added.
      {"AB\"CD", "   \"AB\"CD             PRG  "},
      {"\"", "   \"\"                 PRG  "},
      // After the closing quote every byte loses bit 7.
      {"AB\xA0\x92\x9E\xC1\xFF",
       "   \"AB\"\x12\x1E"
       "A\x7F           PRG  "},
      // Inside the quotes the bytes stay as they are.
      {"\x92\xC1\x14", "   \"\x92\xC1\x14\"              PRG  "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text_of(entry_line_text(entry_of(kPrg, c.name, 1))), c.expected);
  }
}

// Bit 7 clear gives the star, bit 6 the angle, and the low four bits choose the letters. So $41 is
// an unclosed, locked SEQ, and $92 is a plain PRG since bit 4 plays no part.
TEST(EntryLine, TypeWithStarForUnclosedAndAngleForLocked) {
  const struct {
    std::uint8_t type;
    std::string tail;
  } cases[] = {
      {kDel, " DEL "},
      {kSeq, " SEQ "},
      {kPrg, " PRG "},
      {kUsr, " USR "},
      {kRel, " REL "},
      {kLockedPrg, " PRG<"},
      {kUnclosedPrg, "*PRG "},
      {0x41, "*SEQ<"},
      {0xC4, " REL<"},
      {0x92, " PRG "},
      {0xF3, " USR<"},
      // Types 5 to 15 read the bytes behind the three letter tables, with
      // bit 7 cleared after the quote.
      {0x85, std::string(" EL\x08 ")},
      {0x86, std::string(" EQ\0 ", 5)},
      {0x88, " SR? "},
      {0x8A, std::string(" L\x08? ")},
      {0x8B, std::string(" Q\0\x7F ", 5)},
      {0x8F, std::string(" \x08?\x15 ")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.type});
    const std::string text = text_of(entry_line_text(entry_of(c.type, "ABCDEFGHIJKLMNOP", 5)));
    // Three blanks for a count of 5, two quotes and a full 16-byte name take up 21 bytes, so the
    // type with its two marks is the five bytes from there.
    EXPECT_EQ(text.substr(21, 5), c.tail);
  }
}

TEST(HeaderLine, ReverseOnNameInQuotesAndTheIdWithItsPaddingAsBlanks) {
  // Unlike in an entry, the padding of the disk name stays inside the quotes as blanks, so the
  // closing quote keeps its place.
  DiskImage image = format_blank_image(35, false, "NAMEQUILT", "NQ");
  EXPECT_EQ(text_of(header_line_text(image)), "\x12\"NAMEQUILT       \" NQ 2A");
  // An $A0 becomes a blank everywhere but at the second DOS-type byte.
  for (std::size_t offset = 0xA2; offset <= 0xA6; ++offset)
    image.bytes[kTrack18Offset + offset] = 0xA0;
  // Offsets $A2 to $A6 hold the ID, a separator and the two DOS-type bytes. Four of them give
  // blanks after the one that follows the quote, and the last gives the 1.
  EXPECT_EQ(text_of(header_line_text(image)), "\x12\"NAMEQUILT       \"     1");
  // Other bytes are sent as they are.
  image.bytes[kTrack18Offset + 0x90] = 0x92;
  image.bytes[kTrack18Offset + 0xA2] = 0xCC;
  EXPECT_EQ(text_of(header_line_text(image)),
            "\x12\"\x92"
            "AMEQUILT       \" \xCC   1");
}

TEST(FreeBlocks, SumsTheBamCountsOfAllTracksButTrack18) {
  DiskImage image = format_blank_image();
  // A blank 35-track disk has 683 sectors, and the 19 of track 18 are not counted, which leaves
  // 664.
  EXPECT_EQ(free_blocks(image), 664u);

  // The count of a track is the first byte of its four-byte BAM entry, at 4 times the track
  // number.
  const std::size_t bam = kTrack18Offset;
  image.bytes[bam + 4 * 18] = 200;  // never counted
  EXPECT_EQ(free_blocks(image), 664u);
  image.bytes[bam + 4 * 1] = 0;     // 21 fewer
  // Track 35 starts with 17 free sectors, so 255 adds 238. The count is taken as stored, even
  // though no track has that many sectors.
  image.bytes[bam + 4 * 35] = 255;  // 238 more
  EXPECT_EQ(free_blocks(image), 664u - 21u + 238u);
}

TEST(DirectoryProgram, IsTheBasicProgramTheDriveSends) {
  DiskImage image = format_blank_image(35, false, "ABCDEFGHIJKLMNOP", "ID");
  place_file(image, 1, 0, {.type = kPrg, .name = "GAME", .blocks = 42});

  // The first two bytes are the load address $0401, the next two a link of $01 $01 that merely has
  // to be nonzero, and the last two the line number 0 of the header.
  Bytes expected = {0x01, 0x04, 0x01, 0x01, 0x00, 0x00};
  const Bytes header = bytes_of("\x12\"ABCDEFGHIJKLMNOP\" ID 2A");
  expected.insert(expected.end(), header.begin(), header.end());
  expected.push_back(0x00);
  // The block count is the line number: 42 fits in the low byte, while the free count 664 below
  // needs both, $98 and $02.
  expected.insert(expected.end(), {0x01, 0x01, 42, 0x00});
  const Bytes entry = bytes_of("  \"GAME\"             PRG   ");
  expected.insert(expected.end(), entry.begin(), entry.end());
  expected.push_back(0x00);
  expected.insert(expected.end(), {0x01, 0x01, 664 & 0xFF, 664 >> 8});
  const Bytes blocks_free = bytes_of("BLOCKS FREE.             ");
  expected.insert(expected.end(), blocks_free.begin(), blocks_free.end());
  // The first zero ends the line, and the other two are the link that ends the program.
  expected.insert(expected.end(), {0x00, 0x00, 0x00});

  EXPECT_EQ(directory_program(image).bytes, expected);
  EXPECT_FALSE(directory_program(image).bad_link);
}

// The line numbers of a directory program, in order, without the header.
std::vector<unsigned> entry_numbers(const DiskImage& image) {
  std::vector<unsigned> numbers;
  const auto lines = relink_program(directory_program(image).bytes);
  // Starts after the header and leaves out the last line, the free count. That holds for a
  // complete chain; after a bad link the last line would be an entry. Adding 1 to i instead of
  // subtracting from size() keeps an empty list from wrapping around.
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) numbers.push_back(lines[i].number);
  return numbers;
}

TEST(DirectoryProgram, ListsEveryUsedEntryAlongTheChainAndSkipsScratchedOnes) {
  // Each entry has its own block count, so the numbers alone show which were listed and in what
  // order. Slot 7 is the last of a sector, and a DEL entry with its closed bit set counts as used,
  // unlike a scratched one.
  DiskImage image = format_blank_image();
  place_file(image, 1, 0, {.type = kPrg, .blocks = 1});
  place_file(image, 1, 1, {.type = kScratched, .blocks = 2});
  place_file(image, 1, 7, {.type = kUnclosedPrg, .blocks = 3});
  set_link(image, 1, 18, 4);
  mark_used(image, 4);
  place_file(image, 4, 0, {.type = kDel, .blocks = 4});
  place_file(image, 4, 3, {.type = kSeq, .blocks = 5});

  EXPECT_EQ(entry_numbers(image), (std::vector<unsigned>{1, 3, 4, 5}));
}

TEST(DirectoryProgram, ABadLinkEndsItAfterTheSectorThatHoldsItWithoutTheFreeCount) {
  DiskImage image = format_blank_image();
  place_file(image, 1, 0, {.type = kPrg, .blocks = 1});
  set_link(image, 1, 18, 4);
  place_file(image, 4, 0, {.type = kSeq, .blocks = 2});
  // The link leads back to sector 1, which was already read; followed, it would loop. The result
  // names the sector holding the link first, then the track and sector it points to.
  set_link(image, 4, 18, 1);
  const DirectoryProgram program = directory_program(image);
  EXPECT_EQ(program.bad_link, (BadChainLink{{18, 4}, 18, 1}));
  const auto lines = relink_program(program.bytes);
  // Header and two entries: the free count would have been a fourth line.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].number, 1);
  EXPECT_EQ(lines[2].number, 2);
}

TEST(Relink, GivesBackTheLinesTheDriveSent) {
  DiskImage image = format_blank_image(35, false, "DISK", "01");
  place_file(image, 1, 0, {.type = kPrg, .name = "ONE", .blocks = 7});
  place_file(image, 1, 1, {.type = kSeq, .name = "TWO", .blocks = 300});

  const auto lines = relink_program(directory_program(image).bytes);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], (BasicLine{0, header_line_text(image)}));
  EXPECT_EQ(lines[1], (BasicLine{7, bytes_of("   \"ONE\"              PRG  ")}));
  // Three digits leave one blank in front, so the line for 300 ends in more blanks than the one
  // for 7.
  EXPECT_EQ(lines[2], (BasicLine{300, bytes_of(" \"TWO\"              SEQ    ")}));
  EXPECT_EQ(lines[3], (BasicLine{664, bytes_of("BLOCKS FREE.             ")}));
}

// Each program starts with two bytes of load address, which give no line. In the first case X and
// Y after the zero are taken as a link and 7, 0 as the line number. In the second X is followed by
// 0, and a link with high byte zero ends the program whatever its low byte is.
TEST(Relink, ReadsTheBytesAfterAZeroAsTheNextLinkAndLineNumber) {
  const struct {
    const char* what;
    Bytes program;
    std::vector<BasicLine> lines;
  } cases[] = {
      {"zero splits a line",
       {0x01, 0x04, 0x01, 0x01, 10,   0,  'A', 'B', 0, 'X', 'Y', 7,
        0,    'C',  0,    0x01, 0x01, 20, 0,   'E', 0, 0,   0},
       {{10, bytes_of("AB")}, {7, bytes_of("C")}, {20, bytes_of("E")}}},
      {"link high byte zero ends the program",
       {0x01, 0x04, 0x01, 0x01, 10,   0, 'A', 0,   'X', 0, 5,
        0,    'Z',  0,    0x01, 0x01, 6, 0,   'W', 0,   0, 0},
       {{10, bytes_of("A")}}},
      // LIST stops at a zero as the first text byte, but the relinking scan
      // starts after it and runs on to the next zero.
      {"zero as first text byte",
       {0x01, 0x04, 0x01, 0x01, 10, 0, 0, 'Q', 0, 0x01, 0x01, 11, 0, 'R', 0, 0, 0},
       {{10, {}}, {11, bytes_of("R")}}},
      {"line numbers are unsigned 16 bits",
       {0x01, 0x04, 0x01, 0x01, 0xFF, 0xFF, 'A', 0, 0, 0},
       {{65535, bytes_of("A")}}},
      // Memory past the loaded bytes reads as zeros.
      {"program cut short", {0x01, 0x04, 0x01, 0x01, 5, 0, 'A'}, {{5, bytes_of("A")}}},
      {"end link only", {0x01, 0x04, 0, 0}, {}},
      {"nothing loaded", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(relink_program(c.program), c.lines);
  }
}

TEST(Relink, ZeroInANameGarblesTheListingAsOnTheMachine) {
  DiskImage image = format_blank_image();
  // The view is given its length of 5, as the literal alone would end at the zero. The disk has
  // one file, yet its line falls in two, so there are four lines instead of three.
  place_file(image, 1, 0, {.type = kPrg, .name = std::string_view("AB\0CD", 5), .blocks = 1});

  const auto lines = relink_program(directory_program(image).bytes);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], (BasicLine{1, bytes_of("   \"AB")}));
  // "CD" became the link; the closing quote and the blank after it the line
  // number $2022.
  EXPECT_EQ(lines[2], (BasicLine{0x2022, bytes_of(std::string(11, ' ') + "PRG  ")}));
  EXPECT_EQ(lines[3].number, 664);
}

}  // namespace
}  // namespace namequilt::list
