// Checks that a call stops the run with exactly the given message.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/messages.h"

namespace namequilt::testing {

// Runs `call` and returns the failure it raised; fails the test if it raised none.
template <typename Call>
Failure failure_of(Call&& call) {
  try {
    call();
  } catch (const Failure& failure) {
    return failure;
  }
  ADD_FAILURE() << "expected the run to stop with a message";
  return Failure{Stream::Out, "<no failure>"};
}

#define EXPECT_STOPS_WITH(call, expected_stream, expected_text)            \
  do {                                                                     \
    const auto failure_ = ::namequilt::testing::failure_of([&] { call; }); \
    EXPECT_EQ(failure_.text, expected_text);                               \
    EXPECT_EQ(failure_.stream, expected_stream);                           \
  } while (false)

}  // namespace namequilt::testing
