/*
 * Turns the arguments of namequilt-compose into a ComposeSettings. A Parser registers the options
 * with CLI11, bound either to its own raw fields or straight to the settings;
 * scan_compose_command_line runs it and then converts the raw values. That conversion has an
 * order: the character set is fixed before typed names are read, and the blank format and dry run
 * before the paths are counted. What is wrong on the way ends in command_line_error, while a
 * command line answered by a message alone comes back marked finished.
 */
#include "tools/compose/compose_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "art/row_marks.h"
#include "art/typed_text.h"
#include "base/messages.h"
#include "disk/blank_disk.h"
#include "tools/options/command_line.h"
#include "tools/options/standard_streams.h"

namespace namequilt {
namespace {

// The largest directory a disk can hold: a chain through every sector of the
// largest format, 8 entries each.
constexpr std::size_t kMostEntries = kMostSectors * kEntriesPerSector;

constexpr std::string_view kTool = "namequilt-compose";

// The three ways to call the tool, as the help and the manual page show them
// and as a wrong number of paths is told.
constexpr std::string_view kSynopsis = "[options] art disk outfile";
constexpr std::string_view kBlankSynopsis = "[options] --blank[=FORMAT] art outfile";
constexpr std::string_view kDryRunSynopsis = "[options] --dry-run art disk [outfile]";

// Callers rely on this not returning: typed_option has no value to give after it. The qualified
// call is needed because this function hides the two-argument one of the enclosing namespace.
[[noreturn]] void command_line_error(const std::string& text) {
  namequilt::command_line_error(kTool, text);
}

// Numbers on the command line are decimal, as a user writes them: CLI11 on
// its own would read "010" as 8 and "0x10" as 16. Leading zeros are dropped
// before it converts the digits.
CLI::Validator decimal_number() {
  // Edits the text in place, so it has to be registered with transform: CLI11 gives a check only a
  // copy. An empty result means the value is accepted. A sign, a space or an empty value is
  // refused.
  return CLI::Validator(
      [](std::string& text) -> std::string {
        if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
          return "Value " + text + " is not a decimal number";
        }
        // "010" becomes "10". For "000" no other digit is found, and the limit of size - 1 keeps
        // the last zero, so the text never becomes empty.
        text.erase(0, std::min(text.find_first_not_of('0'), text.size() - 1));
        return {};
      },
      "");
}

// A disk name or ID in the typed notation, `limit` codes at most. What is
// wrong with it is a command-line error like any other bad option value.
std::vector<std::uint8_t> typed_option(const std::string& text, CharacterSet set, std::size_t limit,
                                       const std::string& option) {
  // The failure's text already names the option and the column, through the prefix passed here.
  // Only its line end is taken off before it becomes a command-line error.
  try {
    return read_typed_line(text, set, limit, option + ", column ");
  } catch (const Failure& failure) {
    std::string what = failure.text;
    if (what.ends_with('\n')) what.pop_back();
    command_line_error(what);
  }
}

// --place NAME=ROW or #N=ROW: the file, by its typed name or its number in
// chain order, and the art row from 1.
FilePlace file_place(const std::string& text, CharacterSet set) {
  const std::string option = "--place " + text;
  // The last equals sign divides the two, so a name may contain one itself: "A=B=3" is the file
  // A=B on row 3.
  const std::size_t equals = text.rfind('=');
  const auto refuse = [&] {
    command_line_error("--place: \"" + text +
                       "\" is not NAME=ROW or #N=ROW (a file's name or number, an art row from 1)");
  };
  // refuse ends the run. Going on without an equals sign would take the whole text as both name
  // and row.
  if (equals == std::string::npos || equals == 0) refuse();
  const std::string row = text.substr(equals + 1);
  const std::string name = text.substr(0, equals);
  // Gives 0 for whatever is not a usable number, which works as a marker because rows and files
  // count from 1. At most 9 digits are taken, so that stoul cannot overflow.
  const auto number_of = [](const std::string& digits) -> std::size_t {
    if (digits.empty() || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
      return 0;
    }
    return static_cast<std::size_t>(std::stoul(digits));
  };
  FilePlace place;
  place.option = option;
  place.row = number_of(row);
  if (place.row == 0) refuse();
  // "#3=5" is the third file on row 5. "#0=5", "#=5" and "#AB=5" hold no file number, so their
  // left side is read as a typed name.
  if (name.size() > 1 && name[0] == '#' && number_of(name.substr(1)) != 0) {
    place.file.number = number_of(name.substr(1));
  } else {
    place.file.name = typed_option(name, set, kEntryNameLength, "--place");
  }
  return place;
}

// CLI11 keeps references to these fields and to the settings given to the constructor, so both
// must stay in place until the parse is over. The initial values are what an option that was not
// given, or not registered, leaves behind.
struct Parser {
  CLI::App app;
  std::vector<std::string> paths;
  std::string format = "auto";
  // The default comes from the kClosedDelType constant: its flag bits are masked off and the rest
  // picks the name, which scan_compose_command_line turns back into a type.
  std::string type{kFileTypeNames[kClosedDelType & kFileTypeBits]};
  ColorOptions color;
  std::string check;
  std::size_t start = 0;
  int blocks = 0;
  std::string header;
  std::string id;
  bool petscii = false;
  bool locked = false;
  int frame = 1;
  std::string area;
  std::string reverse = "control";
  std::string unplaced = "after";
  std::vector<std::string> places;
  std::string blank;
  std::string bam40 = "speeddos";
  int width = 0;
  std::string match = "exact";
  std::string background;

  // Registers just the options that `wanted` asks for. A new option therefore needs its own test
  // here, and reading it later must allow for it not being registered, which is why the scan asks
  // given_count.
  Parser(ComposeSettings& s, const OptionsWanted& wanted) {
    prepare_command_line(app, kTool,
                         "Composes a " + listed_names(image_file_types(kAllImages)) +
                             " disk's whole directory from art in one run.\n" +
                             usage_lines(kTool, {kSynopsis, kBlankSynopsis, kDryRunSynopsis}),
                         wanted);
    // --blank and --color, whose values are optional, allow theirs below.
    app.add_option("paths", paths)->group("");
    // The check admits only names from art_format_names, which lets the scan use the result of
    // art_format_named without testing it.
    if (wanted("--format")) {
      app.add_option("--format", format, "Form of the art: " + art_format_list(true))
          ->check(CLI::IsMember(art_format_names()).description(""))
          ->type_name("FORM");
    }
    if (wanted("--petscii")) {
      app.add_flag("--petscii", petscii, "Numbers and bytes are PETSCII codes, not screen codes");
    }
    if (wanted("--lower")) {
      app.add_flag("--lower", s.job.lower,
                   "Typed text and --show use the lower/upper case character set");
    }
    if (wanted("--verbose")) {
      app.add_flag("--verbose", s.job.verbose, "Say which form the art was read as");
    }
    // CLI11 runs a transform before a check, so the range is tested on the digits as
    // decimal_number leaves them.
    if (wanted("--frame")) {
      app.add_option("--frame", frame, "Editor files: the screen to take, from 1")
          ->transform(decimal_number())
          ->check(CLI::Range(1, std::numeric_limits<int>::max()).description(""))
          ->type_name("N");
    }
    // Kept as text here; the scan parses it, so that the error can show the whole value and the
    // expected form.
    if (wanted("--area")) {
      app.add_option("--area", area,
                     "Editor files: the cells to take, from 0 in the editor's coordinates")
          ->type_name("X,Y,W,H");
    }
    // The scan acts on refuse and plain alone; control leaves the selection's reverse setting as
    // it was.
    if (wanted("--reverse")) {
      app.add_option("--reverse", reverse,
                     "Editor files: a reverse cell inside a name's quotes is the control code "
                     "that shows it there (control, the default: the reverse glyphs of screen "
                     "codes $81-$9F and $C0-$DF but $8D, $94 and $CD, in both sets; the others "
                     "would end the line, act, or no byte shows them), or every reverse cell is "
                     "refused (refuse) or taken plain (plain)")
          ->check(CLI::IsMember({"control", "refuse", "plain"}).description(""))
          ->type_name("HOW");
    }
    if (wanted("--width")) {
      app.add_option("--width", width, "Screen dumps: cells a row (40 is assumed, and said)")
          ->transform(decimal_number())
          ->check(CLI::Range(1, std::numeric_limits<int>::max()).description(""))
          ->type_name("W");
    }
    if (wanted("--match")) {
      app.add_option("--match", match,
                     "Pictures: a cell is the glyph it shows exactly (exact) or the nearest "
                     "(nearest)")
          ->check(CLI::IsMember({"exact", "nearest"}).description(""))
          ->type_name("HOW");
    }
    if (wanted("--background")) {
      app.add_option("--background", background,
                     "Pictures: the background colour, a C64 colour 0-15 or #rrggbb (the commonest "
                     "is assumed)")
          ->type_name("COLOUR");
    }
    // Stays null when --start is not registered. The exclusion below needs both options to exist,
    // and CLI11 applies it in either order on the command line.
    CLI::Option* start_option = nullptr;
    if (wanted("--start")) {
      start_option = app.add_option("--start", start,
                                    "First entry that takes a row, from 1 (not with --after-files)")
                         ->transform(decimal_number())
                         ->check(CLI::Range(std::size_t{1}, kMostEntries).description(""))
                         ->type_name("N");
    }
    if (wanted("--after-files")) {
      CLI::Option* after_option = app.add_flag("--after-files", s.job.placement.after_files,
                                               "Start after the last entry with a file");
      if (start_option != nullptr) start_option->excludes(after_option);
    }
    if (wanted("--clear-rest")) {
      app.add_flag("--clear-rest", s.job.placement.clear_rest,
                   "Scratch earlier art rows after the new art (done without --start anyway)");
    }
    if (wanted("--rename-files")) {
      app.add_flag("--rename-files", s.job.placement.rename_files,
                   "Rows may land on files and rename them (art without {file} marks)");
    }
    // An option bound to a vector would otherwise go on taking arguments, and "--place A=3 art
    // disk out" would lose its paths. Each --place takes one value and is repeated for more.
    if (wanted("--place")) {
      app.add_option("--place", places,
                     "Put a file's entry on that art row, from 1, in place of its cells, as a "
                     "{file} line would (repeatable; NAME typed, or #N the N-th file)")
          ->allow_extra_args(false)
          ->type_name("NAME=ROW");
    }
    if (wanted("--unplaced")) {
      app.add_option("--unplaced", unplaced,
                     "Files the art's {file} marks leave out go after the art (after) or before")
          ->check(CLI::IsMember({"after", "before"}).description(""))
          ->type_name("WHERE");
    }
    if (wanted("--reclaim")) {
      app.add_flag("--reclaim", s.job.reclaim,
                   "A full directory track may take empty sectors that no file reaches");
    }
    if (wanted("--extend")) {
      app.add_flag("--extend", s.job.extend,
                   "A full directory track may grow onto other tracks (for release disks only)");
    }
    if (wanted("--double-sided")) {
      app.add_flag("--double-sided", s.job.double_sided,
                   "A D71 as a 1571 in double-sided mode reads it (a C128, or U0>M1): both "
                   "sides; otherwise side 0 alone, as a C64 meets it at power-on");
    }
    // As a transform, IsMember also replaces the typed value by the listed spelling, so any mix of
    // cases reaches file_type_named in the form it lists.
    if (wanted("--type")) {
      app.add_option("--type", type,
                     "File type of art rows: " + file_type_list(" or ") + " ({type} overrides)")
          ->transform(CLI::IsMember(file_type_names(), CLI::ignore_case).description(""))
          ->type_name("TYPE");
    }
    if (wanted("--locked")) {
      app.add_flag("--locked", locked, "New entries are locked");
    }
    // The upper limit is what the 16-bit block count can hold, so the scan's cast loses nothing.
    if (wanted("--blocks")) {
      app.add_option("--blocks", blocks, "Block count new entries show (no sectors are taken)")
          ->transform(decimal_number())
          ->check(CLI::Range(0, 65535).description(""))
          ->type_name("N");
    }
    if (wanted("--header")) {
      app.add_option("--header", header, "Disk name, typed, at most 16 characters");
    }
    if (wanted("--id")) {
      app.add_option("--id", id, "Disk ID, the byte after it and the DOS type, at most 5");
    }
    // A flag with a value, not an option: in "--blank art out" the word art stays a path, and
    // another format needs the equals sign. Bare --blank yields the first format in the list. The
    // replace call inserts the note right after that first name, so it depends on listed_names
    // beginning with it.
    if (wanted("--blank")) {
      std::vector<std::string> blanks = blank_format_names();
      std::string choices = listed_names(blanks);
      app.add_flag("--blank{" + blanks.front() + "}", blank,
                   "Start from a blank disk instead of a disk file: " +
                       choices.replace(blanks.front().size(), 0, " (the default)"))
          ->disable_flag_override(false)
          ->transform(CLI::IsMember(blanks, CLI::ignore_case).description(""))
          ->type_name("[=FORMAT]");
    }
    // Case is ignored, but the value is rewritten to the spelling listed here, which the scan
    // compares exactly.
    if (wanted("--bam40")) {
      app.add_option("--bam40", bam40,
                     "The BAM of --blank=40's extra tracks: speeddos (the default), dolphindos or "
                     "none")
          ->transform(
              CLI::IsMember({"speeddos", "dolphindos", "none"}, CLI::ignore_case).description(""))
          ->type_name("LAYOUT");
    }
    if (wanted("--dry-run")) {
      app.add_flag("--dry-run", s.dry_run, "Show the listing and write nothing");
    }
    if (wanted("--show")) {
      app.add_flag("--show", s.show, "Show the listing after writing");
    }
    // Works like --blank: bare --check stores fail, and a value can only be joined with an equals
    // sign.
    if (wanted("--check")) {
      app.add_flag("--check{fail}", check,
                   "Compare each row with what the listing shows; --check=warn reports and goes on")
          ->disable_flag_override(false)
          ->check(CLI::IsMember({"fail", "warn"}).description(""))
          ->type_name("[=warn]");
    }
    add_color_options(app, color,
                      "Colours for the listing of --show and --dry-run: auto, always or never",
                      wanted);
  }
};

}  // namespace

// Meaningful only once blank_format and dry_run are set. With both given, the form for a blank
// disk is shown.
std::string compose_synopsis(const ComposeSettings& settings) {
  const std::string_view synopsis = settings.blank_format != nullptr ? kBlankSynopsis
                                    : settings.dry_run               ? kDryRunSynopsis
                                                                     : kSynopsis;
  return std::string(kTool) + " " + std::string(synopsis);
}

void refuse_compose_command_line(std::string_view text) {
  namequilt::command_line_error(kTool, text);
}

std::string compose_try_help_line() {
  return try_help_line(kTool);
}

// The settings serve only as something for the parser to bind to; nothing is parsed.
std::string compose_usage_text() {
  ComposeSettings settings;
  Parser parser(settings, OptionsWanted{});
  return help_text(parser.app);
}

// Callers must look at `finished` first: when it is set, only `message` has been filled in, apart
// from what the parser itself wrote into the settings.
ComposeSettings scan_compose_command_line(std::span<const std::string_view> args) {
  ComposeSettings settings;
  Parser parser(settings, options_wanted(args));
  // The parser above may lack the option a misspelt word comes closest to, so the search uses
  // another one, built with a default OptionsWanted. It is built inside the lambda, so a command
  // line that needs no suggestion doesn't pay for it.
  const auto nearest = [](std::string_view typed) {
    ComposeSettings unused;
    const Parser whole(unused, OptionsWanted{});
    return nearest_option(whole.app, typed);
  };
  if (std::optional<std::string> message = read_command_line(parser.app, kTool, args, nearest)) {
    settings.finished = true;
    settings.message = std::move(*message);
    return settings;
  }

  const CLI::App& app = parser.app;
  settings.job.reading.format = *art_format_named(parser.format);
  settings.job.reading.code_mode = parser.petscii ? CodeMode::Petscii : CodeMode::Screencodes;
  // Decided before --place, --header and --id are converted, since their typed text is read in
  // this set. Thus --lower affects them wherever it stands on the command line.
  settings.job.reading.set =
      settings.job.lower ? CharacterSet::LowerUpper : CharacterSet::UpperGraphics;
  EditorSelection& selection = settings.job.reading.selection;
  selection.frame = parser.frame;
  // Asked by count, not by an empty text, so that an empty value is refused too instead of passing
  // as no area.
  if (given_count(app, "--area") > 0) {
    selection.area = parse_editor_area(parser.area);
    if (!selection.area) {
      command_line_error("--area: \"" + parser.area +
                         "\" is not X,Y,W,H (four numbers from 0, width and height from 1)");
    }
  }
  if (parser.reverse == "plain") selection.reverse = ReverseCells::Plain;
  if (parser.reverse == "refuse") selection.reverse = ReverseCells::Refuse;
  // Stored only when typed, so a width that was given is never replaced by the parser's
  // placeholder of 0.
  if (given_count(app, "--width") > 0) settings.job.reading.width = parser.width;
  if (parser.match == "nearest") settings.job.reading.matching.match = GlyphMatch::Nearest;
  if (given_count(app, "--background") > 0) {
    settings.job.reading.matching.background = parse_background_colour(parser.background);
    if (!settings.job.reading.matching.background) {
      command_line_error("--background: \"" + parser.background +
                         "\" is not a C64 colour (0-15) or #rrggbb");
    }
  }
  // Collects names, not values: which of these options the user gave, even when the value equals
  // the default.
  for (const std::string& option : form_option_names()) {
    if (given_count(app, option) > 0) settings.job.form_options.emplace_back(option);
  }
  if (given_count(app, "--start") > 0) settings.job.placement.start = parser.start;
  // The type goes in with the closed bit set and the locked bit is added on request: in CBM DOS
  // terms a PRG, type 2, is $82, or $C2 when locked.
  settings.job.defaults.type =
      static_cast<std::uint8_t>(kFileClosedBit | *file_type_named(parser.type));
  if (parser.locked) settings.job.defaults.type |= kLockedBit;
  settings.job.placement.unplaced_before = parser.unplaced == "before";
  for (const std::string& place : parser.places) {
    settings.job.placement.places.push_back(file_place(place, settings.job.reading.set));
  }
  // unplaced_before is false both for "after" and for no option at all; this tells the two apart.
  settings.job.unplaced_given = given_count(app, "--unplaced") > 0;
  settings.job.defaults.blocks = static_cast<std::uint16_t>(parser.blocks);
  // An empty name that was typed still counts as given and sets the header.
  if (given_count(app, "--header") > 0) {
    settings.job.header =
        typed_option(parser.header, settings.job.reading.set, kDiskNameLength, "--header");
  }
  if (given_count(app, "--id") > 0) {
    settings.job.id = typed_option(parser.id, settings.job.reading.set, kDiskIdFieldLength, "--id");
  }
  if (given_count(app, "--blank") > 0) {
    settings.blank_format = blank_format_named(parser.blank);
  }
  // Formats are compared by address. Without --blank the pointer is not that of the 40-track
  // format either, so --bam40 alone is refused, even with its default value.
  if (given_count(app, "--bam40") > 0 && settings.blank_format != &kD64FortyTracks) {
    command_line_error("--bam40 is for a blank disk of 40 tracks (--blank=40)");
  }
  settings.bam40 = parser.bam40 == "none"         ? Bam40::None
                   : parser.bam40 == "dolphindos" ? Bam40::DolphinDos
                                                  : Bam40::SpeedDos;
  if (given_count(app, "--check") > 0) {
    settings.check = parser.check == "warn" ? CheckMode::Warn : CheckMode::Fail;
  }
  if (const std::optional<ColorWhen> color = chosen_color(app, parser.color)) {
    settings.color_given = true;
    settings.color = *color;
  }

  // The paths: art, then the disk unless it is blank, then the output
  // unless nothing is written.
  const std::size_t needed = settings.blank_format != nullptr ? 2 : 3;
  // A dry run may leave out the last path. That gives exactly 3 paths with a disk file, 2 or 3 for
  // its dry run, exactly 2 with --blank, and 1 or 2 for a dry run of that.
  const std::size_t least = settings.dry_run ? needed - 1 : needed;
  auto& paths = parser.paths;
  if (paths.size() < least || paths.size() > needed) {
    command_line_error("expected: " + compose_synopsis(settings));
  }
  settings.art_path = paths[0];
  // `next` moves past the disk only when there is one: in "art disk out" the output is the third
  // path, with --blank the second. A dry run without an output leaves output_path untouched.
  std::size_t next = 1;
  if (settings.blank_format == nullptr) settings.disk_path = paths[next++];
  if (next < paths.size()) settings.output_path = paths[next];
  // "-" is standard input for the art or the disk, standard output for the
  // output; one stream cannot be two files, nor hold a listing and an image.
  if (settings.art_path == kStandardStream && settings.disk_path == kStandardStream) {
    command_line_error("the art and the disk cannot both be standard input (-)");
  }
  // A dry run is refused here as well, although it writes no image. When both options are given,
  // the message names --show.
  if (settings.output_path == kStandardStream && (settings.show || settings.dry_run)) {
    command_line_error(std::string("an output of - (standard output) cannot be given with ") +
                       (settings.show ? "--show" : "--dry-run") +
                       ": the listing would go into the image");
  }
  return settings;
}

}  // namespace namequilt
