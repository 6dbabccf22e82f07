// Failure reporting. A failure is thrown as a `Failure` and printed by `main`
// at one place, so every stage can stop the run where it finds the problem
// while tests can inspect the exact text.
#pragma once

#include <string>
#include <string_view>

namespace namequilt {

enum class Stream { Out, Err };

// What the user sees when a run fails: the full text (with its line feed) and
// the stream it goes to. The exit status of a failed run is always 1.
struct Failure {
  Stream stream;
  std::string text;
};

inline constexpr int kFailureStatus = 1;

// Message line: the text and a line feed on standard output.
[[noreturn]] void quit_with_message(std::string_view text);

// Formatted message on standard output; the format carries its own line feed.
[[noreturn]] __attribute__((format(printf, 1, 2))) void quit_with_format(const char* format, ...);

// System-error message on standard error: "text: reason\n", where the reason
// is the C library's description of `error_number`.
[[noreturn]] void report_system_error(std::string_view text, int error_number);

// Writes a failure to its stream; used by `main`.
void print_failure(const Failure& failure);

}  // namespace namequilt
