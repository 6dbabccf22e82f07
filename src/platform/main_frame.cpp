#include "platform/main_frame.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace namequilt {
namespace {

// A report on standard output that cannot be written (a full disk, a closed
// pipe) is said on standard error instead, with the reason.
void print_report(const ToolFrame& tool, const FailureReport& report) {
  std::FILE* stream = report.stream == Stream::Out ? stdout : stderr;
  std::fflush(stdout);
  errno = 0;
  const bool written =
      std::fwrite(report.text.data(), 1, report.text.size(), stream) == report.text.size() &&
      std::fflush(stream) == 0;
  if (written || stream != stdout) return;
  const int error = errno != 0 ? errno : EIO;
  const std::string line = std::string(tool.message_prefix) +
                           "Couldn't write standard output: " + std::strerror(error) + "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace

FailureReport report_of(const ToolFrame& tool, const Failure& failure) {
  const Stream stream = tool.all_on_stderr ? Stream::Err : failure.stream;
  // Names and bytes from files and arguments are in the text: none may reach
  // the terminal as a control.
  return FailureReport{stream, printable_text(std::string(tool.message_prefix) + failure.text),
                       failure.status};
}

FailureReport out_of_memory_report(const ToolFrame& tool) {
  return FailureReport{tool.out_of_memory_stream,
                       std::string(tool.message_prefix) + "Out of memory\n", kFailureStatus};
}

int run_main(const ToolFrame& tool, int argc, char** argv, ToolRun run) {
#if defined(SIGPIPE)
  if (!tool.closed_pipe_ends_quietly) std::signal(SIGPIPE, SIG_IGN);
#endif
  try {
    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return run(args);
  } catch (const Failure& failure) {
    print_report(tool, report_of(tool, failure));
    return failure.status;
  } catch (const std::bad_alloc&) {
    print_report(tool, out_of_memory_report(tool));
  }
  return kFailureStatus;
}

}  // namespace namequilt
