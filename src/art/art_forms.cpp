#include "art/art_forms.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "art/editor_c_array.h"
#include "art/editor_detect.h"
#include "art/editor_petmate.h"
#include "art/editor_screen_dump.h"
#include "art/source_art.h"
#include "art/strict_numbers.h"
#include "art/typed_text.h"
#include "base/messages.h"

namespace namequilt {
namespace {

struct NamedFormat {
  std::string_view name;
  ArtFormat format;
};
constexpr std::array<NamedFormat, 7> kFormatNames{{
    {"auto", ArtFormat::Auto},
    {"typed", ArtFormat::Typed},
    {"numbers", ArtFormat::Numbers},
    {"binary", ArtFormat::Binary},
    {"petmate", ArtFormat::Petmate},
    {"c-array", ArtFormat::CArray},
    {"screen", ArtFormat::Screen},
}};

// Codes given as numbers or bytes: namequilt's row rule and code rules, with
// the file named in a failure.
ArtBuffer rows_of_codes(std::vector<std::uint8_t> codes, std::string_view file_name,
                        CodeMode code_mode) {
  try {
    return art_from_source(std::move(codes), SourceMode::Binary, code_mode);
  } catch (const Failure& failure) {
    throw in_context(failure, file_name);
  }
}

// Rows of a form that has nothing to say besides them.
ArtRows just_rows(ArtBuffer rows, ArtFormat format) {
  return {std::move(rows), format, {}, false, {}};
}

// An editor file's screen as name rows: the frame and area picked, then the
// code rules' conversion.
ArtRows rows_of_editor_file(const EditorFile& file, std::string_view file_name,
                            const ArtReading& reading, ArtFormat format) {
  const EditorArt art = select_editor_art(file, reading.selection);
  ArtRows rows{editor_art_to_petscii(art, file_name),
               format,
               art.notices,
               art.charset == EditorCharset::Lower,
               {}};
  const EditorScreen& screen = file.screens[static_cast<std::size_t>(art.frame - 1)];
  constexpr std::uint8_t kPaddingColour = 14;  // the listing's own light blue
  rows.colours.assign(rows.rows.size(), kPaddingColour);
  for (std::size_t i = 0; i < rows.colours.size(); ++i) {
    const auto cell = editor_cell_position(art, i);
    if (!cell) continue;
    rows.colours[i] =
        screen.cells[static_cast<std::size_t>(cell->y * screen.width + cell->x)].colour;
  }
  return rows;
}

// The form auto reads: an editor file known by its content or name, else
// numbers or typed text. Bytes no text holds (controls other than tab and
// line ends) leave it undecided: the user is asked for --format.
ArtFormat detected_format(std::span<const std::uint8_t> content, std::string_view file_name) {
  switch (detect_editor_format(content, file_name)) {
    case EditorFormat::Petmate:
      return ArtFormat::Petmate;
    case EditorFormat::CArray:
      return ArtFormat::CArray;
    case EditorFormat::ScreenDump:
      return ArtFormat::Screen;
    case EditorFormat::Undecided:
      break;
  }
  const bool text = std::none_of(content.begin(), content.end(), [](std::uint8_t byte) {
    return (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') || byte == 0x7F;
  });
  if (!text) {
    quit_with_format(
        "%.*s: cannot tell which form of art this is; say it with --format (typed, numbers, "
        "binary, petmate, c-array or screen)\n",
        static_cast<int>(file_name.size()), file_name.data());
  }
  return holds_only_numbers(content) ? ArtFormat::Numbers : ArtFormat::Typed;
}

}  // namespace

std::vector<std::string> art_format_names() {
  std::vector<std::string> names;
  for (const NamedFormat& named : kFormatNames) names.emplace_back(named.name);
  return names;
}

bool is_editor_format(ArtFormat format) {
  return format == ArtFormat::Petmate || format == ArtFormat::CArray || format == ArtFormat::Screen;
}

std::optional<ArtFormat> art_format_named(std::string_view name) {
  for (const NamedFormat& named : kFormatNames) {
    if (named.name == name) return named.format;
  }
  return std::nullopt;
}

const char* art_format_name(ArtFormat format) {
  for (const NamedFormat& named : kFormatNames) {
    if (named.format == format) return named.name.data();
  }
  return "?";
}

ArtRows read_art(std::span<const std::uint8_t> content, std::string_view file_name,
                 const ArtReading& reading) {
  ArtFormat format = reading.format;
  if (format == ArtFormat::Auto) format = detected_format(content, file_name);
  EditorFile file;
  switch (format) {
    case ArtFormat::Typed:
      return just_rows(read_typed_art(content, file_name, reading.set), format);
    case ArtFormat::Numbers:
      return just_rows(
          rows_of_codes(read_strict_numbers(content, file_name), file_name, reading.code_mode),
          format);
    case ArtFormat::Binary:
      return just_rows(rows_of_codes(std::vector<std::uint8_t>(content.begin(), content.end()),
                                     file_name, reading.code_mode),
                       format);
    case ArtFormat::Petmate:
      file = read_petmate(content, file_name);
      break;
    case ArtFormat::CArray:
      file = read_c_array(content, file_name);
      break;
    case ArtFormat::Screen:
      file = read_screen_dump(content, file_name, reading.width);
      break;
    case ArtFormat::Auto:
      return just_rows({}, format);
  }
  return rows_of_editor_file(file, file_name, reading, format);
}

}  // namespace namequilt
