#include "run.h"

#include "art/code_rules.h"
#include "art/number_list.h"
#include "cli.h"
#include "d64/directory_writer.h"
#include "file_io.h"
#include "messages.h"

namespace namequilt {

ArtBuffer art_from_source(std::vector<std::uint8_t> source, SourceMode source_mode,
                          CodeMode code_mode) {
  // A binary source is the art itself; taking it over keeps one copy in memory.
  ArtBuffer art = source_mode == SourceMode::Text ? load_text_art(source) : std::move(source);
  if (art.size() % kRowLength != 0) quit_with_message("Art length must be a multiple of 16");
  if (code_mode == CodeMode::Screencodes) {
    convert_screencode_art(art);
  } else {
    check_petscii_art(art);
  }
  return art;
}

int run_namequilt(std::span<const std::string_view> args) {
  const RunSettings settings = scan_command_line(args);
  // Every test on the art comes before the disk is opened, and the output is
  // written only once everything has passed, so a failed run changes no file.
  const ArtBuffer art =
      art_from_source(read_whole_file(settings.source_path, "Couldn't open source file"),
                      settings.source_mode, settings.code_mode);
  DiskImage image = load_disk_image(settings.disk_path);
  write_directory_art(image, art);
  save_disk_image(image, settings.output_path);
  return 0;
}

}  // namespace namequilt
