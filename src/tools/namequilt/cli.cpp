/*
 * Sorts the arguments in one pass into option letters, a help request and up to three paths, and
 * returns them as settings or stops the run with a message. Unknown options and a fourth path stop
 * it during the pass, help and missing paths after it.
 */
#include "tools/namequilt/cli.h"

#include <array>
#include <string_view>

#include "base/messages.h"

namespace namequilt {
namespace {

// Where bug reports and questions go; the usage banner shows it.
constexpr std::string_view kContactAddress = "namequilt@example.org";

}  // namespace

std::string usage_text() {
  std::string text = "namequilt by <";
  text += kContactAddress;
  text +=
      ">\n"
      "usage: namequilt [options] src disk outfile\n"
      "\n"
      "Options:\n"
      "  -t  Source file is a text file\n"
      "  -b  Source file is a binary file\n"
      "  -s  Source file is a list of screencodes\n"
      "  -p  Source file is a list of petscii codes";
  return text;
}

RunSettings scan_command_line(std::span<const std::string_view> args) {
  if (args.empty()) quit_with_message(usage_text());

  RunSettings settings;
  bool help_requested = false;
  // Points into `settings`, so paths fill source, disk and output in the order typed, wherever
  // options stand between them.
  std::array<std::string*, 3> paths{&settings.source_path, &settings.disk_path,
                                    &settings.output_path};
  std::size_t path_count = 0;

  for (const std::string_view arg : args) {
    // Just two-character arguments are read as options: "-tb" or a lone "-" counts as a path.
    if (arg.size() == 2 && arg[0] == '-') {
      switch (arg[1]) {
        case 't':
          settings.source_mode = SourceMode::Text;
          break;
        case 'b':
          settings.source_mode = SourceMode::Binary;
          break;
        case 's':
          // Separate from -t and -b, so "-b -p" sets both modes; of -s and -p the last wins.
          settings.code_mode = CodeMode::Screencodes;
          break;
        case 'p':
          settings.code_mode = CodeMode::Petscii;
          break;
        case '?':
          help_requested = true;
          break;
        default:
          quit_with_format("Unrecognized option -%c\n", arg[1]);
      }
    } else if (arg == "--help") {
      help_requested = true;
    } else {
      if (path_count == paths.size()) quit_with_message("Too many arguments");
      *paths[path_count++] = std::string(arg);
    }
  }
  // Checked after the loop, so "-? -x" reports -x, not the usage text.
  if (help_requested || path_count < paths.size()) quit_with_message(usage_text());
  return settings;
}

}  // namespace namequilt
