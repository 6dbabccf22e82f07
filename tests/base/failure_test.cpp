/*
 * Runs calls that stop with an error inside failure_of and inspects the Failure it returns: its
 * kind, its text and its place. Nested with_context calls show how file names build up around a
 * message without changing its kind. The art checks show the place being filled in from a byte's
 * position.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "art/code_rules.h"
#include "base/messages.h"
#include "failure_matchers.h"

namespace namequilt {
namespace {

using testing::failure_of;

TEST(FailureKind, ASystemErrorIsOneAndAMessageIsNot) {
  EXPECT_EQ(failure_of([] { report_system_error("Couldn't open disk file", ENOENT); }).kind,
            FailureKind::SystemError);
  EXPECT_EQ(failure_of([] { quit_with_message("Disk file is not a valid D64"); }).kind,
            FailureKind::Message);
  EXPECT_EQ(failure_of([] { quit_with_format("%s\n", "formatted"); }).kind, FailureKind::Message);
}

TEST(FailurePlace, TheContextIsTheFileAndKeepsTheKind) {
  // The comma operator gives the inner lambda an int to return; the 0 is never reached, because
  // the call before it stops.
  const Failure plain =
      failure_of([] { with_context("art.txt", [] { return quit_with_message("no"), 0; }); });
  EXPECT_EQ(plain.text, "art.txt: no\n");
  EXPECT_EQ(plain.place.file, "art.txt");
  const Failure system = failure_of([] {
    with_context("disk.d64", [] { return report_system_error("Couldn't open", ENOENT), 0; });
  });
  EXPECT_EQ(system.kind, FailureKind::SystemError);
  EXPECT_EQ(system.place.file, "disk.d64");
  // An inner file named first stays the place.
  const Failure nested = failure_of([] {
    // Each context puts its name in front of the text it receives, so the outermost name comes
    // first.
    with_context("outer",
                 [] { return with_context("inner", [] { return quit_with_message("x"), 0; }); });
  });
  EXPECT_EQ(nested.place.file, "inner");
  EXPECT_EQ(nested.text, "outer: inner: x\n");
}

TEST(FailurePlace, AnIllegalCodeIsPlacedAtItsRowAndCell) {
  std::vector<std::uint8_t> art(32, 0x41);
  // Index 20 lies in the second row of 16: 20 / 16 = 1 and 20 % 16 = 4, reported counting from one
  // as row 2, cell 5.
  art[16 + 4] = 0x0D;
  const Failure petscii = failure_of([&] { check_petscii_art(art); });
  EXPECT_EQ(petscii.text, "Art contains illegal petscii code $0d in filename 2, char 5\n");
  EXPECT_EQ(petscii.place.row, 2u);
  EXPECT_EQ(petscii.place.cell, 5u);
  std::vector<std::uint8_t> codes(16, 0x01);
  codes[15] = 0xE0;
  const Failure screen = failure_of([&] { convert_screencode_art(codes); });
  EXPECT_EQ(screen.place.row, 1u);
  EXPECT_EQ(screen.place.cell, 16u);
}

}  // namespace
}  // namespace namequilt
