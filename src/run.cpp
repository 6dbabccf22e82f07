#include "run.h"

#include <array>
#include <cstring>
#include <optional>

#include "art/code_rules.h"
#include "art/number_list.h"
#include "cli.h"
#include "d64/directory_writer.h"
#include "file_io.h"
#include "messages.h"

namespace namequilt {
namespace {

// No screen code converts to the name padding, which is no legal PETSCII code
// in a name; it marks the screen codes that have no conversion.
constexpr std::uint8_t kNoConversion = 0xA0;

using CodeTable = std::array<std::uint8_t, 256>;

// The PETSCII code of every screen code, kNoConversion where there is none.
const CodeTable& petscii_of_screencode() {
  static const CodeTable table = [] {
    CodeTable codes{};
    for (std::size_t s = 0; s < codes.size(); ++s) {
      codes[s] = screencode_to_petscii(static_cast<std::uint8_t>(s)).value_or(kNoConversion);
    }
    return codes;
  }();
  return table;
}

void check_row_rule(const ArtBuffer& art) {
  if (art.size() % kRowLength != 0) quit_with_message("Art length must be a multiple of 16");
}

}  // namespace

ArtBuffer art_from_text(std::span<const std::uint8_t> text, CodeMode code_mode) {
  if (code_mode == CodeMode::Petscii) {
    ArtBuffer art = load_text_art(text);
    check_row_rule(art);
    check_petscii_art(art);
    return art;
  }
  // Screen codes are converted while the numbers are read, which spares a
  // second pass over a large art.
  ArtBuffer art = load_text_art(text, petscii_of_screencode());
  check_row_rule(art);
  if (!art.empty() && std::memchr(art.data(), kNoConversion, art.size()) != nullptr) {
    // Some code has no conversion: the plain reading names the first one.
    ArtBuffer codes = load_text_art(text);
    convert_screencode_art(codes);
    return codes;
  }
  return art;
}

ArtBuffer art_from_source(std::vector<std::uint8_t> source, SourceMode source_mode,
                          CodeMode code_mode) {
  if (source_mode == SourceMode::Text) return art_from_text(source, code_mode);
  // A binary source is the art itself; taking it over keeps one copy in memory.
  ArtBuffer art = std::move(source);
  check_row_rule(art);
  if (code_mode == CodeMode::Screencodes) {
    convert_screencode_art(art);
  } else {
    check_petscii_art(art);
  }
  return art;
}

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
  const std::optional<ProtectedFile> source =
      protect_file(settings.source_path, "Couldn't write output file: Output is the source file");
  // Every test on the art comes before the disk is opened, and the output is
  // written only once everything has passed, so a failed run changes no file.
  const ArtBuffer art =
      settings.source_mode == SourceMode::Text
          ? art_from_text_file(settings.source_path, settings.code_mode)
          : art_from_source(read_whole_file(settings.source_path, "Couldn't open source file"),
                            SourceMode::Binary, settings.code_mode);
  DiskImage image = load_disk_image(settings.disk_path);
  write_directory_art(image, art);
  save_disk_image(image, settings.output_path, source);
  return 0;
}

}  // namespace namequilt
