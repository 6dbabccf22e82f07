// The command line of namequilt-compose and namequilt-list, read with CLI11
// in one way: the same help and version options, the same GNU-style values,
// the same help layout and the same command-line errors (status
// kCommandLineStatus, with the next step to take).
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace namequilt {

// When to style: --color=WHEN of the tools that print a listing.
enum class ColorWhen { Auto, Always, Never };

// Whether a listing is written with SGR sequences: as --color says; without
// it never when NO_COLOR is set and not empty, else auto. Auto styles a
// terminal whose TERM is not "dumb". The environment values may be null.
bool styled_output(std::optional<ColorWhen> color, const char* no_color, const char* term,
                   bool output_is_terminal);

// A command-line error of `tool`: `text`, then where to read more.
[[noreturn]] void command_line_error(std::string_view tool, std::string_view text);

// The line a command-line error ends in: "Try 'TOOL --help' for more
// information.", with its line feed.
std::string try_help_line(std::string_view tool);

// The options a run's arguments name, so that a tool adds only those to its
// table: building CLI11's whole table is most of a short run's start-up. A
// run that asks for help, or gives any short option, wants the whole table.
struct OptionsWanted {
  bool all = true;
  std::vector<std::string_view> named;  // "--name" of each "--name" and "--name=value"
  // Whether the option of these CLI11 names ("--blank{35}", "-h,--help") is wanted.
  bool operator()(std::string_view names) const;
};
OptionsWanted options_wanted(std::span<const std::string_view> args);

// Sets up `app` for `tool` (e.g. "namequilt-list"): -h, -? and --help,
// --version, flags that take no value unless they allow one, no
// Windows-style "/option", and `description` (the first help lines, with the
// synopses) above the options. The help and version options and the help's
// layout are set up only where `wanted`: a run that names none of them never
// shows them.
void prepare_command_line(CLI::App& app, std::string_view tool, std::string description,
                          const OptionsWanted& wanted = {});

// The times the option of the long name `name` ("--lower") was given; 0 also
// when it is not in the table.
std::size_t given_count(const CLI::App& app, const std::string& name);

// The nearest option of the tool's whole table to an unknown one, for the
// message (see nearest_option); the table read may hold only what was named.
using NearestOption = std::function<std::optional<std::string>(std::string_view typed)>;

// Reads `args` (those after the program name) into `app`. Returns the text
// to print on standard output when the run is over once the command line is
// read (help, version); nothing when the run goes on. Any error stops the run
// as a command-line error: an unknown option with the nearest real one when
// it is within two edits.
std::optional<std::string> read_command_line(CLI::App& app, std::string_view tool,
                                             std::span<const std::string_view> args,
                                             const NearestOption& nearest);

// --color[=WHEN] and --plain, the same in both tools, as read.
struct ColorOptions {
  std::string when;
  bool plain = false;
};

// Adds --color[=WHEN] (always when no value is given; `description` says
// what it colours) and --plain (--color=never) to `app`, read into `options`,
// each where `wanted`.
void add_color_options(CLI::App& app, ColorOptions& options, const std::string& description,
                       const OptionsWanted& wanted);

// The last of --color and --plain given, if any.
std::optional<ColorWhen> chosen_color(const CLI::App& app, const ColorOptions& options);

// The help text, ending in a line feed.
std::string help_text(const CLI::App& app);

// The number of single-character insertions, deletions and replacements that
// make `from` into `to`.
std::size_t edit_distance(std::string_view from, std::string_view to);

// The long option of `app` nearest to `typed` (an unknown "--name", with or
// without "=value"), when it is within two edits and nearer than the name is
// long; nothing otherwise.
std::optional<std::string> nearest_option(const CLI::App& app, std::string_view typed);

// The synopsis lines "usage: LINE" and "       LINE" for the help text.
std::string usage_lines(std::string_view tool, const std::vector<std::string_view>& synopses);

}  // namespace namequilt
