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
  const Failure outer = in_context(inner, "game.d64");
  EXPECT_EQ(outer.text, "game.d64: Couldn't open: No such file\n");
  EXPECT_EQ(outer.stream, Stream::Err);
}

}  // namespace
}  // namespace namequilt
