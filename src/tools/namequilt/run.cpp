#include "tools/namequilt/run.h"

#include <optional>

#include "art/source_art.h"
#include "base/messages.h"
#include "disk/directory_writer.h"
#include "platform/disk_file.h"
#include "platform/file_io.h"
#include "tools/namequilt/cli.h"

namespace namequilt {
ArtBuffer art_from_text_file(const std::string& path, CodeMode code_mode) {
  constexpr const char* kSourceFailure = "Couldn't open source file";
  // The number reader stops at a zero byte: nothing after it is read.
  FileContent content = map_whole_file(path, kSourceFailure, ReadEnd::FirstZeroByte);
  std::optional<ArtBuffer> art;
  try {
    art = art_from_text(content.bytes, code_mode);
  } catch (const Failure&) {
    // A refusal of bytes that were not the file's does not count.
    if (!content_cut_short(content)) throw;
  }
  if (!content_cut_short(content)) return std::move(*art);
  // Another program cut the file short while it was read: read it as it is
  // now and start over.
  read_content_again(content, kSourceFailure);
  return art_from_text(content.bytes, code_mode);
}

int run_namequilt(std::span<const std::string_view> args) {
  const RunSettings settings = scan_command_line(args);
  // Taken before the source is read, so that the save can tell the source
  // from the output whatever names either has.
  // The disk may be the output, replaced whole, but never written into
  // through a descriptor (/dev/stdout >> disk.d64).
  const std::vector<ProtectedFile> inputs = protected_files(
      {protect_file(settings.source_path, "Couldn't write output file: Output is the source file"),
       protect_file(settings.disk_path, "Couldn't write output file: Output is the disk file",
                    Guard::InPlace)});
  // Every test on the art comes before the disk is opened, and the output is
  // written only once everything has passed, so a failed run changes no file.
  const ArtBuffer art =
      settings.source_mode == SourceMode::Text
          ? art_from_text_file(settings.source_path, settings.code_mode)
          : art_from_source(read_whole_file(settings.source_path, "Couldn't open source file"),
                            SourceMode::Binary, settings.code_mode);
  DiskImage image = load_disk_image(settings.disk_path, kD64Images);
  write_directory_art(image, art);
  save_disk_image(image, settings.output_path, inputs);
  return 0;
}

}  // namespace namequilt
