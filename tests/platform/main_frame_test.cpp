/*
 * Checks how a Failure turns into the report a program shows, and how text is escaped before it is
 * shown. A Failure brings a stream, a text and a status; report_of combines it with a frame, which
 * decides whether the stream is kept and whether a program name goes in front. in_context works
 * one step earlier, putting a file name before the failure's text. The last tests call the
 * escaping directly: printable_text keeps line feeds by default, while shown_name escapes them.
 */
#include "platform/main_frame.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace namequilt {
namespace {

TEST(MainFrame, NamequiltKeepsEachFailuresStreamAndText) {
  // No status is given here, and the report must still say 1; the compose test below passes an
  // explicit 2.
  const FailureReport out =
      report_of(kNamequiltFrame, Failure{Stream::Out, "Too many arguments\n"});
  EXPECT_EQ(out.stream, Stream::Out);
  EXPECT_EQ(out.text, "Too many arguments\n");
  EXPECT_EQ(out.status, 1);
  EXPECT_EQ(report_of(kNamequiltFrame, Failure{Stream::Err, "x\n"}).stream, Stream::Err);
  EXPECT_EQ(out_of_memory_report(kNamequiltFrame).text, "Out of memory\n");
  EXPECT_EQ(out_of_memory_report(kNamequiltFrame).stream, Stream::Out);
}

TEST(MainFrame, ComposePutsItsNameBeforeEveryMessageOnStandardError) {
  // The failure asks for standard output, but this frame overrides that. The status 2 passes
  // through unchanged.
  const FailureReport report = report_of(kComposeFrame, Failure{Stream::Out, "bad option\n", 2});
  EXPECT_EQ(report.stream, Stream::Err);
  EXPECT_EQ(report.text, "namequilt-compose: bad option\n");
  EXPECT_EQ(report.status, 2);
  EXPECT_EQ(out_of_memory_report(kComposeFrame).text, "namequilt-compose: Out of memory\n");
  EXPECT_EQ(out_of_memory_report(kComposeFrame).stream, Stream::Err);
}

TEST(MainFrame, AFailureIsARuntimeErrorWithItsText) {
  try {
    // Caught through the base class on purpose: code that knows just std::runtime_error must still
    // get the full text from what().
    throw Failure{Stream::Out, "Disk file is not a valid D64\n"};
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Disk file is not a valid D64\n");
  }
  const Failure inner{Stream::Err, "Couldn't open: No such file\n", 1};
  const Failure outer = in_context(inner, "game.d64");
  EXPECT_EQ(outer.text, "game.d64: Couldn't open: No such file\n");
  EXPECT_EQ(outer.stream, Stream::Err);
}

TEST(MainFrame, EveryFailureIsShownWithItsControlBytesEscaped) {
  // ESC ] 0 ; starts a terminal's set-title sequence and BEL ends it. Escaping those two bytes
  // leaves the rest as plain text, and the final line feed survives.
  const FailureReport report =
      report_of(kComposeFrame, Failure{Stream::Err, "art\x1b]0;x\x07.txt: broken\n"});
  EXPECT_EQ(report.text, "namequilt-compose: art\\x1b]0;x\\x07.txt: broken\n");
}

TEST(PrintableText, KeepsPrintableUtf8AndLineFeedsAndEscapesEveryOtherByte) {
  // Escaping goes byte by byte, so a refused character of two bytes shows as two escapes. The
  // explicit length 9 keeps the text from ending at its zero byte. Among the invalid sequences,
  // $C0 $AF is an overlong slash, $ED $A0 $80 would be U+D800, and $F4 $90 $80 $80 would be
  // U+110000, just above the last code point.
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain text, C:\\art\n", "plain text, C:\\art\n"},
      {"\xCF\x80 \xC3\xA9 \xE2\x96\x88 \xF0\x9F\x98\x80",
       "\xCF\x80 \xC3\xA9 \xE2\x96\x88 \xF0\x9F\x98\x80"},
      {std::string("\x1b[2J\x07\x00\t\r\x7f", 9), "\\x1b[2J\\x07\\x00\\x09\\x0d\\x7f"},
      // C1 controls, as bytes and as UTF-8 characters.
      {"\x9b"
       "31m \xC2\x9b"
       "31m \xC2\x85",
       "\\x9b31m \\xc2\\x9b31m \\xc2\\x85"},
      // No UTF-8: a lone continuation, a cut sequence, overlong, surrogate, too high.
      {"\x80 \xE2\x96 \xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80",
       "\\x80 \\xe2\\x96 \\xc0\\xaf \\xed\\xa0\\x80 \\xf4\\x90\\x80\\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(printable_text(c.text), c.shown);
  }
  // Ascii mode is stricter: valid UTF-8, the backslash and the line feed are escaped too.
  EXPECT_EQ(printable_text("\xC3\xA9\\\n", Shown::Ascii), "\\xc3\\xa9\\x5c\\x0a");
}

// Characters that show nothing or reorder the text around them are escaped
// wherever a message shows them; a name's line feed is too, so that a name
// cannot forge a line of its own. Visible characters of every plane stay.
TEST(PrintableText, EscapesInvisibleCharactersAndANamesLineFeed) {
  // The expected escapes are the character's UTF-8 bytes: U+202E is $E2 $80 $AE. None of these
  // texts holds a line feed, so both functions must agree on them.
  const struct {
    std::string what;
    std::string text;
    std::string shown;
  } cases[] = {
      {"right-to-left override", "art\u202Etxt.d64", "art\\xe2\\x80\\xaetxt.d64"},
      {"line separator", "a\u2028b", "a\\xe2\\x80\\xa8b"},
      {"paragraph separator", "a\u2029b", "a\\xe2\\x80\\xa9b"},
      {"zero-width space", "a\u200Bb", "a\\xe2\\x80\\x8bb"},
      {"zero-width joiner", "a\u200Db", "a\\xe2\\x80\\x8db"},
      {"byte order mark", "\uFEFFart", "\\xef\\xbb\\xbfart"},
      {"left-to-right isolate", "a\u2066b", "a\\xe2\\x81\\xa6b"},
      {"soft hyphen", "a\u00ADb", "a\\xc2\\xadb"},
      {"tag letter", "a\U000E0041b", "a\\xf3\\xa0\\x81\\x81b"},
      {"variation selector", "a\uFE0Fb", "a\\xef\\xb8\\x8fb"},
      {"hangul filler", "a\u3164b", "a\\xe3\\x85\\xa4b"},
      {"visible: Latin, box drawing, legacy computing, emoji", "\u00E9\u2500\U0001FB00\U0001F600",
       "\u00E9\u2500\U0001FB00\U0001F600"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(printable_text(c.text), c.shown);
    EXPECT_EQ(shown_name(c.text), c.shown);
  }
  // A message keeps its lines; a name in it does not start one.
  EXPECT_EQ(printable_text("one\ntwo\n"), "one\ntwo\n");
  EXPECT_EQ(shown_name("art.txt\nnamequilt-compose: forged"),
            "art.txt\\x0anamequilt-compose: forged");
  // Showing a name twice changes nothing.
  EXPECT_EQ(shown_name(shown_name("a\n\x01\u202E")), shown_name("a\n\x01\u202E"));
  // The line feed inside the name is escaped while the one ending the failure's text stays, so the
  // message is still one line.
  const Failure named = in_context(Failure{Stream::Err, "broken\n"}, "a\nb\u202E.txt");
  EXPECT_EQ(named.text, "a\\x0ab\\xe2\\x80\\xae.txt: broken\n");
}

}  // namespace
}  // namespace namequilt
