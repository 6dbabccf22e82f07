#include "tools/compose/compose_run.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "art/art_forms.h"
#include "art/directory_layout.h"
#include "base/messages.h"
#include "disk/blank_disk.h"
#include "disk/directory_chain.h"
#include "disk/directory_entries.h"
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
  return {is_editor_format, "editor files (petmate, c-array, screen)"};
}

// Art that places files gives the whole order, and art that places none has
// no files to leave out: options that say otherwise are command-line errors.
void refuse_options_the_art_overrides(const ComposeSettings& settings, const ArtRows& art,
                                      const std::string& art_path) {
  const auto refuse = [&](const std::string& why) {
    throw Failure{
        Stream::Err,
        art_path + ": " + why + "\nTry 'namequilt-compose --help' for more information.\n",
        kCommandLineStatus};
  };
  if (places_files(art.marks)) {
    const std::pair<bool, const char*> excluded[] = {{settings.start.has_value(), "--start"},
                                                     {settings.after_files, "--after-files"},
                                                     {settings.clear_rest, "--clear-rest"},
                                                     {settings.rename_files, "--rename-files"}};
    for (const auto& [given, option] : excluded) {
      if (given) {
        refuse(std::string("places files with {file ...}, so the art gives the whole order: ") +
               option + " does not apply");
      }
    }
  } else if (settings.unplaced_given) {
    refuse("places no files with {file ...}: --unplaced does not apply");
  }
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

std::vector<std::size_t> art_programs_before_first_program(const DiskImage& image) {
  std::vector<std::size_t> entries;
  const DirectorySlots slots = read_directory_slots(image);
  for (std::size_t index = 0; index < slots.entries.size(); ++index) {
    const std::uint8_t type = slots.entries[index][kEntryTypeOffset];
    if ((type & kFileTypeMask) != kPrgType || (type & kFileClosedBit) == 0) continue;
    if (slots.kind(index, *image.format) == EntryKind::File) return entries;
    entries.push_back(index + 1);
  }
  return entries;
}

std::size_t first_entry_after_files(const DiskImage& image) {
  return first_slot_after_files(read_directory_slots(image), *image.format);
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
  refuse_options_the_art_overrides(settings, art, art_path);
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

  LayoutOptions layout_options;
  layout_options.start = settings.start;
  layout_options.after_files = settings.after_files;
  layout_options.clear_rest = settings.clear_rest;
  layout_options.rename_files = settings.rename_files;
  layout_options.unplaced_before = settings.unplaced_before;
  layout_options.defaults = RowDefaults{settings.type, settings.blocks};
  layout_options.art_name = art_path;
  layout_options.disk_name = disk_name;
  layout_options.set = settings.reading.set;
  const DirectorySlots slots = in_file(disk_name, [&] { return read_directory_slots(image); });
  const DirectoryLayout layout =
      lay_out_directory(slots, *image.format, art.rows, art.marks, layout_options);
  in_file(disk_name, [&] {
    write_directory_slots(image, layout.entries);
    return 0;
  });
  for (const std::string& notice : layout.notices) {
    std::fprintf(stderr, "namequilt-compose: %s", notice.c_str());
  }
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
