// PETSCII streams through the screen editor, read as art.
#include "listing/seq_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "failure_matchers.h"
#include "listing/art_forms.h"

namespace namequilt::list {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Converting to an unsigned byte keeps the value modulo 256, so "\x8E" arrives as $8E even where
// char is signed.
Bytes bytes_of(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// A row of PETSCII as namequilt's rows hold it: the text, then blanks.
Bytes row(const std::string& text) {
  Bytes bytes = bytes_of(text);
  // Pads with $20 up to 16 cells and would also cut a longer text: "AB" becomes two letters and
  // fourteen blanks, "" a whole blank row.
  bytes.resize(16, 0x20);
  return bytes;
}

// Rows are joined without separators, so two texts give 32 bytes. An empty list gives no bytes,
// which differs from one blank row.
Bytes rows(const std::vector<std::string>& texts) {
  Bytes all;
  for (const std::string& text : texts) {
    const Bytes one = row(text);
    all.insert(all.end(), one.begin(), one.end());
  }
  return all;
}

// With Refuse as the default, a test that names no mode also proves that its stream left no
// reverse cell.
ArtRows read_stream(const std::string& stream, ReverseCells reverse = ReverseCells::Refuse) {
  ArtReading reading;
  reading.format = ArtFormat::Seq;
  reading.selection.reverse = reverse;
  return read_art(bytes_of(stream), "art.seq", reading);
}

struct StreamCase {
  // Becomes part of the test's name, so it must be unique and hold just letters, digits and
  // underscores.
  const char* name;
  std::string stream;
  Bytes rows;
  bool lower_set;
};

class SeqStreams : public ::testing::TestWithParam<StreamCase> {};

TEST_P(SeqStreams, AreReadAsTheScreenEditorPrintsThem) {
  const ArtRows art = read_stream(GetParam().stream);
  EXPECT_EQ(art.format, ArtFormat::Seq);
  EXPECT_EQ(art.rows, GetParam().rows);
  EXPECT_EQ(art.lower_set, GetParam().lower_set);
}

// Literals are split after a hex escape when a hex digit follows, since \x takes as many digits as
// it finds. In cursor_moves, two lefts after ABC put X over B; down and two rights put Y at column
// 4 of the next row; up then leaves Z at column 5 of the first. In delete_and_insert, left and
// insert open a gap before D, C fills it, and the two deletes take C and B, leaving AD.
INSTANTIATE_TEST_SUITE_P(
    ControlCodesAndSets, SeqStreams,
    ::testing::Values(
        StreamCase{"lines_ended_by_returns",
                   "\x8E"
                   "AB\rCD\r",
                   rows({"AB", "CD"}), false},
        StreamCase{"the_last_line_without_a_return", "AB\rCD", rows({"AB", "CD"}), false},
        StreamCase{"first_byte_0e_is_the_lower_set",
                   "\x0E"
                   "AB\r",
                   rows({"AB"}), true},
        StreamCase{"a_later_switch_sets_the_screen",
                   "\x0E"
                   "AB\r\x8E"
                   "C\r",
                   rows({"AB", "C"}), false},
        StreamCase{"cursor_moves", "ABC\x9D\x9DX\x11\x1D\x1DY\x91Z", rows({"AXC  Z", "    Y"}),
                   false},
        StreamCase{"clear_starts_over", "OLD\rLINES\r\x93NEW", rows({"NEW"}), false},
        StreamCase{"home_prints_over_the_first_row", "AAAA\rB\x13X", rows({"XAAA", "B"}), false},
        StreamCase{"delete_and_insert",
                   "ABD\x9D\x94"
                   "C\x14\x14",
                   rows({"AD"}), false},
        StreamCase{"blank_lines_and_printed_blanks_count", "A\r\r  \r", rows({"A", "", ""}), false},
        StreamCase{"quotes_print_as_themselves", "\"A\"", rows({"\"A\""}), false},
        StreamCase{"empty_stream", "", Bytes{}, false}),
    [](const ::testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

TEST(SeqStreamColours, GiveTheColourNoticeAsWorkspacesDo) {
  // Colour codes alone: one colour is no loss.
  EXPECT_TRUE(read_stream("\x05"
                          "AB\rCD")
                  .notices.empty());
  // White applies to AB and red to CD, so two colours remain among the cells. The letters must
  // come through unchanged, with exactly one notice.
  const ArtRows art = read_stream(
      "\x05"
      "AB\r\x1C"
      "CD");
  EXPECT_EQ(art.rows, rows({"AB", "CD"}));
  EXPECT_EQ(art.notices,
            std::vector<std::string>{"art.seq: the selected cells use more than one colour; a "
                                     "name shows none, so the colours are dropped\n"});
}

// $12 turns reverse on and $92 turns it off, so C alone is reversed. Its screen code $03 gains the
// high bit and becomes $83; Control turns that back into the code $03.
TEST(SeqStreamReverse, CellsAreTheirControlCodesRefusedWithTheirPositionOrTakenPlain) {
  // Reverse C inside the name's quotes is what $03 shows there.
  EXPECT_EQ(read_stream("AB\x12"
                        "C\x92"
                        "D",
                        ReverseCells::Control)
                .rows,
            rows({"AB\x03"
                  "D"}));
  // A and B take columns 0 and 1, which puts the refused cell at x 2. Positions count from 0,
  // frames from 1.
  EXPECT_STOPS_WITH(read_stream("AB\x12"
                                "C\x92"
                                "D"),
                    Stream::Out,
                    "art.seq: frame 1, x 2, y 0: reverse cell (screen code $83) cannot stand in a "
                    "name with --reverse=refuse; --reverse=plain takes it as its plain "
                    "character\n");
  // Plain drops the reverse bit, so $83 is read as $03, the letter C, and the row has no gap.
  EXPECT_EQ(read_stream("AB\x12"
                        "C\x92"
                        "D",
                        ReverseCells::Plain)
                .rows,
            rows({"ABCD"}));
  // In quote mode a control code prints as its reverse glyph.
  EXPECT_STOPS_WITH(read_stream("\"\x05"), Stream::Out,
                    "art.seq: frame 1, x 1, y 0: reverse cell (screen code $85) cannot stand in a "
                    "name with --reverse=refuse; --reverse=plain takes it as its plain "
                    "character\n");
  // After the quote that the stream prints, a control code would act.
  EXPECT_STOPS_WITH(read_stream("\"\x05", ReverseCells::Control), Stream::Out,
                    "art.seq: frame 1, x 1, y 0: reverse cell (screen code $85) stands after the "
                    "name's closing quote, where a control code acts instead of showing; "
                    "--reverse=plain takes it as its plain character\n");
}

TEST(SeqStreamWidth, IsTheWidestPrintedLineAndWiderThanANameNeedsAnArea) {
  const std::string forty(40, 'A');
  // Forty characters wrap onto the next row; the return then leaves a blank row.
  EXPECT_STOPS_WITH(read_stream(forty + "\rB"), Stream::Out,
                    "art.seq: frame 1 is 40 cells wide, a name only 16: pick the cells with "
                    "--area X,Y,W,H\n");
  ArtReading reading;
  reading.format = ArtFormat::Seq;
  // Starts inside the frame but ends at column 38 + 4 = 42, past the 40 there are. Its three rows
  // do fit, so the width alone causes the refusal.
  reading.selection.area = EditorArea{38, 0, 4, 3};
  EXPECT_STOPS_WITH(read_art(bytes_of(forty + "\rB"), "art.seq", reading), Stream::Out,
                    "art.seq: area 38,0,4,3 does not fit in frame 1, which is 40x3\n");
  // Takes the first column of rows 1 and 2: the blank row left by the return, then B. Even a
  // one-cell area comes back as full rows of 16.
  reading.selection.area = EditorArea{0, 1, 1, 2};
  EXPECT_EQ(read_art(bytes_of(forty + "\rB"), "art.seq", reading).rows, rows({"", "B"}));
  const EditorFile file = read_seq(bytes_of(forty + "\rB"), "art.seq", CharacterSet::UpperGraphics);
  // An assertion that ends the test, because the next lines index the first screen.
  ASSERT_EQ(file.screens.size(), 1u);
  EXPECT_EQ(file.screens[0].width, 40);
  EXPECT_EQ(file.screens[0].height, 3);
}

}  // namespace
}  // namespace namequilt::list
