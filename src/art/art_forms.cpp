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

// Codes given as numbers or bytes: namequilt's row rule and code rules, with
// the file named in a failure.
ArtBuffer rows_of_codes(std::vector<std::uint8_t> codes, std::string_view file_name,
                        CodeMode code_mode) {
  return with_context(
      file_name, [&] { return art_from_source(std::move(codes), SourceMode::Binary, code_mode); });
}

// An editor file's screen as name rows: the frame and area picked, then the
// code rules' conversion.
ArtRows rows_of_editor_file(const EditorFile& file, std::string_view file_name,
                            const ArtReading& reading, ArtFormat format) {
  const EditorArt art = select_editor_art(file, reading.selection);
  ArtRows rows{editor_art_to_petscii(art, file_name), format, art.notices,
               art.charset == EditorCharset::Lower,   {},     {}};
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

// One reader per form; each ends in the same rows.
using Content = std::span<const std::uint8_t>;

ArtRows read_typed_rows(Content content, std::string_view file_name, const ArtReading& reading) {
  TypedArt typed = read_typed_art(content, file_name, reading.set);
  return {std::move(typed.rows), ArtFormat::Typed, {}, false, {}, std::move(typed.marks)};
}

ArtRows read_number_rows(Content content, std::string_view file_name, const ArtReading& reading) {
  return {rows_of_codes(read_strict_numbers(content, file_name), file_name, reading.code_mode),
          ArtFormat::Numbers,
          {},
          false,
          {},
          {}};
}

ArtRows read_binary_rows(Content content, std::string_view file_name, const ArtReading& reading) {
  return {rows_of_codes(std::vector<std::uint8_t>(content.begin(), content.end()), file_name,
                        reading.code_mode),
          ArtFormat::Binary,
          {},
          false,
          {},
          {}};
}

ArtRows read_petmate_rows(Content content, std::string_view file_name, const ArtReading& reading) {
  return rows_of_editor_file(read_petmate(content, file_name), file_name, reading,
                             ArtFormat::Petmate);
}

ArtRows read_c_array_rows(Content content, std::string_view file_name, const ArtReading& reading) {
  return rows_of_editor_file(read_c_array(content, file_name), file_name, reading,
                             ArtFormat::CArray);
}

ArtRows read_screen_rows(Content content, std::string_view file_name, const ArtReading& reading) {
  return rows_of_editor_file(read_screen_dump(content, file_name, reading.width), file_name,
                             reading, ArtFormat::Screen);
}

// The forms, in the order help texts and messages name them: each with its
// name on the command line, how auto knows an editor file of its kind (by
// content or name; the text forms are told apart by their tokens) and its
// reader. A new form is its reader and one line here.
struct FormEntry {
  std::string_view name;
  ArtFormat format;
  std::optional<EditorFormat> detected_as;  // editor files only
  ArtRows (*read)(Content, std::string_view file_name, const ArtReading&);
};
constexpr std::array<FormEntry, 7> kForms{{
    {"auto", ArtFormat::Auto, std::nullopt, nullptr},
    {"typed", ArtFormat::Typed, std::nullopt, read_typed_rows},
    {"numbers", ArtFormat::Numbers, std::nullopt, read_number_rows},
    {"binary", ArtFormat::Binary, std::nullopt, read_binary_rows},
    {"petmate", ArtFormat::Petmate, EditorFormat::Petmate, read_petmate_rows},
    {"c-array", ArtFormat::CArray, EditorFormat::CArray, read_c_array_rows},
    {"screen", ArtFormat::Screen, EditorFormat::ScreenDump, read_screen_rows},
}};

const FormEntry& form_of(ArtFormat format) {
  return *std::find_if(kForms.begin(), kForms.end(),
                       [format](const FormEntry& form) { return form.format == format; });
}

// The form auto reads: an editor file known by its content or name, else
// numbers or typed text. Bytes no text holds (controls other than tab and
// line ends) leave it undecided: the user is asked for --format.
ArtFormat detected_format(Content content, std::string_view file_name) {
  const EditorFormat editor = detect_editor_format(content, file_name);
  for (const FormEntry& form : kForms) {
    if (form.detected_as == editor) return form.format;
  }
  const bool text = std::none_of(content.begin(), content.end(), [](std::uint8_t byte) {
    return (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') || byte == 0x7F;
  });
  if (!text) {
    quit_with_format("%.*s: cannot tell which form of art this is; say it with --format (%s)\n",
                     static_cast<int>(file_name.size()), file_name.data(),
                     art_format_list(false).c_str());
  }
  return holds_only_numbers(content) ? ArtFormat::Numbers : ArtFormat::Typed;
}

}  // namespace

std::vector<std::string> art_format_names() {
  std::vector<std::string> names;
  for (const FormEntry& form : kForms) names.emplace_back(form.name);
  return names;
}

std::string art_format_list(bool with_auto) {
  std::vector<std::string> names = art_format_names();
  if (!with_auto) names.erase(names.begin());
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) list += i + 1 == names.size() ? " or " : ", ";
    list += names[i];
  }
  return list;
}

bool is_editor_format(ArtFormat format) {
  return form_of(format).detected_as.has_value();
}

std::optional<ArtFormat> art_format_named(std::string_view name) {
  for (const FormEntry& form : kForms) {
    if (form.name == name) return form.format;
  }
  return std::nullopt;
}

const char* art_format_name(ArtFormat format) {
  return form_of(format).name.data();
}

ArtRows read_art(Content content, std::string_view file_name, const ArtReading& reading) {
  const ArtFormat format =
      reading.format == ArtFormat::Auto ? detected_format(content, file_name) : reading.format;
  return form_of(format).read(content, file_name, reading);
}

}  // namespace namequilt
