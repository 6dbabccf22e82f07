#include "tools/options/command_line.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "base/messages.h"

#ifndef NAMEQUILT_VERSION
#define NAMEQUILT_VERSION "unknown"
#endif

namespace namequilt {
namespace {

constexpr std::size_t kMostEdits = 2;

// Help lines name a flag with an optional value as it is typed,
// "--blank[=FORMAT]", not with CLI11's "--blank{35}" notation for the value it
// takes without one, nor with a space before the value.
class HelpFormatter : public CLI::Formatter {
 public:
  std::string make_option_name(const CLI::Option* option, bool positional) const override {
    std::string name = CLI::Formatter::make_option_name(option, positional);
    for (std::size_t open = name.find('{'); open != std::string::npos; open = name.find('{')) {
      name.erase(open, name.find('}', open) - open + 1);
    }
    return name;
  }
  std::string make_option_opts(const CLI::Option* option) const override {
    std::string opts = CLI::Formatter::make_option_opts(option);
    // Options that exclude each other say so in their own words.
    opts = opts.substr(0, opts.find(" Excludes:"));
    // An optional value ("[=40]") follows its option without a space.
    if (opts.starts_with(" [=")) opts.erase(0, 1);
    return opts;
  }
  // The usage lines are in the description, in the form the manual page has.
  std::string make_usage(const CLI::App*, std::string) const override { return ""; }
};

// The arguments as CLI11 is to read them. "--header=" gives the option an
// empty value, as GNU options do, where CLI11 on its own would take the next
// argument as the value; and a flag given a value ("--dry-run=no") is
// refused, where CLI11 would read some values as "not given".
std::vector<std::string> gnu_arguments(const CLI::App& app, std::string_view tool,
                                       std::span<const std::string_view> args) {
  std::vector<std::string> given;
  bool options_ended = false;
  for (const std::string_view arg : args) {
    const std::size_t equals = arg.find('=');
    const CLI::Option* option = nullptr;
    if (!options_ended && arg.starts_with("--") && equals != std::string_view::npos) {
      option = app.get_option_no_throw(std::string(arg.substr(0, equals)));
    }
    if (option != nullptr && option->get_items_expected_max() == 0 &&
        option->get_disable_flag_override()) {
      command_line_error(tool, std::string(arg.substr(0, equals)) + " takes no value");
    }
    // "--color=" is a slip (a value forgotten), not "--color".
    if (option != nullptr && option->get_items_expected_max() == 0 && equals == arg.size() - 1) {
      command_line_error(tool, std::string(arg.substr(0, equals)) + "= needs a value after it");
    }
    if (option != nullptr && option->get_items_expected_min() > 0 && equals == arg.size() - 1) {
      given.emplace_back(arg.substr(0, equals));
      given.emplace_back();
    } else {
      given.emplace_back(arg);
    }
    options_ended = options_ended || arg == "--";
  }
  return given;
}

// The first argument CLI11 left over: an option no tool has.
void refuse_unknown_options(const CLI::App& app, std::string_view tool,
                            const NearestOption& nearest) {
  for (const std::string& extra : app.remaining()) {
    if (extra == "--") continue;
    std::string text = "unknown option " + printable_text(extra, Shown::Ascii);
    if (const std::optional<std::string> near = nearest(extra)) {
      text += "; did you mean " + *near + "?";
    } else if (!extra.starts_with("--") && extra.size() > 2) {
      // Most likely a file whose name starts with a dash.
      const std::string shown = printable_text(extra, Shown::Ascii);
      text += "; a file of that name is ./" + shown + " or -- " + shown;
    }
    command_line_error(tool, text);
  }
}

// Whether `option` has the long name `name` (without its dashes). CLI11's own
// lookups (check_lname, get_option) copy and fold the case of every name
// they compare: about a quarter of the reading of a short command line.
bool has_long_name(const CLI::Option& option, std::string_view name) {
  const std::vector<std::string>& names = option.get_lnames();
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

void prepare_command_line(CLI::App& app, std::string_view tool, std::string description,
                          const OptionsWanted& wanted) {
  app.name(std::string(tool));
  // CLI11 would take `/name` for an option on Windows; there it is a path
  // from the drive's root, and the command line is the same everywhere.
  app.allow_windows_style_options(false);
  // Unknown options are left over and refused here, with a suggestion.
  app.allow_extras(true);
  // Flags take no value; those whose values are optional allow theirs.
  app.option_defaults()->disable_flag_override();
  // A run without -h, -? or --help keeps CLI11's own help flag, which none
  // of its arguments can reach (options_wanted: a short option or --help
  // wants the whole table).
  if (wanted("-h,-?,--help")) {
    app.description(std::move(description));
    app.formatter(std::make_shared<HelpFormatter>());
    app.set_help_flag("-h,-?,--help", "Print this text and exit");
  }
  if (wanted("--version")) {
    app.set_version_flag("--version", std::string(tool) + " " + NAMEQUILT_VERSION,
                         "Print the version and exit");
  }
}

std::string try_help_line(std::string_view tool) {
  return "Try '" + std::string(tool) + " --help' for more information.\n";
}

void command_line_error(std::string_view tool, std::string_view text) {
  throw Failure{Stream::Err, std::string(text) + "\n" + try_help_line(tool), kCommandLineStatus};
}

bool OptionsWanted::operator()(std::string_view names) const {
  if (all) return true;
  // Each name up to a comma, without a "{default}" after it.
  while (!names.empty()) {
    const std::size_t comma = names.find(',');
    std::string_view name = names.substr(0, comma);
    name = name.substr(0, name.find('{'));
    if (std::find(named.begin(), named.end(), name) != named.end()) return true;
    if (comma == std::string_view::npos) break;
    names.remove_prefix(comma + 1);
  }
  return false;
}

OptionsWanted options_wanted(std::span<const std::string_view> args) {
  OptionsWanted wanted;
  wanted.all = false;
  for (const std::string_view arg : args) {
    if (arg == "--") break;  // paths from here on
    if (arg == "--help" || (arg.starts_with('-') && !arg.starts_with("--") && arg.size() > 1)) {
      wanted.all = true;
      break;
    }
    if (arg.starts_with("--")) wanted.named.push_back(arg.substr(0, arg.find('=')));
  }
  return wanted;
}

std::size_t given_count(const CLI::App& app, const std::string& name) {
  if (!name.starts_with("--")) return 0;
  for (const CLI::Option* option : app.get_options()) {
    if (has_long_name(*option, std::string_view(name).substr(2))) return option->count();
  }
  return 0;
}

std::optional<std::string> read_command_line(CLI::App& app, std::string_view tool,
                                             std::span<const std::string_view> args,
                                             const NearestOption& nearest) {
  // CLI11 takes the arguments last first.
  std::vector<std::string> reversed = gnu_arguments(app, tool, args);
  std::reverse(reversed.begin(), reversed.end());
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    return help_text(app);
  } catch (const CLI::CallForVersion& version) {
    return std::string(version.what()) + "\n";
  } catch (const CLI::ParseError& error) {
    command_line_error(tool, error.what());
  }
  refuse_unknown_options(app, tool, nearest);
  return std::nullopt;
}

void add_color_options(CLI::App& app, ColorOptions& options, const std::string& description,
                       const OptionsWanted& wanted) {
  if (wanted("--color")) {
    app.add_flag("--color{always}", options.when, description)
        ->disable_flag_override(false)
        ->check(CLI::IsMember({"auto", "always", "never"}).description(""))
        ->type_name("[=WHEN]");
  }
  if (wanted("--plain")) app.add_flag("--plain", options.plain, "The same as --color=never");
}

std::optional<ColorWhen> chosen_color(const CLI::App& app, const ColorOptions& options) {
  std::optional<ColorWhen> color;
  for (const CLI::Option* option : app.parse_order()) {
    if (has_long_name(*option, "plain")) color = ColorWhen::Never;
    if (has_long_name(*option, "color")) {
      color = options.when == "always"  ? ColorWhen::Always
              : options.when == "never" ? ColorWhen::Never
                                        : ColorWhen::Auto;
    }
  }
  return color;
}

std::string help_text(const CLI::App& app) {
  // One blank line between the parts, none at the end.
  std::string text = app.help();
  for (std::size_t at = text.find("\n\n\n"); at != std::string::npos; at = text.find("\n\n\n")) {
    text.erase(at, 1);
  }
  while (text.ends_with("\n\n")) text.pop_back();
  return text;
}

std::size_t edit_distance(std::string_view from, std::string_view to) {
  std::vector<std::size_t> row(to.size() + 1);
  for (std::size_t j = 0; j < row.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= from.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= to.size(); ++j) {
      const std::size_t above = row[j];
      row[j] =
          std::min({row[j] + 1, row[j - 1] + 1, diagonal + (from[i - 1] == to[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[to.size()];
}

std::optional<std::string> nearest_option(const CLI::App& app, std::string_view typed) {
  if (!typed.starts_with("--")) return std::nullopt;
  const std::string_view name = typed.substr(2, typed.find('=') - 2);
  std::optional<std::string> nearest;
  std::size_t best = std::min(kMostEdits, name.size() - std::min<std::size_t>(name.size(), 1));
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& candidate : option->get_lnames()) {
      const std::size_t distance = edit_distance(name, candidate);
      if (distance <= best && (!nearest || distance < best)) {
        nearest = "--" + candidate;
        best = distance;
      }
    }
  }
  return nearest;
}

std::string usage_lines(std::string_view tool, const std::vector<std::string_view>& synopses) {
  std::string text;
  for (const std::string_view synopsis : synopses) {
    text += text.empty() ? "usage: " : "       ";
    text += tool;
    text += ' ';
    text += synopsis;
    text += '\n';
  }
  return text;
}

bool styled_output(std::optional<ColorWhen> color, const char* no_color, const char* term,
                   bool output_is_terminal) {
  ColorWhen when = ColorWhen::Auto;
  if (color) {
    when = *color;
  } else if (no_color != nullptr && *no_color != '\0') {
    when = ColorWhen::Never;
  }
  switch (when) {
    case ColorWhen::Always:
      return true;
    case ColorWhen::Never:
      return false;
    case ColorWhen::Auto:
      break;
  }
  return output_is_terminal && (term == nullptr || std::string_view(term) != "dumb");
}

}  // namespace namequilt
