/*
 * Checks the translation between typed UTF-8 text and PETSCII bytes in both directions and for
 * both character sets. read_typed_line turns one line into codes, and read_typed_art does so for a
 * whole text, padding each line to a 16-byte row. typed_name goes the other way, and its output is
 * fed back to the reader, so the two have to agree on which bytes are written as characters and
 * which as escapes. typed_line_pieces is held against read_typed_line for the same codes. Refusals
 * are compared as whole messages, column included.
 */
#include "art/typed_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "art/code_rules.h"
#include "c64/charset.h"
#include "case_names.h"
#include "failure_matchers.h"

namespace namequilt {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// `codes` padded to a whole row, as the drive pads a name.
Bytes row(Bytes codes) {
  // Fills short names up to 16 bytes; a longer one would be cut.
  codes.resize(16, 0xA0);
  return codes;
}

// Keeps only the row bytes of the result; marks are dropped.
Bytes read(const std::string& text, CharacterSet set = CharacterSet::UpperGraphics) {
  return read_typed_art(bytes_of(text), "art.txt", set).rows;
}

// One line that must be accepted, with the codes expected before any padding.
struct LineCase {
  const char* what;
  CharacterSet set;
  std::string line;
  Bytes petscii;
};

class TypedLine : public ::testing::TestWithParam<LineCase> {};

// 16 is the most characters the line may give, and "x:" is the place put in front of a refusal.
TEST_P(TypedLine, GivesItsPetsciiCodes) {
  const LineCase& typed = GetParam();
  EXPECT_EQ(read_typed_line(typed.line, typed.set, 16, "x:"), typed.petscii) << typed.what;
}

constexpr auto kUpper = CharacterSet::UpperGraphics;
constexpr auto kLower = CharacterSet::LowerUpper;

// Escape names are taken in any mix of capitals and small letters, and a number escape may have
// one digit, as {$0} shows. In the lower set a typed capital is the shifted code: Z is $5A with
// $80 added, $DA.
INSTANTIATE_TEST_SUITE_P(
    Characters, TypedLine,
    ::testing::Values(
        LineCase{
            "letters and digits", kUpper, "INTRO 2", {0x49, 0x4E, 0x54, 0x52, 0x4F, 0x20, 0x32}},
        LineCase{"at sign, pound and arrows", kUpper, "@£↑←", {0x40, 0x5C, 0x5E, 0x5F}},
        LineCase{"graphics of the upper set", kUpper, "─♠●π", {0xC0, 0xC1, 0xD1, 0xFF}},
        LineCase{"block elements", kUpper, "▌▄▒", {0xA1, 0xA2, 0xA6}},
        LineCase{"legacy-computing symbols", kUpper, "\U0001FB72\U0001FB8C", {0xC2, 0xDC}},
        LineCase{"lower set: small and capital letters", kLower, "aZ", {0x41, 0xDA}},
        // The upper set shows the unshifted letters as capitals: typed small
        // letters are those capitals, the same codes as typed capitals.
        LineCase{"upper set: small letters as the capitals it shows",
                 kUpper,
                 "Intro az",
                 {0x49, 0x4E, 0x54, 0x52, 0x4F, 0x20, 0x41, 0x5A}},
        LineCase{"lower set: check mark", kLower, "✓", {0xBA}},
        LineCase{"control codes by name",
                 kUpper,
                 "{rvs on}{RED}{Rvs Off}{clr}{home}{del}",
                 {0x12, 0x1C, 0x92, 0x93, 0x13, 0x14}},
        LineCase{"every colour name",
                 kUpper,
                 "{blk}{wht}{cyn}{pur}{grn}{blu}{yel}{orng}{brn}{lred}{gry1}{gry2}{lgrn}{lblu}"
                 "{gry3}{inst}",
                 {0x90, 0x05, 0x9F, 0x9C, 0x1E, 0x1F, 0x9E, 0x81, 0x95, 0x96, 0x97, 0x98, 0x99,
                  0x9A, 0x9B, 0x94}},
        LineCase{"cursor moves", kUpper, "{down}{up}{left}{rght}", {0x11, 0x91, 0x9D, 0x1D}},
        LineCase{"bytes by number, the ones a character cannot give included",
                 kUpper,
                 "{$a0}{$0D}{$8d}{$0}{$ff}",
                 {0xA0, 0x0D, 0x8D, 0x00, 0xFF}},
        LineCase{"sixteen characters fit", kUpper, "ABCDEFGHIJKLMNOP",
                 bytes_of("ABCDEFGHIJKLMNOP")},
        LineCase{"an empty line is an empty name", kUpper, "", {}}),
    namequilt::testing::NamedByWhat{});

// One refused line. The message starts at the column; the test adds the place before it and the
// line feed after it.
struct BadLineCase {
  const char* what;
  CharacterSet set;
  std::string line;
  std::string message;
};

class BadTypedLine : public ::testing::TestWithParam<BadLineCase> {};

TEST_P(BadTypedLine, StopsAtItsColumn) {
  const BadLineCase& bad = GetParam();
  SCOPED_TRACE(bad.what);
  EXPECT_STOPS_WITH(read_typed_line(bad.line, bad.set, 16, "art.txt:7:"), Stream::Out,
                    "art.txt:7:" + bad.message + "\n");
}

// Columns count typed characters, while the limit counts resulting codes. {red} fills columns 1 to
// 5 but gives one code, so B to P are codes 2 to 16 and Q, the seventeenth, stands in column 21.
// In "π♠~" the tilde is in column 3 although five bytes precede it. The bytes $C1 $81 would decode
// to $41, an A, but UTF-8 allows only the one-byte form, so the first byte is refused.
INSTANTIATE_TEST_SUITE_P(
    Errors, BadTypedLine,
    ::testing::Values(
        BadLineCase{"a backquote", kUpper, "HEL`O", "4: unknown character '`'"},
        BadLineCase{"a character of neither set", kUpper, "AB€",
                    "3: unknown character '€' (U+20AC)"},
        BadLineCase{"a tab", kUpper, "A\tB", "2: unknown character U+0009"},
        BadLineCase{"the upper set's spade in the lower set", kLower, "♠",
                    "1: unknown character '♠' (U+2660)"},
        BadLineCase{"columns count characters, not bytes", kUpper, "π♠~",
                    "3: unknown character '~'"},
        BadLineCase{"unknown escape", kUpper, "A{rvson}", "2: unknown escape {rvson}"},
        BadLineCase{"number escape with three digits", kUpper, "{$100}",
                    "1: unknown escape {$100}"},
        BadLineCase{"unclosed escape", kUpper, "AB{red", "3: escape '{' is not closed by '}'"},
        BadLineCase{"a closing brace alone", kUpper, "A}", "2: unknown character '}'"},
        BadLineCase{"seventeen characters", kUpper, "ABCDEFGHIJKLMNOPQ",
                    "17: more than 16 characters"},
        BadLineCase{"an escape counts as one character, its text as columns", kUpper,
                    "{red}BCDEFGHIJKLMNOPQ", "21: more than 16 characters"},
        BadLineCase{"the shifted blank is the name padding", kUpper, "A\u00A0",
                    "2: character U+00A0 is screen code $60, which has no code a name may hold "
                    "(an escape such as {$a0} writes a byte as it is)"},
        BadLineCase{"invalid UTF-8", kUpper, "A\xC3", "2: byte $c3 is not valid UTF-8"},
        BadLineCase{"an overlong encoding", kUpper, "\xC1\x81", "1: byte $c1 is not valid UTF-8"}),
    namequilt::testing::NamedByWhat{});

// The second row must start at byte 16, whatever the length of the first name.
TEST(TypedArt, EachLineIsOneRowPaddedAsTheDrivePadsNames) {
  EXPECT_EQ(read("INTRO\nGAME\n"), [] {
    Bytes art = row(bytes_of("INTRO"));
    const Bytes game = row(bytes_of("GAME"));
    art.insert(art.end(), game.begin(), game.end());
    return art;
  }());
}

TEST(TypedArt, LineEndsByteOrderMarkAndBlankLines) {
  const Bytes two_rows = [] {
    Bytes art = row(bytes_of("A"));
    const Bytes b = row(bytes_of("B"));
    art.insert(art.end(), b.begin(), b.end());
    return art;
  }();
  EXPECT_EQ(read("A\nB"), two_rows) << "final line end optional";
  EXPECT_EQ(read("A\r\nB\r\n"), two_rows) << "CRLF";
  EXPECT_EQ(read("\xEF\xBB\xBF"
                 "A\nB\n"),
            two_rows)
      << "byte order mark";
  // A line feed ends a line and does not open another one: "\n" is one empty row, "A\n\n" is two
  // rows, and only a text without any bytes has none.
  EXPECT_EQ(read("\n"), row({})) << "a blank line is an empty name";
  EXPECT_EQ(read("A\n\n").size(), 32u);
  EXPECT_TRUE(read("").empty());
}

TEST(TypedArt, ErrorsNameFileLineAndColumn) {
  EXPECT_STOPS_WITH(read("OK\r\nFINE\nBAD{FOO}\n"), Stream::Out,
                    "art.txt:3:4: unknown escape {FOO}\n");
  // The byte order mark takes up no column.
  EXPECT_STOPS_WITH(read("\xEF\xBB\xBF~"), Stream::Out, "art.txt:1:1: unknown character '~'\n");
  // A CR without a line feed behind it is an ordinary character, and neither set has it.
  EXPECT_STOPS_WITH(read("A\rB"), Stream::Out, "art.txt:1:2: unknown character U+000D\n");
}

// One code point as UTF-8.
std::string utf8_of(char32_t c) {
  // The ranges follow the number of payload bits: 7, 11, 16 and 21. The first byte tells the
  // length and each later one carries six bits under $80.
  std::string utf8;
  if (c < 0x80) {
    utf8 += static_cast<char>(c);
  } else if (c < 0x800) {
    utf8 += static_cast<char>(0xC0 | (c >> 6));
    utf8 += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // U+2660 gives $E2 $99 $A0: the top four bits are 2, the next six $19 and the last six $20.
    utf8 += static_cast<char>(0xE0 | (c >> 12));
    utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    utf8 += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    // Needed for the legacy-computing symbols: U+1FB72 gives $F0 $9F $AD $B2.
    utf8 += static_cast<char>(0xF0 | (c >> 18));
    utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    utf8 += static_cast<char>(0x80 | (c & 0x3F));
  }
  return utf8;
}

TEST(TypedArt, ReadsBackWhatTheListingShowsForEveryCharacter) {
  // Every screen code but the shifted blank, typed as the character the
  // table gives it, reads back as that screen code's PETSCII code.
  for (const auto set : {kUpper, kLower}) {
    for (int code = 0; code < 128; ++code) {
      // The reader refuses this character, as the shifted blank case above shows, so there is no
      // code to compare.
      if (code == 0x60) continue;
      const auto screen_code = static_cast<std::uint8_t>(code);
      const char32_t c = screen_code_to_unicode(screen_code, set);
      const std::string utf8 = utf8_of(c);
      const Bytes codes = read_typed_line(utf8, set, 16, "x:");
      ASSERT_EQ(codes.size(), 1u) << code;
      // The dereference needs a PETSCII code for every screen code but $60. The comparison also
      // fails if two screen codes with different PETSCII codes share a character, since the reader
      // can return only one of them.
      EXPECT_EQ(codes[0], *screencode_to_petscii(screen_code)) << "screen code " << code;
    }
  }
}

// The bytes that some single character of the set reads back as, found by
// reading every character of the character table.
std::vector<bool> bytes_with_a_character(CharacterSet set) {
  // Indexed by byte value; a byte that no character reaches stays false.
  std::vector<bool> found(256, false);
  for (int code = 0; code < 128; ++code) {
    const char32_t c = screen_code_to_unicode(static_cast<std::uint8_t>(code), set);
    // The loop includes screen code $60, whose character is refused. The refusal is caught so that
    // the search goes on with the rest of the table.
    try {
      const Bytes back = read_typed_line(utf8_of(c), set, 16, "x:");
      if (back.size() == 1) found[back[0]] = true;
    } catch (const Failure&) {
      // A character with no code a name may hold: no byte reads as it.
    }
  }
  return found;
}

// An escape must appear exactly where no character would do: too few and the byte comes back
// changed, too many and names become needlessly hard to read.
TEST(TypedName, EveryByteReadsBackAsItselfAndIsACharacterWhereOneReadsBackSo) {
  for (const auto set : {kUpper, kLower}) {
    const std::vector<bool> with_character = bytes_with_a_character(set);
    for (int value = 0; value < 256; ++value) {
      const auto byte = static_cast<std::uint8_t>(value);
      // The A behind the byte keeps $A0 from being dropped as trailing padding, and shows that the
      // first byte's text ends where it should.
      const std::string typed = typed_name(Bytes{byte, 0x41}, set);
      EXPECT_EQ(read_typed_line(typed, set, 16, "x:"), (Bytes{byte, 0x41})) << value;
      // The longest text, such as {$ff}, is five characters and a terminating zero, so eight bytes
      // are enough.
      char escape[8];
      std::snprintf(escape, sizeof escape, "{$%02x}", static_cast<unsigned>(value));
      const bool escaped = typed.starts_with(escape);
      EXPECT_EQ(escaped, !with_character[byte]) << value << " as " << typed;
      if (!escaped) {
        // $41 is shown as A in the upper set and as a in the lower one.
        EXPECT_EQ(typed.ends_with("A") || typed.ends_with("a"), true) << typed;
      }
    }
  }
}

// One name as bytes, perhaps padded, and the exact text it must be written as.
struct NameCase {
  const char* what;
  CharacterSet set;
  Bytes name;
  std::string typed;
};

class TypedNameOf : public ::testing::TestWithParam<NameCase> {};

TEST_P(TypedNameOf, IsWrittenSo) {
  const NameCase& c = GetParam();
  EXPECT_EQ(typed_name(c.name, c.set), c.typed) << c.what;
  // typed_name leaves out trailing padding and read_typed_line adds none, so the name is compared
  // without it.
  Bytes unpadded = c.name;
  while (!unpadded.empty() && unpadded.back() == 0xA0) unpadded.pop_back();
  EXPECT_EQ(read_typed_line(c.typed, c.set, 16, "x:"), unpadded) << c.what;
}

// $C1 and $61 show how a shared character is settled: a typed spade reads as $C1, so only $C1 is
// written as the spade and $61 needs its number. The lower set does the same with its capital A.
INSTANTIATE_TEST_SUITE_P(
    Names, TypedNameOf,
    ::testing::Values(
        NameCase{"letters and padding", kUpper, row(bytes_of("LOADER")), "LOADER"},
        NameCase{"a whole row of padding is an empty line", kUpper, row({}), ""},
        NameCase{"padding inside stays", kUpper, row({'A', 0xA0, 'B'}), "A{$a0}B"},
        NameCase{"trailing blanks are kept", kUpper, row({'A', ' ', ' '}), "A  "},
        NameCase{"returns and controls", kUpper, {0x0D, 0x8D, 0x12, 0x00}, "{$0d}{$8d}{$12}{$00}"},
        NameCase{"the quote is a character", kUpper, {'"', 'X', '"'}, "\"X\""},
        NameCase{"pound and arrows", kUpper, {0x5C, 0x5E, 0x5F}, "\u00a3\u2191\u2190"},
        NameCase{"graphics of the upper set", kUpper, {0xC1, 0x61}, "\u2660{$61}"},
        NameCase{"the lower set's letters", kLower, {0x41, 0xC1, 0x61}, "aA{$61}"}),
    namequilt::testing::NamedByWhat{});

// The names the page's palette offers are the escapes the reader takes, each
// once, and each reads as one control code.
TEST(TypedControlNames, EachReadsBackAsOneControlCode) {
  // The expected count has to change with the list of names.
  const std::vector<std::string_view> names = typed_control_names();
  ASSERT_EQ(names.size(), 26U);
  // A set, so that two names for the same code leave it smaller than the list of names, which the
  // size comparison at the end notices.
  std::set<std::uint8_t> codes;
  for (const std::string_view name : names) {
    const std::string escape = "{" + std::string(name) + "}";
    const std::vector<std::uint8_t> read =
        read_typed_line(escape, CharacterSet::UpperGraphics, kRowLength, "t:1:");
    ASSERT_EQ(read.size(), 1U) << escape;
    codes.insert(read.front());
  }
  EXPECT_EQ(codes.size(), names.size());
  EXPECT_EQ(codes.count(0x12), 1U);  // {rvs on}
}

// The editor's pieces are the reader's codes with where each was read from,
// up to the first refusal, said with its column; a line of any length is
// taken piece by piece.
TEST(TypedLinePieces, AreTheCodesWithWhereEachStands) {
  // begins and lengths are in bytes of the line, while the column in `refused` counts characters.
  // Empty begins means that the case is checked only for one piece per byte.
  struct Case {
    const char* what;
    std::string line;
    std::vector<std::size_t> begins;
    std::vector<std::size_t> lengths;
    std::string refused;
  };
  // In the first case the heart takes three bytes, so the pieces start at 0, 1, 9, 12 and 17. In
  // the third, Y gets no piece because reading ends at the refused escape before it.
  const Case cases[] = {
      {"characters, an escape by name and by number",
       "A{rvs on}\xE2\x99\xA5{$a0}B",
       {0, 1, 9, 12, 17},
       {1, 8, 3, 5, 1},
       ""},
      {"an escape not closed", "AB{rvs", {0, 1}, {1, 1}, "3: escape '{' is not closed by '}'\n"},
      {"an unknown escape after a character", "X{nope}Y", {0}, {1}, "2: unknown escape {nope}\n"},
      {"longer than a name", std::string(20, 'Z'), {}, {}, ""},
  };
  for (const Case& test : cases) {
    const TypedPieces read = typed_line_pieces(test.line, kUpper);
    // Only the part up to the end of the last piece is read again, because read_typed_line would
    // stop the test at the refused rest. The limit is 32 here so that the line of twenty letters
    // passes.
    const Bytes codes = read_typed_line(
        test.line.substr(
            0, read.pieces.empty() ? 0 : read.pieces.back().begin + read.pieces.back().length),
        kUpper, 32, "x:");
    // Equal sizes are required first, because the loop below indexes both lists by the same
    // counter.
    ASSERT_EQ(read.pieces.size(), codes.size()) << test.what;
    for (std::size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(read.pieces[i].code, codes[i]);
    EXPECT_EQ(read.refused, test.refused) << test.what;
    // The long line is plain ASCII, one byte to a character, so its twenty bytes must give twenty
    // pieces although a name holds only 16.
    if (test.begins.empty()) {
      EXPECT_EQ(read.pieces.size(), test.line.size()) << test.what;
      continue;
    }
    std::vector<std::size_t> begins, lengths;
    for (const TypedPiece& piece : read.pieces) {
      begins.push_back(piece.begin);
      lengths.push_back(piece.length);
    }
    EXPECT_EQ(begins, test.begins) << test.what;
    EXPECT_EQ(lengths, test.lengths) << test.what;
  }
}

}  // namespace
}  // namespace namequilt
