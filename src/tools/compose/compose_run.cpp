#include "tools/compose/compose_run.h"

#include <cstdio>
#include <cstdlib>

#include "base/messages.h"
#include "disk/blank_disk.h"
#include "disk/disk_image.h"
#include "jobs/compose_job.h"
#include "platform/disk_file.h"
#include "platform/file_io.h"
#include "platform/png_read.h"
#include "platform/standard_output.h"
#include "platform/terminal.h"
#include "tools/compose/compose_command.h"
#include "tools/options/standard_streams.h"

namespace namequilt {
namespace {

constexpr const char* kMessagePrefix = "namequilt-compose: ";

// Notices and warnings, shown as every message is: names from the files in
// them cannot send a terminal control.
void print_notices(const std::vector<std::string>& notices) {
  for (const std::string& notice : notices) {
    std::fflush(stdout);
    std::fputs(printable_text(kMessagePrefix + notice).c_str(), stderr);
  }
}

// The job as the options give it, with what only the run knows: the files' names,
// the picture decoder, whether a listing is shown.
ComposeJob job_of(const ComposeSettings& settings) {
  ComposeJob job = settings.job;
  // The names go into messages as they are shown: a line feed or an
  // invisible character in a file's name is escaped there.
  job.art_name = shown_name(input_name(settings.art_path));
  // Pictures are decoded by libpng, loaded only when one is read.
  job.reading.decode_png = decode_png;
  // A blank disk has no file name: failures of the directory then name the
  // art, whose size is what a blank disk can refuse.
  job.disk_name = shown_name(
      input_name(settings.blank_format != nullptr ? settings.art_path : settings.disk_path));
  job.listing = settings.show || settings.dry_run;
  job.check = settings.check != CheckMode::Off;
  return job;
}

// --check: every row that does not show as drawn, and the notes, on
// standard error.
void print_check(const list::CheckReport& report, CheckMode mode) {
  std::vector<std::string> lines;
  for (const list::RowDifference& difference : report.differences) {
    lines.push_back((mode == CheckMode::Warn ? "warning: " : "") + difference.text + "\n");
  }
  for (const std::string& note : report.notes) lines.push_back("note: " + note + "\n");
  print_notices(lines);
}

// An image on standard output goes to a file or a pipe, never onto a
// terminal, nor into the art or the disk it is made from.
void check_standard_output(const ComposeSettings& settings,
                           const std::optional<ProtectedFile>& art_file) {
  const auto refuse = [](const std::string& why) {
    throw Failure{Stream::Err, "standard output: Couldn't write output file: " + why + "\n"};
  };
  if (standard_output_takes_styles()) {
    refuse("it is a terminal; send it to a file (> out.d64) or a pipe");
  }
  const std::optional<FileIdentity> output = identity_of_standard_output();
  if (!output) return;
  if (art_file && art_file->identity == *output) refuse("Output is the art file");
  if (settings.blank_format == nullptr) {
    const std::optional<ProtectedFile> disk =
        protect_input(settings.disk_path, "Couldn't write output file: Output is the disk file");
    if (disk && disk->identity == *output) refuse("Output is the disk file");
  }
}

}  // namespace

bool colours_wanted(const ComposeSettings& settings, bool on_terminal, const char* term,
                    const char* no_color) {
  return styled_output(settings.color_given ? std::optional(settings.color) : std::nullopt,
                       no_color, term, on_terminal);
}

int run_namequilt_compose(std::span<const std::string_view> args) {
  const ComposeSettings settings = scan_compose_command_line(args);
  if (settings.finished) {
    write_standard_output(settings.message, "Couldn't write standard output");
    return 0;
  }
  ComposeJob job = job_of(settings);

  // Everything the user typed is read and checked before the disk is opened,
  // and the output is written only once all has passed: a failed run changes
  // no file.
  const std::string& art_path = settings.art_path;
  // Taken before the art is read, so that the save can tell the art file from
  // the output whatever names either has (the disk itself may be the output).
  const std::optional<ProtectedFile> art_file =
      protect_input(art_path, "Couldn't write output file: Output is the art file");
  if (settings.output_path == kStandardStream) check_standard_output(settings, art_file);
  // Read, not mapped: an art file is small, and what is read stays what the
  // file held when it was read, however another program cuts it meanwhile.
  const std::vector<std::uint8_t> content =
      with_context(job.art_name, [&] { return read_input(art_path, "Couldn't open art file"); });
  // A disk where the art belongs is most likely the paths in the wrong order.
  if (looks_like_disk_image(content)) {
    refuse_compose_command_line(job.art_name + ": is a disk image, not art; the art comes first: " +
                                compose_synopsis(settings));
  }
  // The job refuses options the art does not take; they end as the command
  // line's errors end.
  const ComposedArt art = [&] {
    try {
      return compose_art(content, job);
    } catch (Failure& failure) {
      if (failure.status == kCommandLineStatus) failure.text += compose_try_help_line();
      throw;
    }
  }();
  print_notices(art.notices);
  DiskImage image =
      settings.blank_format != nullptr
          ? format_blank_disk(*settings.blank_format, false, "", kBlankDiskId, settings.bam40)
          : with_context(job.disk_name, [&] { return load_input_disk(settings.disk_path); });
  // The disk may be the output, replaced whole, but never written into
  // through a descriptor (/dev/stdout >> disk.d64).
  const std::vector<ProtectedFile> inputs = protected_files(
      {art_file,
       settings.blank_format != nullptr
           ? std::nullopt
           : protect_input(settings.disk_path,
                           "Couldn't write output file: Output is the disk file", Guard::InPlace)});
  if (job.listing) {
    job.styled = colours_wanted(settings, standard_output_takes_styles(), std::getenv("TERM"),
                                std::getenv("NO_COLOR"));
  }
  const ComposedDisk composed = compose_disk(art.art, std::move(image), job);
  print_notices(composed.notices);

  const bool written = !settings.dry_run;
  if (composed.check) {
    print_check(*composed.check, settings.check);
    // Rows that do not show as drawn fail the run before the save; a dry run
    // still shows its listing first.
    const std::size_t failed = composed.check->failed_rows;
    if (settings.check == CheckMode::Fail && failed > 0) {
      if (!written && !composed.listing_bad_link) {
        write_standard_output(composed.listing, "Couldn't write listing");
      }
      throw Failure{Stream::Err, "--check: " + std::to_string(failed) +
                                     (failed == 1 ? " row does" : " rows do") +
                                     " not show as drawn" +
                                     (written ? "; nothing was written\n" : "\n")};
    }
  }
  if (written) {
    if (settings.output_path == kStandardStream) {
      with_context(output_name(settings.output_path), [&] {
        save_to_standard_output(composed.image.bytes, "Couldn't write output file");
        return 0;
      });
    } else {
      saving_to(settings.output_path,
                [&] { save_disk_image(composed.image, settings.output_path, inputs); });
    }
  }
  // Said once the disk is saved (or, with --dry-run, listed): the sectors
  // now belong to the directory.
  if (!composed.reclaimed.empty()) {
    print_notices({job.disk_name + ": " + reclaimed_notice(composed.reclaimed)});
  }
  if (!composed.extended.empty()) {
    print_notices({job.disk_name + ": " + extended_notice(composed.extended)});
  }
  if (job.listing) {
    try {
      // A damaged chain is listed up to its bad link, as namequilt-list does,
      // and then reported: the listing was not shown whole.
      if (composed.listing_bad_link) {
        std::fwrite(composed.listing.data(), 1, composed.listing.size(), stdout);
        throw Failure{Stream::Err, bad_chain_link_message(*composed.listing_bad_link)};
      }
      write_standard_output(composed.listing, "Couldn't write listing");
    } catch (const Failure& failure) {
      if (!written) throw;
      throw Failure{Stream::Err,
                    shown_name(settings.output_path) +
                        " was written, but the listing could not be shown: " + failure.text};
    }
  }
  return 0;
}

}  // namespace namequilt
