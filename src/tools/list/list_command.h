// namequilt-list: the command line and the run that shows a disk's directory.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "jobs/list_job.h"
#include "listing/art_forms.h"
#include "listing/directory_listing.h"
#include "listing/listing_play.h"
#include "listing/terminal_render.h"
#include "platform/file_io.h"
#include "tools/options/command_line.h"

namespace namequilt::list {

struct ListSettings {
  std::string disk_path;
  std::optional<std::string> png_path;
  std::optional<std::string> gif_path;
  std::optional<ColorWhen> color;  // the last --color or --plain, if any
  // Set when the run is over once the command line is read (help, version):
  // the text for standard output.
  std::optional<std::string> message;
  // What the options say of the job: the view, the set, the names as art
  // (with --asm and --petscii), --explain, --double-sided, and the play for
  // --gif. The run
  // adds the styles.
  ListJob job;
};

// The help text, ending in a line feed.
std::string list_usage_text();

// Reads the arguments after the program name. A command-line error (an
// unknown option, a bad value, not one disk) stops the run with status
// kCommandLineStatus and says what is wrong.
ListSettings scan_list_command_line(std::span<const std::string_view> args);

// Writes the listing's picture to `path` atomically; failures are thrown as
// the usual `Failure` ("Couldn't write PNG file: <reason>" and the like);
// stops with a protected input's refusal when `path` is that file.
void write_screen_png(const Screen& screen, const std::string& path,
                      std::span<const ProtectedFile> protected_inputs = {});

// Writes the listing as it plays to `path` as a GIF, in the same way
// ("Couldn't write GIF file: <reason>").
void write_listing_gif(const ListingPlay& play, const std::string& path,
                       std::span<const ProtectedFile> protected_inputs = {});

// The whole run for the arguments after the program name; returns the exit
// status of a successful run. Failures are thrown as `Failure`, all of them
// for standard error: standard output holds the listing only.
int run_namequilt_list(std::span<const std::string_view> args);

}  // namespace namequilt::list
