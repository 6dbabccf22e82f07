/*
 * Checks how a Failure turns into the stream, text and exit status that a program reports. The two
 * frames are tested against each other: kNamequiltFrame passes stream and text through, while
 * kComposeFrame puts its name in front and moves the report to standard error. The last tests
 * cover the escaping of bytes, first through report_of and then on printable_text directly.
 */
#include "platform/main_frame.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace namequilt {
namespace {

TEST(MainFrame, NamequiltKeepsEachFailuresStreamAndText) {
  const FailureReport out =
      report_of(kNamequiltFrame, Failure{Stream::Out, "Too many arguments\n"});
  EXPECT_EQ(out.stream, Stream::Out);
  EXPECT_EQ(out.text, "Too many arguments\n");
  // The Failure above gives no status, so 1 is the default; the compose test passes 2 and must get
  // 2 back.
  EXPECT_EQ(out.status, 1);
  EXPECT_EQ(report_of(kNamequiltFrame, Failure{Stream::Err, "x\n"}).stream, Stream::Err);
  EXPECT_EQ(out_of_memory_report(kNamequiltFrame).text, "Out of memory\n");
  EXPECT_EQ(out_of_memory_report(kNamequiltFrame).stream, Stream::Out);
}

TEST(MainFrame, ComposePutsItsNameBeforeEveryMessageOnStandardError) {
  const FailureReport report = report_of(kComposeFrame, Failure{Stream::Out, "bad option\n", 2});
  EXPECT_EQ(report.stream, Stream::Err);
  EXPECT_EQ(report.text, "namequilt-compose: bad option\n");
  EXPECT_EQ(report.status, 2);
  EXPECT_EQ(out_of_memory_report(kComposeFrame).text, "namequilt-compose: Out of memory\n");
  EXPECT_EQ(out_of_memory_report(kComposeFrame).stream, Stream::Err);
}

TEST(MainFrame, AFailureIsARuntimeErrorWithItsText) {
  try {
    throw Failure{Stream::Out, "Disk file is not a valid D64\n"};
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Disk file is not a valid D64\n");
  }
  const Failure inner{Stream::Err, "Couldn't open: No such file\n", 1};
  // The context goes in front with ": " and the inner failure's stream carries over.
  const Failure outer = in_context(inner, "game.d64");
  EXPECT_EQ(outer.text, "game.d64: Couldn't open: No such file\n");
  EXPECT_EQ(outer.stream, Stream::Err);
}

TEST(MainFrame, EveryFailureIsShownWithItsControlBytesEscaped) {
  const FailureReport report =
      report_of(kComposeFrame, Failure{Stream::Err, "art\x1b]0;x\x07.txt: broken\n"});
  EXPECT_EQ(report.text, "namequilt-compose: art\\x1b]0;x\\x07.txt: broken\n");
}

TEST(PrintableText, KeepsPrintableUtf8AndLineFeedsAndEscapesEveryOtherByte) {
  const struct {
    // A std::string, because the third case holds a zero byte: its explicit length of 9 keeps the
    // tab, carriage return and $7F that follow it.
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
  // Shown::Ascii also escapes what the default keeps: the two bytes of a UTF-8 letter, the
  // backslash and the line feed.
  EXPECT_EQ(printable_text("\xC3\xA9\\\n", Shown::Ascii), "\\xc3\\xa9\\x5c\\x0a");
}

}  // namespace
}  // namespace namequilt
