#include "tools/list/list_command.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "base/messages.h"
#include "disk/disk_image.h"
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
#include "tools/options/command_line.h"
#include "tools/options/standard_streams.h"

namespace namequilt::list {

namespace {

constexpr std::string_view kTool = "namequilt-list";
constexpr std::string_view kSynopsis = "[options] disk";
constexpr std::string_view kArtSynopsis = "[options] --art[=form] [--asm=syntax] [--petscii] disk";

// The Windows build never has giflib; elsewhere the package to build with.
#if defined(_WIN32)
constexpr const char* kGifNotAvailable = "Not available in the Windows build";
#else
constexpr const char* kGifNotAvailable = "Not available: built without giflib (libgif-dev)";
#endif

// Options that cannot be given together, and why.
[[noreturn]] void refuse_together(std::string_view first, std::string_view second) {
  command_line_error(
      kTool, std::string(first) + " and " + std::string(second) + " cannot be used together");
}

struct Parser {
  CLI::App app;
  std::vector<std::string> paths;
  ColorOptions color;
  std::string art;
  std::string asm_syntax;
  bool screen = false;
  bool lower = false;
  bool petscii = false;

  Parser(ListSettings& s, const OptionsWanted& wanted) {
    prepare_command_line(app, kTool,
                         "Shows a " + listed_names(image_file_types(kAllImages)) +
                             " disk image's directory as a C64 lists it.\n" +
                             usage_lines(kTool, {kSynopsis, kArtSynopsis}),
                         wanted);
    app.add_option("paths", paths)->group("");
    if (wanted("--screen")) {
      app.add_flag("--screen", screen, "The machine's 25 rows as LIST leaves them, LOAD above");
    }
    if (wanted("--lower")) {
      app.add_flag("--lower", lower, "Start in the lower/upper case character set");
    }
    add_color_options(app, color,
                      "Colours and reverse video: auto (on a terminal), always or never", wanted);
    // A build without libpng (the Windows build, for one) says so here rather
    // than only when the option is tried.
    if (wanted("--png")) {
      app.add_option("--png", s.png_path,
                     png_output_available()
                         ? "Also draw the listing as a PNG picture into FILE; - is "
                           "standard output, instead of the listing"
                         : "Not available: built without libpng")
          ->type_name("FILE");
    }
    if (wanted("--gif")) {
      app.add_option("--gif", s.gif_path,
                     gif_output_available() ? "Also draw the listing as it plays, as an animated "
                                              "GIF, into FILE; - is standard output, instead "
                                              "of the listing"
                                            : kGifNotAvailable)
          ->type_name("FILE");
    }
    if (wanted("--art")) {
      app.add_flag("--art{typed}", art,
                   "The entries as art, files as {file NAME} in the typed form: " +
                       written_art_format_list() +
                       "; typed is the default, numbers are PETSCII, screen-prg loads at $0400, "
                       "and the binary forms (seq, screen, screen-prg) go only into a file or a "
                       "pipe")
          ->disable_flag_override(false)
          ->check(CLI::IsMember(written_art_format_names()).description(""))
          ->type_name("[=FORM]");
    }
    if (wanted("--asm")) {
      app.add_option("--asm", asm_syntax, "For --art=asm: " + listed_names(asm_syntax_names()))
          ->check(CLI::IsMember(asm_syntax_names()).description(""))
          ->type_name("SYNTAX");
    }
    if (wanted("--petscii")) {
      app.add_flag("--petscii", petscii, "For --art=asm: PETSCII codes instead of screen codes");
    }
    if (wanted("--double-sided")) {
      app.add_flag("--double-sided", s.job.double_sided,
                   "A D71 as a 1571 in double-sided mode lists it (a C128, or U0>M1): both "
                   "sides; otherwise side 0 alone, as a C64 meets it at power-on");
    }
    if (wanted("--explain")) {
      app.add_flag("--explain", s.job.explain,
                   "After the listing, each name's bytes and what the drive, LIST and the screen "
                   "editor do with every byte that is not a plain character");
    }
  }
};

// A picture's bytes into `path`, replaced atomically, or alone onto standard
// output for "-".
void write_picture(std::span<const std::uint8_t> bytes, const std::string& path,
                   const char* failure_text, std::span<const ProtectedFile> protected_inputs) {
  if (path == kStandardStream) return save_to_standard_output(bytes, failure_text);
  replace_file_atomically(path, bytes, failure_text, protected_inputs);
}

}  // namespace

void write_screen_png(const Screen& screen, const std::string& path,
                      std::span<const ProtectedFile> protected_inputs) {
  write_picture(encode_screen_png(screen), path, "Couldn't write PNG file", protected_inputs);
}

void write_listing_gif(const ListingPlay& play, const std::string& path,
                       std::span<const ProtectedFile> protected_inputs) {
  write_picture(encode_listing_gif(play), path, "Couldn't write GIF file", protected_inputs);
}

namespace {

// Whether a picture goes to standard output ("-").
bool picture_on_standard_output(const ListSettings& settings) {
  return settings.png_path == kStandardStream || settings.gif_path == kStandardStream;
}

// A picture on standard output goes to a file or a pipe, never onto a
// terminal, nor into the disk it is drawn from.
void check_picture_on_standard_output(const ListSettings& settings) {
  const bool png = settings.png_path == kStandardStream;
  const auto refuse = [&](const std::string& why) {
    throw Failure{Stream::Err, std::string("standard output: Couldn't write ") +
                                   (png ? "PNG" : "GIF") + " file: " + why + "\n"};
  };
  if (standard_output_is_terminal()) {
    refuse(std::string("it is a terminal; send it to a file (> out.") + (png ? "png" : "gif") +
           ") or a pipe");
  }
  const std::optional<FileIdentity> output = identity_of_standard_output();
  const std::optional<ProtectedFile> disk = protect_input(settings.disk_path, "");
  if (output && disk && disk->identity == *output) refuse("Output is the disk file");
}

// Where a name that is not there yet leads: through the symbolic links to
// the name that a save would create.
std::string name_to_create(const std::string& path) {
  constexpr int kMostLinks = 40;
  std::filesystem::path name(std::u8string(path.begin(), path.end()));
  for (int link = 0; link < kMostLinks; ++link) {
    std::error_code error;
    if (!std::filesystem::is_symlink(name, error)) break;
    const std::filesystem::path target = std::filesystem::read_symlink(name, error);
    if (error) break;
    name = target.is_absolute() ? target : name.parent_path() / target;
  }
  const std::u8string created = name.u8string();
  return std::string(created.begin(), created.end());
}

// Whether two output names lead to one file: the same name, the same file,
// or, for files not there yet, the same name in the same folder.
bool one_output_file(const std::string& first, const std::string& second) {
  if (first == second) return true;
  // Standard output is the file /dev/stdout names, where there is one.
  const auto file_of = [](const std::string& path) {
    return path == kStandardStream ? std::string("/dev/stdout") : name_to_create(path);
  };
  const std::string a = file_of(first);
  const std::string b = file_of(second);
  const std::optional<FileIdentity> a_file = identity_of_file(a);
  const std::optional<FileIdentity> b_file = identity_of_file(b);
  if (a_file || b_file) return a_file == b_file;
  const auto folder_and_name = [](const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos
               ? std::pair<std::string, std::string>(".", path)
               : std::pair<std::string, std::string>(slash == 0 ? "/" : path.substr(0, slash),
                                                     path.substr(slash + 1));
  };
  const auto [a_folder, a_name] = folder_and_name(a);
  const auto [b_folder, b_name] = folder_and_name(b);
  const std::optional<FileIdentity> a_place = identity_of_file(a_folder);
  return a_name == b_name && a_place && a_place == identity_of_file(b_folder);
}

}  // namespace

int run_namequilt_list(std::span<const std::string_view> args) {
  const ListSettings settings = scan_list_command_line(args);
  if (settings.message) {
    // Asked-for help is a successful run.
    write_standard_output(*settings.message, "Couldn't write standard output");
    return 0;
  }
  ListJob job = settings.job;
  const bool picture_out = picture_on_standard_output(settings);
  if (picture_out) check_picture_on_standard_output(settings);
  // Bytes that are no text would only garble a terminal.
  if (job.art && is_binary_format(job.art->format) && standard_output_is_terminal()) {
    throw Failure{Stream::Err, std::string("Option --art=") + art_format_name(job.art->format) +
                                   " writes bytes, not text: send the standard output to a "
                                   "file\n"};
  }
  // "-" is standard input.
  const std::string disk_name = input_name(settings.disk_path);
  const DiskImage image =
      with_context(disk_name, [&] { return load_input_disk(settings.disk_path); });
  if (!job.art) {
    job.styled = styled_output(settings.color, std::getenv("NO_COLOR"), std::getenv("TERM"),
                               standard_output_takes_styles());
  }
  const ListedDisk listed = list_disk(image, job);
  // The pictures are written first, so that a failure to write one is the
  // only thing a failed run prints. A damaged chain gives no picture.
  if (!listed.bad_link && (settings.png_path || settings.gif_path)) {
    const std::vector<ProtectedFile> disk = protected_files(
        {protect_input(settings.disk_path, "Couldn't write output file: Output is the disk file")});
    if (settings.png_path) {
      saving_to(*settings.png_path,
                [&] { write_screen_png(listed.screen, *settings.png_path, disk); });
    }
    if (settings.gif_path) {
      saving_to(*settings.gif_path,
                [&] { write_listing_gif(listed.play, *settings.gif_path, disk); });
    }
  }
  // A picture on standard output is all it holds.
  if (!picture_out) write_standard_output(listed.text, "Couldn't write listing");
  for (const std::string& notice : listed.notices) {
    std::fputs(printable_text(std::string(kTool) + ": " + notice).c_str(), stderr);
  }
  // The entries before a bad link are shown, then it is reported.
  if (listed.bad_link) {
    throw in_context(Failure{Stream::Err, bad_chain_link_message(*listed.bad_link)}, disk_name);
  }
  return 0;
}

// Nothing is parsed here: the parser is built with the whole option table just to print its help.
std::string list_usage_text() {
  ListSettings settings;
  Parser parser(settings, OptionsWanted{});
  return help_text(parser.app);
}

ListSettings scan_list_command_line(std::span<const std::string_view> args) {
  ListSettings settings;
  Parser parser(settings, options_wanted(args));
  const auto nearest = [](std::string_view typed) {
    ListSettings unused;
    const Parser whole(unused, OptionsWanted{});
    return nearest_option(whole.app, typed);
  };
  if (std::optional<std::string> message = read_command_line(parser.app, kTool, args, nearest)) {
    settings.message = std::move(*message);
    return settings;
  }
  ListJob& job = settings.job;
  if (parser.screen) job.view = ListingView::MachineScreen;
  job.set = parser.lower ? CharacterSet::LowerUpper : CharacterSet::UpperGraphics;
  job.played = settings.gif_path.has_value();
  settings.color = chosen_color(parser.app, parser.color);
  if (given_count(parser.app, "--art") > 0) {
    ArtWriting& writing = job.art.emplace();
    writing.format = *art_format_named(parser.art);
    writing.set = job.set;
    writing.code_mode = parser.petscii ? CodeMode::Petscii : CodeMode::Screencodes;
    // The art is the names alone: no picture, no screen.
    if (settings.png_path) refuse_together("--art", "--png");
    if (settings.gif_path) refuse_together("--art", "--gif");
    if (job.view == ListingView::MachineScreen) refuse_together("--art", "--screen");
    if (job.explain) refuse_together("--art", "--explain");
  }
  // Two pictures in one file would leave only the last.
  if (settings.png_path && settings.gif_path &&
      one_output_file(*settings.png_path, *settings.gif_path)) {
    command_line_error(kTool, "--png and --gif name one file (" +
                                  printable_text(*settings.png_path, Shown::Ascii) +
                                  "): give each picture its own");
  }
  // A picture on standard output takes it whole: the listing, and the
  // explanations that follow it, are not shown.
  if (job.explain && picture_on_standard_output(settings)) {
    refuse_together("--explain", settings.png_path == kStandardStream ? "--png -" : "--gif -");
  }
  // --asm and --petscii are for the asm form alone, which needs --asm.
  const bool asm_given = given_count(parser.app, "--asm") > 0;
  const bool asm_form = job.art && job.art->format == ArtFormat::Asm;
  if (asm_given && !asm_form) command_line_error(kTool, "--asm is for --art=asm");
  if (parser.petscii && !asm_form) command_line_error(kTool, "--petscii is for --art=asm");
  if (asm_form && !asm_given) {
    command_line_error(kTool, "--art=asm needs --asm=" + listed_names(asm_syntax_names()));
  }
  if (asm_form) job.art->syntax = *asm_syntax_named(parser.asm_syntax);
  // The explanations follow the whole listing, whose rows they name.
  if (job.explain && job.view == ListingView::MachineScreen) {
    refuse_together("--explain", "--screen");
  }
  if (parser.paths.size() != 1) {
    command_line_error(kTool, "expected: " + std::string(kTool) + " " +
                                  std::string(job.art ? kArtSynopsis : kSynopsis));
  }
  settings.disk_path = parser.paths.front();
  return settings;
}

}  // namespace namequilt::list
