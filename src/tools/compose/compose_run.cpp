#include "tools/compose/compose_run.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/messages.h"
#include "disk/blank_disk.h"
#include "disk/directory_chain.h"
#include "disk/directory_writer.h"
#include "listing/art_forms.h"
#include "listing/terminal_render.h"
#include "platform/disk_file.h"
#include "platform/file_io.h"
#include "platform/terminal.h"
#include "tools/compose/compose_command.h"
#include "tools/list/list_command.h"

namespace namequilt {
namespace {

constexpr std::string_view kBlankDiskId = "00";
constexpr const char* kWarning = "namequilt-compose: warning: ";

// Runs `step`; a failure it raises gets `context` (a file name) before its text.
template <typename Step>
auto in_file(std::string_view context, Step&& step) {
  try {
    return step();
  } catch (const Failure& failure) {
    throw in_context(failure, context);
  }
}

void show_listing(const DiskImage& image, const ComposeSettings& settings, bool lower) {
  const bool colours = colours_wanted(settings, standard_output_takes_styles(), std::getenv("TERM"),
                                      std::getenv("NO_COLOR"));
  const std::string text = listing_text(image, lower, colours);
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    report_system_error("Couldn't write listing", errno);
  }
}

// The forms of art an option is for.
struct FormsOfOption {
  bool (*apply)(ArtFormat);
  const char* names;
};

FormsOfOption forms_of_option(std::string_view option) {
  if (option == "--width") {
    return {[](ArtFormat format) { return format == ArtFormat::Screen; }, "screen dumps"};
  }
  if (option == "--petscii") {
    return {[](ArtFormat format) {
              return format == ArtFormat::Numbers || format == ArtFormat::Binary;
            },
            "codes given as numbers or bytes (numbers, binary)"};
  }
  if (option == "--match" || option == "--background") {
    return {[](ArtFormat format) { return format == ArtFormat::Png; }, "pictures (png)"};
  }
  return {is_editor_format, "editor files (petmate, c-array, screen, seq, png)"};
}

void warn(const std::string& text) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s%s\n", kWarning, text.c_str());
}

}  // namespace

bool colours_wanted(const ComposeSettings& settings, bool on_terminal, const char* term,
                    const char* no_color) {
  return list::styled_output(settings.color_given ? std::optional(settings.color) : std::nullopt,
                             no_color, term, on_terminal);
}

std::vector<std::size_t> art_programs_before_first_program(DiskImage& image) {
  std::vector<std::size_t> entries;
  const std::vector<int> chain = directory_chain(image);
  for (std::size_t s = 0; s < chain.size(); ++s) {
    for (std::size_t slot = 0; slot < kEntriesPerSector; ++slot) {
      const auto entry = directory_entry(image, chain[s], slot);
      const bool shows_prg = (entry[kEntryTypeOffset] & kFileTypeMask) == kPrgType;
      if (!shows_prg || (entry[kEntryTypeOffset] & kFileClosedBit) == 0) continue;
      if (entry_holds_data(entry)) return entries;
      entries.push_back(s * kEntriesPerSector + slot + 1);
    }
  }
  return entries;
}

std::size_t first_entry_after_files(DiskImage& image) {
  std::size_t after = 0;
  const std::vector<int> chain = directory_chain(image);
  for (std::size_t s = 0; s < chain.size(); ++s) {
    for (std::size_t slot = 0; slot < kEntriesPerSector; ++slot) {
      if (entry_holds_data(directory_entry(image, chain[s], slot))) {
        after = s * kEntriesPerSector + slot + 1;
      }
    }
  }
  return after;
}

// The one call into namequilt-list's library: its LOAD"$" and LIST, then its
// terminal rendering.
std::string listing_text(const DiskImage& image, bool lower, bool styled) {
  const list::DirectoryListing listing = list::list_directory(
      image, lower ? list::CharacterSet::LowerUpper : list::CharacterSet::UpperGraphics);
  std::string text = list::render_terminal(
      listing.screen, styled ? list::TerminalStyle::Sgr : list::TerminalStyle::Plain);
  // A damaged chain is listed up to its bad link, as namequilt-list does,
  // and then reported: the listing was not shown whole.
  if (listing.bad_link) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    throw Failure{Stream::Err, bad_chain_link_message(*listing.bad_link)};
  }
  return text;
}

int run_namequilt_compose(std::span<const std::string_view> args) {
  const ComposeSettings settings = scan_compose_command_line(args);
  if (settings.finished) {
    std::fputs(settings.message.c_str(), stdout);
    return 0;
  }

  // Everything the user typed is read and checked before the disk is opened,
  // and the output is written only once all has passed: a failed run changes
  // no file.
  const std::string& art_path = settings.art_path;
  // Taken before the art is read, so that the save can tell the art file from
  // the output whatever names either has (the disk itself may be the output).
  const std::optional<ProtectedFile> art_file =
      protect_file(art_path, "Couldn't write output file: Output is the art file");
  const FileContent content =
      in_file(art_path, [&] { return map_whole_file(art_path, "Couldn't open art file"); });
  const ArtRows art = read_art(content.bytes, art_path, settings.reading);
  // Options for a form the art is not in would be silently ignored: they are
  // refused as the command-line errors they are.
  for (const std::string& option : settings.form_options) {
    const FormsOfOption forms = forms_of_option(option);
    if (forms.apply(art.format)) continue;
    throw Failure{Stream::Err,
                  art_path + ": read as " + art_format_name(art.format) + ", which " + option +
                      " does not apply to: it is for " + forms.names +
                      "\nTry 'namequilt-compose --help' for more information.\n",
                  kCommandLineStatus};
  }
  for (const std::string& notice : art.notices) {
    std::fprintf(stderr, "namequilt-compose: %s", notice.c_str());
  }
  if (settings.verbose) {
    const std::size_t rows = art.rows.size() / kRowLength;
    std::fprintf(stderr, "namequilt-compose: %s: read as %s, %zu row%s\n", art_path.c_str(),
                 art_format_name(art.format), rows, rows == 1 ? "" : "s");
  }
  DiskImage image =
      settings.blank_tracks != 0
          ? format_blank_disk(settings.blank_tracks, false, "", kBlankDiskId)
          : in_file(settings.disk_path, [&] { return load_disk_image(settings.disk_path); });
  // A blank disk has no file name: failures of the directory then name the
  // art, whose size is what a blank disk can refuse.
  const std::string& disk_name = settings.blank_tracks != 0 ? art_path : settings.disk_path;

  in_file(disk_name, [&] {
    Placement placement;
    placement.keep_files = true;
    placement.reuse_art_rows = true;
    placement.clear_rest = settings.clear_rest;
    if (settings.start) placement.first_entry = *settings.start - 1;
    if (settings.after_files) placement.first_entry = first_entry_after_files(image);
    write_directory_art(image, art.rows, placement, EntrySettings{settings.type, settings.blocks});
    return 0;
  });
  if (settings.header) set_disk_name(image, *settings.header);
  if (settings.id) set_disk_id(image, *settings.id);

  if (!has_standard_dos_type(image)) {
    warn("the DOS type is not 2A; a 1541 will refuse to write to this disk");
  }
  const auto programs =
      in_file(disk_name, [&] { return art_programs_before_first_program(image); });
  if (!programs.empty()) {
    warn("entry " + std::to_string(programs.front()) +
         " is an art row of type PRG before the first real program; LOAD\"*\",8 would load it");
  }

  const bool written = !settings.dry_run;
  if (written) {
    in_file(settings.output_path, [&] {
      save_disk_image(image, settings.output_path, art_file);
      return 0;
    });
  }
  if (settings.show || settings.dry_run) {
    try {
      show_listing(image, settings, settings.lower || art.lower_set);
    } catch (const Failure& failure) {
      if (!written) throw;
      throw Failure{Stream::Err,
                    settings.output_path +
                        " was written, but the listing could not be shown: " + failure.text};
    }
  }
  return 0;
}

}  // namespace namequilt
