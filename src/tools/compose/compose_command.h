// namequilt-compose's command line, read with CLI11.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "art/directory_layout.h"
#include "base/messages.h"
#include "disk/disk_format.h"
#include "jobs/compose_job.h"
#include "listing/art_forms.h"
#include "listing/terminal_render.h"
#include "tools/options/command_line.h"

namespace namequilt {

// --check: a row that does not show as drawn fails the run, or is reported.
enum class CheckMode { Off, Fail, Warn };

struct ComposeSettings {
  std::string art_path;
  std::string disk_path;    // empty with --blank
  std::string output_path;  // may be empty with --dry-run
  // What the options say of the job: the art's reading, the form options as
  // typed, the placement, the rows' defaults, header and ID (as the PETSCII
  // codes their typed text gives), --reclaim, --extend, --double-sided,
  // --lower, --verbose.
  // The run adds the names, the listing and the picture decoder.
  ComposeJob job;
  // The format of a blank disk (--blank), none for a disk file.
  const DiskFormat* blank_format = nullptr;
  Bam40 bam40 = Bam40::SpeedDos;  // the extra tracks' BAM of a blank 40-track disk
  bool dry_run = false;
  bool show = false;
  CheckMode check = CheckMode::Off;
  ColorWhen color = ColorWhen::Auto;
  bool color_given = false;
  // Set when the run is over once the command line is read (help, version);
  // `message` is then printed on standard output.
  bool finished = false;
  std::string message;
};

// The way to call the tool that `settings` were given in, as the help shows
// it: "namequilt-compose [options] art disk outfile" and so on.
std::string compose_synopsis(const ComposeSettings& settings);

// Stops the run with a command-line error of namequilt-compose.
[[noreturn]] void refuse_compose_command_line(std::string_view text);

// The line namequilt-compose's command-line errors end in, which the job's
// refusals of options get at the tool's edge.
std::string compose_try_help_line();

// The usage text (--help), ending in a line feed.
std::string compose_usage_text();

// Reads the arguments after the program name. A command-line error stops the
// run with status kCommandLineStatus and says what is wrong.
ComposeSettings scan_compose_command_line(std::span<const std::string_view> args);

}  // namespace namequilt
