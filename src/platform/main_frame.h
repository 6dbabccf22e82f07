// The frame every executable's `main` runs in: it hands the arguments to the
// tool's run, and turns a failure into its message, stream and exit status at
// this one place.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "base/messages.h"

namespace namequilt {

// How a tool shows its failures.
struct ToolFrame {
  // Put before every failure text, e.g. "namequilt-compose: "; empty for a
  // tool whose messages stand alone.
  std::string_view message_prefix;
  // True when every failure goes to standard error, whatever stream the
  // failure names; false keeps the failure's own stream.
  bool all_on_stderr = false;
  // Where "Out of memory" goes.
  Stream out_of_memory_stream = Stream::Out;
  // A reader that closes its end of a pipe early (`| head`) ends the run as
  // it ends cat's or ls's: by SIGPIPE, quietly. Otherwise the signal is
  // ignored, so the failed write is a failure like any other: status 1.
  bool closed_pipe_ends_quietly = false;
};

// namequilt ends with status 1 on every failure, a closed pipe included.
inline constexpr ToolFrame kNamequiltFrame{"", false, Stream::Out, false};
// The listing alone goes to standard output, so that it can be redirected
// into a file that no message ever ends up in.
inline constexpr ToolFrame kListFrame{"namequilt-list: ", true, Stream::Err, true};
inline constexpr ToolFrame kComposeFrame{"namequilt-compose: ", true, Stream::Err, true};

// A failure as the tool shows it.
struct FailureReport {
  Stream stream;
  std::string text;
  int status;
};

FailureReport report_of(const ToolFrame& tool, const Failure& failure);
FailureReport out_of_memory_report(const ToolFrame& tool);

using ToolRun = int (*)(std::span<const std::string_view> args);

// Runs `run` on the arguments after the program name; returns its status, or
// the status of the failure it raised after printing that failure.
int run_main(const ToolFrame& tool, int argc, char** argv, ToolRun run);

}  // namespace namequilt
