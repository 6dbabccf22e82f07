/*
 * Runs a tool's function inside one try block and turns a thrown Failure or a failed allocation
 * into a printed report and an exit status. The two report functions only build the report;
 * print_report alone writes it.
 */
#include "platform/main_frame.h"

#include <cstdio>
#include <new>
#include <vector>

namespace namequilt {
namespace {

void print_report(const FailureReport& report) {
  std::FILE* stream = report.stream == Stream::Out ? stdout : stderr;
  // Flushed even when the report goes to standard error, so that output the tool has already
  // buffered comes out before the message.
  std::fflush(stdout);
  std::fwrite(report.text.data(), 1, report.text.size(), stream);
  std::fflush(stream);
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
  try {
    // With argc 0 there is no program name to skip, and the range is simply empty.
    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return run(args);
  } catch (const Failure& failure) {
    print_report(report_of(tool, failure));
    return failure.status;
  } catch (const std::bad_alloc&) {
    print_report(out_of_memory_report(tool));
  }
  return kFailureStatus;
}

}  // namespace namequilt
