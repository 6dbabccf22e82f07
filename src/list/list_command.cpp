#include "list/list_command.h"

#include <cerrno>
#include <cstdio>

#include "cli.h"
#include "list/basic_program.h"
#include "list/png_render.h"
#include "list/screen_editor.h"
#include "list/terminal_render.h"
#include "messages.h"
#include "terminal.h"

namespace namequilt::list {

std::string list_usage_text() {
  std::string text = "namequilt-list by <";
  text += kContactAddress;
  text +=
      ">\n"
      "usage: namequilt-list [options] disk\n"
      "\n"
      "Options:\n"
      "  --lower     Start in the lower/upper case character set\n"
      "  --plain     Plain text, without colours and reverse video\n";
  // A build without libpng (the Windows build, for one) says so here rather
  // than only when the option is tried.
  text += png_output_available()
              ? "  --png FILE  Also draw the listing as a PNG picture into FILE\n"
              : "  --png FILE  Not available: this namequilt-list was built without libpng\n";
  text += "  -?, --help  Print this text";
  return text;
}

ListSettings scan_list_command_line(std::span<const std::string_view> args) {
  if (args.empty()) quit_with_message(list_usage_text());
  ListSettings settings;
  bool have_disk = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--lower") {
      settings.lower_case = true;
    } else if (arg == "--plain") {
      settings.plain = true;
    } else if (arg == "--png") {
      if (i + 1 == args.size()) quit_with_message("Option --png needs a file name");
      settings.png_path = std::string(args[++i]);
    } else if (arg == "--help" || arg == "-?") {
      settings.help_requested = true;
    } else if (arg.starts_with("--") || (arg.size() == 2 && arg[0] == '-')) {
      // As with namequilt, a dash and one letter is an option; so is every
      // argument that starts with two dashes. Anything else is a path.
      quit_with_format("Unrecognized option %.*s\n", static_cast<int>(arg.size()), arg.data());
    } else {
      if (have_disk) quit_with_message("Too many arguments");
      settings.disk_path = std::string(arg);
      have_disk = true;
    }
  }
  if (!have_disk && !settings.help_requested) quit_with_message(list_usage_text());
  return settings;
}

Screen list_directory(const DiskImage& image, CharacterSet set) {
  return list_program(relink_program(directory_program(image)), set);
}

int run_namequilt_list(std::span<const std::string_view> args) {
  const ListSettings settings = scan_list_command_line(args);
  if (settings.help_requested) {
    // Asked-for help is a successful run.
    std::printf("%s\n", list_usage_text().c_str());
    return 0;
  }
  const DiskImage image = load_disk_image(settings.disk_path);
  const Screen screen = list_directory(
      image, settings.lower_case ? CharacterSet::LowerUpper : CharacterSet::UpperGraphics);
  // The picture is written first, so that a failure to write it is the only
  // thing a failed run prints.
  if (settings.png_path) write_screen_png(screen, *settings.png_path);
  const bool styled = !settings.plain && standard_output_takes_styles();
  const std::string text =
      render_terminal(screen, styled ? TerminalStyle::Sgr : TerminalStyle::Plain);
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    report_system_error("Couldn't write listing", errno);
  }
  return 0;
}

}  // namespace namequilt::list
