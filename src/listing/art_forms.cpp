#include "listing/art_forms.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>
#include <vector>

#include "art/editor_c_array.h"
#include "art/editor_detect.h"
#include "art/editor_petmate.h"
#include "art/editor_picture.h"
#include "art/editor_screen_dump.h"
#include "art/source_art.h"
#include "art/strict_numbers.h"
#include "art/typed_text.h"
#include "base/messages.h"
#include "c64/petscii.h"
#include "c64/screen_codes.h"
#include "c64/typed_characters.h"
#include "listing/screen_editor.h"
#include "listing/seq_stream.h"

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
  return {std::move(typed.rows),  ArtFormat::Typed,         {}, false, {},
          std::move(typed.marks), std::move(typed.controls)};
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

ArtRows read_seq_rows(Content content, std::string_view file_name, const ArtReading& reading) {
  return rows_of_editor_file(list::read_seq(content, file_name, reading.set), file_name, reading,
                             ArtFormat::Seq);
}

ArtRows read_png_rows(Content content, std::string_view file_name, const ArtReading& reading) {
  if (reading.decode_png == nullptr) {
    fail_editor_file(file_name, "pictures cannot be read: built without libpng");
  }
  const RgbPicture picture = reading.decode_png(content, file_name);
  return rows_of_editor_file(
      read_picture(picture, file_name, reading.matching, reading.set, reading.selection.area),
      file_name, reading, ArtFormat::Png);
}

// --- The writers ---

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kInkColour = static_cast<std::uint8_t>(kTextColour);
constexpr std::uint8_t kScreenBackground = static_cast<std::uint8_t>(kBackgroundColour);
constexpr std::uint8_t kScreenBorder = static_cast<std::uint8_t>(kBorderColour);
constexpr std::uint16_t kScreenMemory = 0x0400;

constexpr std::uint8_t kShiftedBlankScreenCode = 0x60;
// A $00 ends the name's BASIC line: the listing never shows it.
constexpr std::uint8_t kLineEnd = 0x00;

bool shows_reverse_in_quotes(std::uint8_t byte) {
  return byte != kLineEnd && quote_mode_reverses(byte);
}

// Where the drive writes a name's closing quote: at its first '"' or $A0.
std::size_t closing_quote(std::span<const std::uint8_t> name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == kQuote || name[i] == kNamePadding) return i;
  }
  return name.size();
}

struct Writer {
  const ArtWriting& writing;
  const char* form;
  WrittenArt out;
  bool padding_said = false;

  void notice(std::string text) { out.notices.push_back(std::move(text)); }
  void append(std::string_view text) {
    out.bytes.insert(out.bytes.end(), text.begin(), text.end());
  }

  // The name's bytes as a row: the padding at its end as blanks, said once.
  Bytes row_of(std::span<const std::uint8_t> name) {
    std::size_t length = name.size();
    while (length > 0 && name[length - 1] == kNamePadding) --length;
    if (length < name.size() && !padding_said) {
      notice(
          "the names' $A0 padding is written as blanks ($20): namequilt's rows have no padding; "
          "--art keeps it\n");
      padding_said = true;
    }
    Bytes row(name.begin(), name.end());
    std::fill(row.begin() + static_cast<std::ptrdiff_t>(length), row.end(), kBlank);
    return row;
  }

  void cannot_carry(std::size_t line, std::uint8_t byte, const char* how) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "the name on line %zu holds $%02x, which the %s form cannot carry; --art writes "
                  "it as %s\n",
                  line, unsigned{byte}, form, how);
    notice(text);
  }

  // The forms that hold cells count what they cannot carry, and say it once.
  std::size_t bytes_blanked = 0;   // no cell shows them as a name does
  std::size_t bytes_as_other = 0;  // written as the code of the glyph they show

  // A row as screen codes, for the forms that hold a screen: each byte as
  // the cell the listing shows for it. A control code inside the name's
  // quotes shows as a reverse glyph and is written so; the padding $A0 is
  // the shifted blank $60. A byte no cell shows as a name does (a control
  // code after the quote, DEL, $00 or a return) is a blank; one whose cell
  // reads back as another PETSCII code is that code.
  Bytes screen_codes_of(std::span<const std::uint8_t> name) {
    Bytes row(name.begin(), name.end());
    const std::size_t quote = closing_quote(name);
    for (std::size_t i = 0; i < row.size(); ++i) {
      std::uint8_t& byte = row[i];
      const std::uint8_t original = byte;
      const CellGlyph glyph = petscii_glyph(original);
      if (original == kNamePadding) {
        byte = kShiftedBlankScreenCode;
      } else if (i < quote && shows_reverse_in_quotes(original)) {
        byte = static_cast<std::uint8_t>(glyph.screen_code | kReverseBit);
      } else if (!is_legal_petscii(original) || glyph.reverse) {
        ++bytes_blanked;
        byte = kBlank;
      } else {
        byte = glyph.screen_code;
        const auto back = screencode_to_petscii(byte);
        if (back && *back != original) ++bytes_as_other;
      }
    }
    return row;
  }

  // The one line that says what a cell form could not carry.
  void say_what_cells_cannot_carry() {
    std::vector<std::string> parts;
    if (writing.rows_with_settings > 0) {
      parts.push_back(std::to_string(writing.rows_with_settings) + " art row" +
                      (writing.rows_with_settings == 1 ? "'s" : "s'") +
                      " own type, blocks, first sector, lock or open flag");
    }
    if (bytes_blanked > 0) {
      parts.push_back(std::to_string(bytes_blanked) + " byte" + (bytes_blanked == 1 ? "" : "s") +
                      " that no cell shows as the name does (a control code after the closing "
                      "quote, DEL, $00 or a return), written as blanks ($20)");
    }
    if (bytes_as_other > 0) {
      parts.push_back(std::to_string(bytes_as_other) + " byte" + (bytes_as_other == 1 ? "" : "s") +
                      " whose glyph another code shows too, written as that code");
    }
    if (parts.empty()) return;
    std::string text = std::string("the ") + form + " form cannot carry ";
    for (std::size_t i = 0; i < parts.size(); ++i) {
      text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    }
    notice(text + "; --art keeps them\n");
  }
};

std::string hex_byte(std::uint8_t byte) {
  char text[8];
  std::snprintf(text, sizeof text, "$%02x", unsigned{byte});
  return text;
}

using Names = std::span<const std::uint8_t>;

std::size_t name_count(Names names) {
  return names.size() / kRowLength;
}
Names name_at(Names names, std::size_t index) {
  return names.subspan(index * kRowLength, kRowLength);
}

void write_typed(Writer& writer, Names names) {
  for (std::size_t i = 0; i < name_count(names); ++i) {
    writer.append(typed_row_text(name_at(names, i), writer.writing.set));
    writer.append("\n");
  }
}

void write_numbers(Writer& writer, Names names) {
  for (std::size_t i = 0; i < name_count(names); ++i) {
    const Bytes row = writer.row_of(name_at(names, i));
    std::string line;
    for (std::size_t b = 0; b < row.size(); ++b) {
      if (b > 0) line += ' ';
      line += hex_byte(row[b]);
      if (row[b] != kBlank && !is_legal_petscii(row[b])) {
        char how[16];
        std::snprintf(how, sizeof how, "{$%02x}", unsigned{row[b]});
        writer.cannot_carry(i + 1, row[b], how);
      }
    }
    writer.append(line + "\n");
  }
}

Bytes all_screen_codes(Writer& writer, Names names) {
  Bytes codes;
  for (std::size_t i = 0; i < name_count(names); ++i) {
    const Bytes row = writer.screen_codes_of(name_at(names, i));
    codes.insert(codes.end(), row.begin(), row.end());
  }
  writer.say_what_cells_cannot_carry();
  return codes;
}

const char* set_name(CharacterSet set) {
  return set == CharacterSet::LowerUpper ? "lower" : "upper";
}

// A workspace of one screen, 16 cells wide, one row a name, in the text
// colour on the listing's own background and border.
void write_petmate(Writer& writer, Names names) {
  const Bytes codes = all_screen_codes(writer, names);
  char head[200];
  std::snprintf(head, sizeof head,
                "{\"version\":2,\"screens\":[0],\"framebufs\":[{\"width\":16,\"height\":%zu,"
                "\"backgroundColor\":%u,\"borderColor\":%u,\"charset\":\"%s\",\"name\":\"names\","
                "\"framebuf\":[",
                name_count(names), unsigned{kScreenBackground}, unsigned{kScreenBorder},
                set_name(writer.writing.set));
  writer.append(head);
  for (std::size_t i = 0; i < name_count(names); ++i) {
    writer.append(i == 0 ? "\n[" : ",\n[");
    for (std::size_t b = 0; b < kRowLength; ++b) {
      char cell[40];
      std::snprintf(cell, sizeof cell, "%s{\"code\":%u,\"color\":%u}", b == 0 ? "" : ",",
                    unsigned{codes[i * kRowLength + b]}, unsigned{kInkColour});
      writer.append(cell);
    }
    writer.append("]");
  }
  writer.append("]}]}\n");
}

// A C array as the PETSCII editors write it: border, background, the codes a
// row a line, the colours, and the META line with the size and set.
void write_c_array(Writer& writer, Names names) {
  const Bytes codes = all_screen_codes(writer, names);
  char line[160];
  std::snprintf(line, sizeof line, "unsigned char frame0000[]={// border,bg,chars,colors\n%u,%u,\n",
                unsigned{kScreenBorder}, unsigned{kScreenBackground});
  writer.append(line);
  const std::size_t rows = name_count(names);
  for (std::size_t pass = 0; pass < 2; ++pass) {
    for (std::size_t i = 0; i < rows; ++i) {
      std::string text;
      for (std::size_t b = 0; b < kRowLength; ++b) {
        text += std::to_string(pass == 0 ? codes[i * kRowLength + b] : kInkColour);
        text += (pass == 1 && i + 1 == rows && b + 1 == kRowLength) ? "" : ",";
      }
      writer.append(text + "\n");
    }
  }
  std::snprintf(line, sizeof line, "};\n// META: 16 %zu C64 %s\n", rows,
                set_name(writer.writing.set));
  writer.append(line);
}

// The bytes a screen editor prints: the set first, then each name and a
// return, so that each name prints as the cells the listing shows for it. A
// control code inside the name's quotes is its reverse glyph, printed in
// reverse; the padding $A0 prints as the shifted blank it shows. A byte the
// editor would act on where the listing does too is a blank.
void write_seq(Writer& writer, Names names) {
  writer.out.bytes.push_back(writer.writing.set == CharacterSet::LowerUpper ? kLowerUpperSet
                                                                            : kUpperGraphicsSet);
  for (std::size_t i = 0; i < name_count(names); ++i) {
    const Names name = name_at(names, i);
    const std::size_t quote = closing_quote(name);
    for (std::size_t b = 0; b < name.size(); ++b) {
      const std::uint8_t byte = name[b];
      const CellGlyph glyph = petscii_glyph(byte);
      if (b < quote && shows_reverse_in_quotes(byte)) {
        const std::uint8_t shown = screencode_to_petscii(glyph.screen_code).value_or(kBlank);
        writer.out.bytes.insert(writer.out.bytes.end(), {kReverseOn, shown, kReverseOff});
        continue;
      }
      if (byte != kNamePadding && (!is_legal_petscii(byte) || glyph.reverse)) {
        ++writer.bytes_blanked;
        writer.out.bytes.push_back(kBlank);
        continue;
      }
      // What the editor shows is read back as the screen code's own PETSCII
      // code: the second codes of a glyph come back as the first.
      const auto back = screencode_to_petscii(glyph.screen_code);
      if (byte != kNamePadding && back && *back != byte) ++writer.bytes_as_other;
      writer.out.bytes.push_back(byte);
    }
    writer.out.bytes.push_back(kReturn);
  }
  writer.say_what_cells_cannot_carry();
}

// A screen dump holds the codes alone: what it cannot hold is said.
void say_what_a_dump_leaves_out(Writer& writer, Names names, const char* read_back) {
  writer.notice(std::string("a screen dump does not hold its width: read it back with --width 16") +
                read_back + "\n");
  // The reader takes a dump twice a screen's rows long as a screen and its
  // colours.
  if (name_count(names) == 2 * static_cast<std::size_t>(kScreenRows)) {
    writer.notice(
        "a screen dump of 50 names reads back as 25 rows and their colours: write another form "
        "for these\n");
  }
  if (writer.writing.set == CharacterSet::LowerUpper) {
    writer.notice(
        "a screen dump does not hold its character set: namequilt-compose shows it with "
        "--lower\n");
  }
}

void write_screen(Writer& writer, Names names) {
  const Bytes codes = all_screen_codes(writer, names);
  writer.out.bytes.insert(writer.out.bytes.end(), codes.begin(), codes.end());
  say_what_a_dump_leaves_out(writer, names, "");
}

void write_screen_prg(Writer& writer, Names names) {
  writer.out.bytes = {kScreenMemory & 0xFF, kScreenMemory >> 8};
  const Bytes codes = all_screen_codes(writer, names);
  writer.out.bytes.insert(writer.out.bytes.end(), codes.begin(), codes.end());
  say_what_a_dump_leaves_out(writer, names, " from a file named *.prg");
}

struct AsmDialect {
  std::string_view name;
  AsmSyntax syntax;
  const char* comment;
  const char* label;  // printf format of the label line
  const char* data;   // the directive before a row's bytes
};
constexpr std::array<AsmDialect, 4> kAsmDialects{{
    {"kickass", AsmSyntax::Kickass, "//", "dirart:\n", "        .byte "},
    {"acme", AsmSyntax::Acme, ";", "dirart\n", "        !byte "},
    {"ca65", AsmSyntax::Ca65, ";", "dirart:\n", "        .byte "},
    {"64tass", AsmSyntax::Tass64, ";", "dirart\n", "        .byte "},
}};

const AsmDialect& dialect_of(AsmSyntax syntax) {
  for (const AsmDialect& dialect : kAsmDialects) {
    if (dialect.syntax == syntax) return dialect;
  }
  return kAsmDialects[1];
}

// A label and one data line of 16 bytes a name: screen codes, or with
// --petscii the names' PETSCII codes as namequilt's rows hold them.
void write_asm(Writer& writer, Names names) {
  const AsmDialect& dialect = dialect_of(writer.writing.syntax);
  const bool petscii = writer.writing.code_mode == CodeMode::Petscii;
  char head[160];
  std::snprintf(head, sizeof head, "%s %zu directory names, 16 %s a name\n", dialect.comment,
                name_count(names), petscii ? "PETSCII codes" : "screen codes");
  writer.append(head);
  writer.append(dialect.label);
  for (std::size_t i = 0; i < name_count(names); ++i) {
    const Bytes row =
        petscii ? writer.row_of(name_at(names, i)) : writer.screen_codes_of(name_at(names, i));
    std::string line = dialect.data;
    for (std::size_t b = 0; b < row.size(); ++b) {
      if (b > 0) line += ',';
      line += hex_byte(row[b]);
    }
    writer.append(line + "\n");
  }
  if (!petscii) writer.say_what_cells_cannot_carry();
}

// The options of namequilt-compose that only some forms take, and what a
// refusal says they are for: the forms that take one are those whose row
// lists it, named after `what` where `lists_forms`.
struct FormOption {
  std::string_view option;
  const char* what;
  bool lists_forms;
};
constexpr FormOption kFormOptions[]{
    {"--frame", "editor files", true},
    {"--area", "editor files", true},
    {"--reverse", "editor files", true},
    {"--width", "screen dumps", false},
    {"--petscii", "codes given as numbers or bytes", true},
    {"--match", "pictures", true},
    {"--background", "pictures", true},
};
using OptionNames = std::span<const std::string_view>;
constexpr std::string_view kCodeOptions[]{"--petscii"};
constexpr std::string_view kEditorOptions[]{"--frame", "--area", "--reverse"};
constexpr std::string_view kScreenOptions[]{"--frame", "--area", "--reverse", "--width"};
constexpr std::string_view kPictureOptions[]{"--frame", "--area", "--reverse", "--match",
                                             "--background"};
constexpr std::string_view kPetmateNames[]{".petmate"};
constexpr std::string_view kCArrayNames[]{".c"};
constexpr std::string_view kScreenNames[]{".bin", ".scr", ".prg"};
constexpr std::string_view kSeqNames[]{".seq"};
constexpr std::string_view kPngNames[]{".png"};

// The forms, in the order help texts and messages name them: each with its
// name on the command line, how auto knows an editor file of its kind (by
// content, then by the name's ending; the text forms are told apart by
// their tokens), its reader, its writer, whether its bytes are text and the
// options it takes. A new form is its reader or writer and one line here.
struct FormEntry {
  std::string_view name;
  ArtFormat format;
  ArtRows (*read)(Content, std::string_view file_name, const ArtReading&);  // null: not read
  void (*write)(Writer&, Names);                                            // null: not written
  bool binary;
  OptionNames options = {};
  bool (*known_by_content)(Content) = nullptr;  // editor files only
  OptionNames name_endings = {};                // editor files only
};
constexpr FormEntry kForms[]{
    {"auto", ArtFormat::Auto, nullptr, nullptr, false},
    {"typed", ArtFormat::Typed, read_typed_rows, write_typed, false},
    {"numbers", ArtFormat::Numbers, read_number_rows, write_numbers, false, kCodeOptions},
    {"binary", ArtFormat::Binary, read_binary_rows, nullptr, true, kCodeOptions},
    {"petmate", ArtFormat::Petmate, read_petmate_rows, write_petmate, false, kEditorOptions,
     looks_like_petmate, kPetmateNames},
    {"c-array", ArtFormat::CArray, read_c_array_rows, write_c_array, false, kEditorOptions,
     looks_like_c_array, kCArrayNames},
    {"screen", ArtFormat::Screen, read_screen_rows, write_screen, true, kScreenOptions, nullptr,
     kScreenNames},
    // Read as a screen dump: the load address is known by the name .prg.
    {"screen-prg", ArtFormat::ScreenPrg, nullptr, write_screen_prg, true},
    {"seq", ArtFormat::Seq, read_seq_rows, write_seq, true, kEditorOptions, nullptr, kSeqNames},
    {"png", ArtFormat::Png, read_png_rows, nullptr, true, kPictureOptions, looks_like_png,
     kPngNames},
    {"asm", ArtFormat::Asm, nullptr, write_asm, false},
};

const FormEntry& form_of(ArtFormat format) {
  return *std::find_if(std::begin(kForms), std::end(kForms),
                       [format](const FormEntry& form) { return form.format == format; });
}

// The form auto reads: an editor file known by its content or name, else
// numbers or typed text. Bytes no text holds (controls other than tab and
// line ends) leave it undecided: the user is asked for --format.
ArtFormat detected_format(Content content, std::string_view file_name) {
  if (const std::optional<ArtFormat> editor = editor_form_of(content, file_name)) return *editor;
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
  for (const FormEntry& form : kForms) {
    if (form.read != nullptr || form.format == ArtFormat::Auto) names.emplace_back(form.name);
  }
  return names;
}

std::string art_format_list(bool with_auto) {
  std::vector<std::string> names = art_format_names();
  if (!with_auto) names.erase(names.begin());
  return listed_names(names);
}

std::vector<std::string> written_art_format_names() {
  std::vector<std::string> names;
  for (const FormEntry& form : kForms) {
    if (form.write != nullptr) names.emplace_back(form.name);
  }
  return names;
}

std::string written_art_format_list() {
  return listed_names(written_art_format_names());
}

bool is_written_format(ArtFormat format) {
  return form_of(format).write != nullptr;
}

bool is_binary_format(ArtFormat format) {
  return form_of(format).binary;
}

std::optional<AsmSyntax> asm_syntax_named(std::string_view name) {
  for (const AsmDialect& dialect : kAsmDialects) {
    if (dialect.name == name) return dialect.syntax;
  }
  return std::nullopt;
}

std::vector<std::string> asm_syntax_names() {
  std::vector<std::string> names;
  for (const AsmDialect& dialect : kAsmDialects) names.emplace_back(dialect.name);
  return names;
}

bool is_editor_format(ArtFormat format) {
  const FormEntry& form = form_of(format);
  return form.known_by_content != nullptr || !form.name_endings.empty();
}

std::optional<ArtFormat> editor_form_of(Content content, std::string_view file_name) {
  for (const FormEntry& form : kForms) {
    if (form.known_by_content != nullptr && form.known_by_content(content)) return form.format;
  }
  for (const FormEntry& form : kForms) {
    for (const std::string_view ending : form.name_endings) {
      if (has_extension(file_name, ending)) return form.format;
    }
  }
  return std::nullopt;
}

std::vector<std::string> form_option_names() {
  std::vector<std::string> names;
  for (const FormOption& option : kFormOptions) names.emplace_back(option.option);
  return names;
}

bool form_takes_option(ArtFormat format, std::string_view option) {
  const OptionNames options = form_of(format).options;
  return std::find(options.begin(), options.end(), option) != options.end();
}

std::string forms_taking_option(std::string_view option) {
  const FormOption& taken = *std::find_if(
      std::begin(kFormOptions), std::end(kFormOptions),
      [option](const FormOption& form_option) { return form_option.option == option; });
  std::string text = taken.what;
  if (!taken.lists_forms) return text;
  std::string names;
  for (const FormEntry& form : kForms) {
    if (!form_takes_option(form.format, option)) continue;
    names += (names.empty() ? "" : ", ") + std::string(form.name);
  }
  return text + " (" + names + ")";
}

WrittenArt write_art(std::span<const std::uint8_t> names, const ArtWriting& writing) {
  const FormEntry& form = form_of(writing.format);
  Writer writer{writing, form.name.data(), {}};
  if (form.write != nullptr) form.write(writer, names);
  return std::move(writer.out);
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
  const FormEntry& form = form_of(format);
  // Only forms that are read come here from the tools.
  if (form.read == nullptr) return {{}, format, {}, false, {}, {}};
  return form.read(content, file_name, reading);
}

}  // namespace namequilt
