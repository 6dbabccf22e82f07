// Failure reporting. A failure is thrown as a `Failure` and printed by `main`
// at one place, so every stage can stop the run where it finds the problem
// while tests can inspect the exact text.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Checks a printf-style format against the printf the run really uses. MinGW's
// C++ runtime formats with its own C99 printf (%zu and all), which GCC knows
// as gnu_printf, while plain `printf` there would mean Microsoft's; elsewhere
// `printf` is the C library's own.
#if defined(__MINGW_PRINTF_FORMAT)
#define NAMEQUILT_PRINTF_FORMAT(format_index, first_argument) \
  __attribute__((format(__MINGW_PRINTF_FORMAT, format_index, first_argument)))
#else
#define NAMEQUILT_PRINTF_FORMAT(format_index, first_argument) \
  __attribute__((format(printf, format_index, first_argument)))
#endif

namespace namequilt {

enum class Stream { Out, Err };

inline constexpr int kFailureStatus = 1;
// The exit status of a command-line error, for the tools whose command line
// follows the argument-parsing library's convention.
inline constexpr int kCommandLineStatus = 2;

// Which of namequilt's forms a failure takes: a message (a line or a
// formatted one), or a system error, which names the C library's reason.
enum class FailureKind { Message, SystemError };

// Where a failure is, as far as it is known: the file, a line and column of
// a text, a row and cell of the art (each counted from 1; 0 where unknown).
// Tools show it in the text; a page can point at it.
struct FailurePlace {
  std::string file;
  std::size_t line = 0;
  std::size_t column = 0;
  std::size_t row = 0;
  std::size_t cell = 0;
};

// What the user sees when a run fails: the full text (with its line feed), the
// stream namequilt's interface gives it, the exit status, its kind and place.
// A std::runtime_error, so that code which knows nothing of the tools still
// sees a failure with its text.
struct Failure : std::runtime_error {
  Stream stream;
  std::string text;
  int status;
  FailureKind kind = FailureKind::Message;
  FailurePlace place;
  // Every place a refusal names where it names several (each cell of the
  // art that cannot be shown), so that a page can mark them all.
  std::vector<FailurePlace> places;
  Failure(Stream failure_stream, std::string failure_text, int exit_status = kFailureStatus)
      : std::runtime_error(failure_text),
        stream(failure_stream),
        text(std::move(failure_text)),
        status(exit_status) {}
};

// Stops the run at a line and column of a text file (each from 1): "file:
// line:column: what" and a line feed on standard output, with the place as
// data.
[[noreturn]] void stop_at_text_place(std::string_view file, std::size_t line, std::size_t column,
                                     std::string_view what);

// Message line: the text and a line feed on standard output.
[[noreturn]] void quit_with_message(std::string_view text);

// The text a printf format and its arguments make.
std::string format_text(const char* format, std::va_list args);

// Formatted message on standard output; the format carries its own line feed.
[[noreturn]] NAMEQUILT_PRINTF_FORMAT(1, 2) void quit_with_format(const char* format, ...);

// System-error message on standard error: "text: reason\n", where the reason
// is the C library's description of `error_number`.
[[noreturn]] void report_system_error(std::string_view text, int error_number);

// The same failure with "context: " before its text, e.g. the file it is about,
// shown as a name (shown_name): a line feed in it starts no line.
Failure in_context(const Failure& failure, std::string_view context);

// How printable_text shows bytes.
enum class Shown {
  // Printable UTF-8 and the line feed as they are; every other byte (C0 and
  // C1 controls, DEL, bytes that are no UTF-8, the bytes of characters that
  // show nothing or reorder the text around them) escaped. For whole
  // messages.
  Utf8,
  // As Utf8, with the line feed escaped too: for a name (a file's, say) put
  // into a message, which must not start a line of its own. Showing a name
  // again changes nothing: the escapes are printable.
  Name,
  // Printable ASCII alone as it is; every other byte and the backslash
  // escaped, so that the text can be told exactly. For arguments quoted in
  // messages.
  Ascii,
};

// Names as a message lists them: "a, b or c".
std::string listed_names(const std::vector<std::string>& names);

// `text` as every message shows it: bytes that are not printable as "\xHH",
// so that nothing from a file or an argument can send a terminal control.
std::string printable_text(std::string_view text, Shown shown = Shown::Utf8);

// `name` as messages show it: printable_text(name, Shown::Name).
std::string shown_name(std::string_view name);

// Runs `step`; a failure it raises gets `context` (a file name) before its text.
template <typename Step>
auto with_context(std::string_view context, Step&& step) {
  try {
    return step();
  } catch (const Failure& failure) {
    throw in_context(failure, context);
  }
}

}  // namespace namequilt
