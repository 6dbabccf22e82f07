#include "tools/list/list_command.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "base/contact.h"
#include "base/messages.h"
#include "jobs/list_job.h"
#include "listing/basic_program.h"
#include "listing/gif_render.h"
#include "listing/png_render.h"
#include "listing/screen_editor.h"
#include "listing/terminal_render.h"
#include "platform/disk_file.h"
#include "platform/file_io.h"
#include "platform/standard_output.h"
#include "platform/terminal.h"

namespace namequilt::list {

namespace {

[[noreturn]] void refuse(std::string text) {
  text += '\n';
  throw Failure{Stream::Err, std::move(text)};
}

// The Windows build never has giflib; elsewhere the package to build with.
#if defined(_WIN32)
constexpr const char* kGifNotAvailable = "  --gif FILE      Not available in the Windows build\n";
#else
constexpr const char* kGifNotAvailable =
    "  --gif FILE      Not available: built without giflib (libgif-dev)\n";
#endif

std::optional<ColorWhen> color_when(std::string_view value) {
  if (value == "auto") return ColorWhen::Auto;
  if (value == "always") return ColorWhen::Always;
  if (value == "never") return ColorWhen::Never;
  return std::nullopt;
}

// --art (the typed form) or --art=FORM, one of the forms written.
ArtFormat art_form(std::string_view arg) {
  constexpr std::string_view kArtEquals = "--art=";
  if (arg == "--art") return ArtFormat::Typed;
  const std::string_view name = arg.substr(kArtEquals.size());
  const auto format = art_format_named(name);
  if (format && is_written_format(*format)) return *format;
  refuse("Option --art takes " + written_art_format_list() + ", not \"" +
         printable_text(name, Shown::Ascii) + "\"");
}

// The options that only the asm form takes, checked once all are read.
void check_asm_options(const ListSettings& settings) {
  const bool asm_form = settings.art == ArtFormat::Asm;
  if (settings.asm_syntax && !asm_form) refuse("Option --asm is for --art=asm");
  if (settings.petscii && !asm_form) refuse("Option --petscii is for --art=asm");
  if (asm_form && !settings.asm_syntax) {
    refuse("Option --art=asm needs --asm=" + listed_names(asm_syntax_names()));
  }
}

}  // namespace

void write_screen_png(const Screen& screen, const std::string& path,
                      const std::optional<ProtectedFile>& protected_file) {
  const std::vector<std::uint8_t> bytes = encode_screen_png(screen);
  replace_file_atomically(path, bytes, "Couldn't write PNG file", protected_file);
}

void write_listing_gif(const ListingPlay& play, const std::string& path,
                       const std::optional<ProtectedFile>& protected_file) {
  const std::vector<std::uint8_t> bytes = encode_listing_gif(play);
  replace_file_atomically(path, bytes, "Couldn't write GIF file", protected_file);
}

int run_namequilt_list(std::span<const std::string_view> args) {
  const ListSettings settings = scan_list_command_line(args);
  if (settings.help_requested) {
    // Asked-for help is a successful run.
    write_standard_output(list_usage_text() + "\n", "Couldn't write standard output");
    return 0;
  }
  ListJob job;
  job.view = settings.view;
  job.set = settings.lower_case ? CharacterSet::LowerUpper : CharacterSet::UpperGraphics;
  if (settings.art) {
    ArtWriting writing;
    writing.format = *settings.art;
    writing.set = job.set;
    if (settings.asm_syntax) writing.syntax = *settings.asm_syntax;
    writing.code_mode = settings.petscii ? CodeMode::Petscii : CodeMode::Screencodes;
    job.art = writing;
  }
  job.played = settings.gif_path.has_value();
  if (settings.art) {
    // The art is the names alone: no picture, no screen.
    if (settings.png_path) {
      throw Failure{Stream::Err, "Options --art and --png cannot be used together\n"};
    }
    if (settings.gif_path) {
      throw Failure{Stream::Err, "Options --art and --gif cannot be used together\n"};
    }
    if (settings.view == ListingView::MachineScreen) {
      throw Failure{Stream::Err, "Options --art and --screen cannot be used together\n"};
    }
    // Bytes that are no text would only garble a terminal.
    if (is_binary_format(*settings.art) && standard_output_is_terminal()) {
      throw Failure{Stream::Err, std::string("Option --art=") + art_format_name(*settings.art) +
                                     " writes bytes, not text: send the standard output to a "
                                     "file\n"};
    }
  }
  const DiskImage image = load_disk_image(settings.disk_path);
  if (!settings.art) {
    job.styled = styled_output(settings.color, std::getenv("NO_COLOR"), std::getenv("TERM"),
                               standard_output_takes_styles());
  }
  const ListedDisk listed = list_disk(image, job);
  // The pictures are written first, so that a failure to write one is the
  // only thing a failed run prints. A damaged chain gives no picture.
  if (!listed.bad_link && (settings.png_path || settings.gif_path)) {
    const std::optional<ProtectedFile> disk =
        protect_file(settings.disk_path, "Couldn't write output file: Output is the disk file");
    if (settings.png_path) write_screen_png(listed.screen, *settings.png_path, disk);
    if (settings.gif_path) write_listing_gif(listed.play, *settings.gif_path, disk);
  }
  write_standard_output(listed.text, "Couldn't write listing");
  for (const std::string& notice : listed.notices) {
    std::fputs(printable_text("namequilt-list: " + notice).c_str(), stderr);
  }
  // The entries before a bad link are shown, then it is reported.
  if (listed.bad_link) throw Failure{Stream::Err, bad_chain_link_message(*listed.bad_link)};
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
  text += gif_output_available()
              ? "  --gif FILE      Also draw the listing as it plays, as an animated GIF, into\n"
                "                  FILE\n"
              : kGifNotAvailable;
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
        refuse("Option --color takes auto, always or never, not \"" +
               printable_text(value, Shown::Ascii) + "\"");
      }
    } else if (arg == "--png") {
      if (i + 1 == args.size()) refuse("Option --png needs a file name");
      settings.png_path = std::string(args[++i]);
    } else if (arg == "--gif") {
      if (i + 1 == args.size()) refuse("Option --gif needs a file name");
      settings.gif_path = std::string(args[++i]);
    } else if (arg == "--art" || arg.starts_with("--art=")) {
      settings.art = art_form(arg);
    } else if (arg.starts_with("--asm=")) {
      const std::string_view name = arg.substr(6);
      settings.asm_syntax = asm_syntax_named(name);
      if (!settings.asm_syntax) {
        refuse("Option --asm takes " + listed_names(asm_syntax_names()) + ", not \"" +
               printable_text(name, Shown::Ascii) + "\"");
      }
    } else if (arg == "--petscii") {
      settings.petscii = true;
    } else if (arg == "--help" || arg == "-?") {
      settings.help_requested = true;
    } else if (arg.starts_with("--") || (arg.size() == 2 && arg[0] == '-')) {
      // As with namequilt, a dash and one letter is an option; so is every
      // argument that starts with two dashes. Anything else is a path.
      refuse("Unrecognized option " + printable_text(arg, Shown::Ascii));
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
