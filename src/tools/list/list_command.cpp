#include "tools/list/list_command.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "base/contact.h"
#include "base/messages.h"
#include "listing/art_listing.h"
#include "listing/basic_program.h"
#include "listing/png_render.h"
#include "listing/screen_editor.h"
#include "listing/terminal_render.h"
#include "platform/disk_file.h"
#include "platform/file_io.h"
#include "platform/terminal.h"

namespace namequilt::list {

namespace {

[[noreturn]] void refuse(std::string text) {
  text += '\n';
  throw Failure{Stream::Err, std::move(text)};
}

std::optional<ColorWhen> color_when(std::string_view value) {
  if (value == "auto") return ColorWhen::Auto;
  if (value == "always") return ColorWhen::Always;
  if (value == "never") return ColorWhen::Never;
  return std::nullopt;
}

// "a, b or c": the names a value may take, as messages list them.
std::string choices_text(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
    text += names[i];
  }
  return text;
}

// --art (the typed form) or --art=FORM, one of the forms written.
ArtFormat art_form(std::string_view arg) {
  constexpr std::string_view kArtEquals = "--art=";
  if (arg == "--art") return ArtFormat::Typed;
  const std::string_view name = arg.substr(kArtEquals.size());
  const auto format = art_format_named(name);
  if (format && is_written_format(*format)) return *format;
  refuse("Option --art takes " + choices_text(written_art_format_names()) + ", not \"" +
         printable_argument(name) + "\"");
}

// The options that only the asm form takes, checked once all are read.
void check_asm_options(const ListSettings& settings) {
  const bool asm_form = settings.art == ArtFormat::Asm;
  if (settings.asm_syntax && !asm_form) refuse("Option --asm is for --art=asm");
  if (settings.petscii && !asm_form) refuse("Option --petscii is for --art=asm");
  if (asm_form && !settings.asm_syntax) {
    refuse("Option --art=asm needs --asm=" + choices_text(asm_syntax_names()));
  }
}

// The run of namequilt-list --art: the art of the disk on standard output,
// the notices on standard error. Returns the exit status of a successful run.
int run_art_listing(const ListSettings& settings) {
  // The art is the names alone: no picture, no screen.
  if (settings.png_path) {
    throw Failure{Stream::Err, "Options --art and --png cannot be used together\n"};
  }
  if (settings.view == ListingView::MachineScreen) {
    throw Failure{Stream::Err, "Options --art and --screen cannot be used together\n"};
  }
  // Bytes that are no text would only garble a terminal.
  if (is_binary_format(*settings.art)) {
    if (standard_output_is_terminal()) {
      throw Failure{Stream::Err, std::string("Option --art=") + art_format_name(*settings.art) +
                                     " writes bytes, not text: send the standard output to a "
                                     "file\n"};
    }
    set_standard_output_binary();
  }
  const DiskImage image = load_disk_image(settings.disk_path);
  ArtWriting writing;
  writing.format = *settings.art;
  writing.set = settings.lower_case ? CharacterSet::LowerUpper : CharacterSet::UpperGraphics;
  if (settings.asm_syntax) writing.syntax = *settings.asm_syntax;
  writing.code_mode = settings.petscii ? CodeMode::Petscii : CodeMode::Screencodes;
  const ArtListing listing = art_listing(image, writing);
  if (std::fwrite(listing.text.data(), 1, listing.text.size(), stdout) != listing.text.size() ||
      std::fflush(stdout) != 0) {
    report_system_error("Couldn't write listing", errno);
  }
  for (const std::string& notice : listing.notices) {
    std::fprintf(stderr, "namequilt-list: %s", notice.c_str());
  }
  // As with the listing: the names before a bad link are shown, then it is
  // reported.
  if (listing.bad_link) throw Failure{Stream::Err, bad_chain_link_message(*listing.bad_link)};
  return 0;
}

}  // namespace

void write_screen_png(const Screen& screen, const std::string& path,
                      const std::optional<ProtectedFile>& protected_file) {
  const std::vector<std::uint8_t> bytes = encode_screen_png(screen);
  replace_file_atomically(path, bytes, "Couldn't write PNG file", protected_file);
}

int run_namequilt_list(std::span<const std::string_view> args) {
  const ListSettings settings = scan_list_command_line(args);
  if (settings.help_requested) {
    // Asked-for help is a successful run.
    std::printf("%s\n", list_usage_text().c_str());
    return 0;
  }
  if (settings.art) return run_art_listing(settings);
  const DiskImage image = load_disk_image(settings.disk_path);
  const DirectoryListing listing = list_directory(
      image, settings.lower_case ? CharacterSet::LowerUpper : CharacterSet::UpperGraphics,
      settings.view);
  // The picture is written first, so that a failure to write it is the only
  // thing a failed run prints. A damaged chain gives no picture.
  if (settings.png_path && !listing.bad_link) {
    write_screen_png(
        listing.screen, *settings.png_path,
        protect_file(settings.disk_path, "Couldn't write output file: Output is the disk file"));
  }
  const bool styled = styled_output(settings.color, std::getenv("NO_COLOR"), std::getenv("TERM"),
                                    standard_output_takes_styles());
  const std::string text =
      render_terminal(listing.screen, styled ? TerminalStyle::Sgr : TerminalStyle::Plain);
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    report_system_error("Couldn't write listing", errno);
  }
  if (listing.bad_link) throw Failure{Stream::Err, bad_chain_link_message(*listing.bad_link)};
  return 0;
}

std::string list_usage_text() {
  std::string text = "namequilt-list by <";
  text += kContactAddress;
  text +=
      ">\n"
      "usage: namequilt-list [options] disk\n"
      "\n"
      "Options:\n"
      "  --screen        Show the machine's 25 rows as LIST leaves them, with the\n"
      "                  start-up and LOAD lines above and the scrolling\n"
      "  --lower         Start in the lower/upper case character set\n"
      "  --color[=WHEN]  Colours and reverse video: auto (on a terminal, the\n"
      "                  default; never if NO_COLOR is set), always or never\n"
      "  --plain         The same as --color=never\n";
  // A build without libpng (the Windows build, for one) says so here rather
  // than only when the option is tried.
  text += png_output_available()
              ? "  --png FILE      Also draw the listing as a PNG picture into FILE\n"
              : "  --png FILE      Not available: built without libpng\n";
  text +=
      "  --art[=FORM]    Print the entries' names as art, one row each: typed (the\n"
      "                  default), numbers (PETSCII), petmate, c-array, seq, screen,\n"
      "                  screen-prg (load address $0400) or asm; the binary forms\n"
      "                  (seq, screen, screen-prg) only into a file or a pipe\n"
      "  --asm=SYNTAX    For --art=asm: kickass, acme, ca65 or 64tass\n"
      "  --petscii       For --art=asm: PETSCII codes instead of screen codes\n";
  text += "  -?, --help      Print this text";
  return text;
}

std::string printable_argument(std::string_view arg) {
  std::string text;
  for (const char c : arg) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      text += c;
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", unsigned{byte});
      text += escaped;
    }
  }
  return text;
}

ListSettings scan_list_command_line(std::span<const std::string_view> args) {
  if (args.empty()) refuse(list_usage_text());
  ListSettings settings;
  bool have_disk = false;
  constexpr std::string_view kColorEquals = "--color=";
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--screen") {
      settings.view = ListingView::MachineScreen;
    } else if (arg == "--lower") {
      settings.lower_case = true;
    } else if (arg == "--plain") {
      settings.color = ColorWhen::Never;
    } else if (arg == "--color") {
      settings.color = ColorWhen::Always;
    } else if (arg.starts_with(kColorEquals)) {
      const std::string_view value = arg.substr(kColorEquals.size());
      settings.color = color_when(value);
      if (!settings.color) {
        refuse("Option --color takes auto, always or never, not \"" + printable_argument(value) +
               "\"");
      }
    } else if (arg == "--png") {
      if (i + 1 == args.size()) refuse("Option --png needs a file name");
      settings.png_path = std::string(args[++i]);
    } else if (arg == "--art" || arg.starts_with("--art=")) {
      settings.art = art_form(arg);
    } else if (arg.starts_with("--asm=")) {
      const std::string_view name = arg.substr(6);
      settings.asm_syntax = asm_syntax_named(name);
      if (!settings.asm_syntax) {
        refuse("Option --asm takes " + choices_text(asm_syntax_names()) + ", not \"" +
               printable_argument(name) + "\"");
      }
    } else if (arg == "--petscii") {
      settings.petscii = true;
    } else if (arg == "--help" || arg == "-?") {
      settings.help_requested = true;
    } else if (arg.starts_with("--") || (arg.size() == 2 && arg[0] == '-')) {
      // As with namequilt, a dash and one letter is an option; so is every
      // argument that starts with two dashes. Anything else is a path.
      refuse("Unrecognized option " + printable_argument(arg));
    } else {
      if (have_disk) refuse("Too many arguments");
      settings.disk_path = std::string(arg);
      have_disk = true;
    }
  }
  if (!have_disk && !settings.help_requested) refuse(list_usage_text());
  check_asm_options(settings);
  return settings;
}

}  // namespace namequilt::list
