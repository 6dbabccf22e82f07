/*
 * Turns art typed as UTF-8 text into rows of PETSCII codes and the marks that stand before them.
 * read_typed_art cuts the text into lines; read_marks takes the marks at the front of a line, and
 * append_typed_line turns the rest into codes, which are then padded to a full row. Columns are
 * counted in characters and handed from the marks to the row's reader, so a message names the
 * place as typed. Failures end in stop_at, and typed_line_pieces catches them to keep what was
 * read before. read_typed_line uses the same reader for text without marks.
 */
#include "art/typed_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "art/art_buffer.h"
#include "art/code_rules.h"
#include "art/row_marks.h"
#include "base/messages.h"
#include "c64/charset.h"
#include "c64/typed_characters.h"

namespace namequilt {
namespace {

// Control codes by the names listing converters write them with.
struct NamedCode {
  std::string_view name;
  std::uint8_t code;
};
// Names stand in lower case because the lookups lower only the typed side and then compare
// exactly. The first word of a name must not be one of kMarkWords, or read_marks would take the
// escape for a mark at the start of a line.
constexpr std::array<NamedCode, 26> kNamedCodes{{
    {"clr", 0x93},  {"home", 0x13}, {"rvs on", 0x12}, {"rvs off", 0x92}, {"blk", 0x90},
    {"wht", 0x05},  {"red", 0x1C},  {"cyn", 0x9F},    {"pur", 0x9C},     {"grn", 0x1E},
    {"blu", 0x1F},  {"yel", 0x9E},  {"orng", 0x81},   {"brn", 0x95},     {"lred", 0x96},
    {"gry1", 0x97}, {"gry2", 0x98}, {"lgrn", 0x99},   {"lblu", 0x9A},    {"gry3", 0x9B},
    {"down", 0x11}, {"up", 0x91},   {"left", 0x9D},   {"rght", 0x1D},    {"del", 0x14},
    {"inst", 0x94},
}};

// One UTF-8 sequence at the start of `text`: its code point and length, or
// nothing when the bytes are no valid UTF-8.
struct Decoded {
  char32_t code_point;
  std::size_t length;
};
// `text` must not be empty, as the lead byte is read unchecked. The lead byte gives the length and
// the top bits; each following byte adds six: E2 99 A5 gives 2, then $99, then U+2665.
std::optional<Decoded> decode_utf8(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return Decoded{lead, 1};
  std::size_t length = 0;
  char32_t value = 0;
  // The lowest value that needs this length. Longer spellings of smaller values are refused: C0 AF
  // would give $2F, which is below $80.
  char32_t smallest = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, smallest = 0x10000;
  } else {
    return std::nullopt;
  }
  if (text.size() < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (byte(i) & 0x3F);
  }
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return std::nullopt;
  }
  return Decoded{value, length};
}

std::string describe_character(char32_t code_point, std::string_view bytes) {
  char text[48];
  // Blanks and control characters would not show in a message, so they appear by number alone.
  // `bytes` has no ending zero, hence the length passed to the %.*s form.
  if (code_point >= 0x21 && code_point < 0x7F) {
    std::snprintf(text, sizeof text, "'%c'", static_cast<char>(code_point));
  } else if (code_point > 0xA0) {
    std::snprintf(text, sizeof text, "'%.*s' (U+%04X)", static_cast<int>(bytes.size()),
                  bytes.data(), static_cast<unsigned>(code_point));
  } else {
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code_point));
  }
  return text;
}

std::optional<std::uint8_t> escape_code(std::string_view body) {
  std::string name(body);
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // One or two hex digits after '$': "$a0" gives 10 * 16 + 0 = 160. A longer number falls through
  // to the names and finds none. Letters are already lower case, so one subtraction covers them.
  if (name.size() >= 2 && name.size() <= 3 && name[0] == '$') {
    unsigned value = 0;
    for (std::size_t i = 1; i < name.size(); ++i) {
      const char c = name[i];
      if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
      value = value * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    return static_cast<std::uint8_t>(value);
  }
  for (const NamedCode& named : kNamedCodes) {
    if (named.name == name) return named.code;
  }
  return std::nullopt;
}

// Where a failure is: a line of a file, or, for a typed option, the text
// before the column ("--header, column "), made only when a failure needs it.
struct TypedPlace {
  std::string_view file;
  // Lines count from 1, so 0 is free to mean text from an option: the prefix "--header, column "
  // and column 5 print as "--header, column 5: ".
  std::size_t line = 0;
  std::string prefix;  // without a file
};

template <typename Where>
[[noreturn]] void stop_at(Where&& where, std::size_t column, const std::string& what) {
  const TypedPlace place = where();
  if (place.line > 0) stop_at_text_place(place.file, place.line, column, what);
  quit_with_format("%s%zu: %s\n", place.prefix.c_str(), column, what.c_str());
}

// The marks a line may begin with.
constexpr std::array<std::string_view, 8> kMarkWords{
    "type", "blocks", "locked", "open", "start", "nocheck", "file", "link",
};

std::string lower_case(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// The word a brace's body begins with, in lower case.
std::string mark_word(std::string_view body) {
  // Without a blank, find gives npos and the whole body is the word. A body that starts with a
  // blank has an empty word and so is no mark.
  return lower_case(body.substr(0, body.find(' ')));
}

bool is_mark_word(std::string_view word) {
  return std::find(kMarkWords.begin(), kMarkWords.end(), word) != kMarkWords.end();
}

// Characters (code points) in `text`, as columns count them.
std::size_t columns_of(std::string_view text) {
  std::size_t columns = 0;
  for (const char c : text) columns += (static_cast<std::uint8_t>(c) & 0xC0) != 0x80;
  return columns;
}

// Appends the codes of one typed line to `codes`; at most `max_codes`. The
// line's first character stands in column `first_column`.
// Where each code was read from goes to `pieces`, when given.
template <typename Where>
std::size_t append_typed_line(std::string_view line, CharacterSet set, std::size_t max_codes,
                              std::vector<std::uint8_t>& codes, Where&& where,
                              std::size_t first_column = 1,
                              std::vector<TypedPiece>* pieces = nullptr) {
  const AsciiCodes& ascii = ascii_codes_of(set);
  std::size_t count = 0;
  std::size_t column = first_column;
  for (std::size_t i = 0; i < line.size();) {
    std::uint8_t code = 0;
    std::size_t length = 1;
    std::size_t columns = 1;
    const auto lead = static_cast<std::uint8_t>(line[i]);
    // The table's codes are stored as they are; only characters found by code point need
    // converting from a screen code. The table is asked first, so '{' opens an escape only as long
    // as it has no code there.
    if (lead < ascii.size() && ascii[lead] != kNoScreenCode) {
      code = static_cast<std::uint8_t>(ascii[lead]);
    } else if (lead == '{') {
      const std::size_t close = line.find('}', i + 1);
      const std::size_t open = line.find('{', i + 1);
      // A second '{' before the next '}' means the first was never closed, as in "{clr{home}".
      // With no second '{', `open` is npos and the comparison is false.
      if (close == std::string_view::npos || open < close) {
        stop_at(where, column, "escape '{' is not closed by '}'");
      }
      const std::string_view body = line.substr(i + 1, close - i - 1);
      const auto escaped = escape_code(body);
      // Only chooses the clearer message: a mark word here stands after the row's characters have
      // begun, or in text that takes no marks.
      if (!escaped && is_mark_word(mark_word(body))) {
        stop_at(where, column,
                std::string("{") + mark_word(body) +
                    "} stands only at the start of a line, before the row's "
                    "characters");
      }
      if (!escaped) stop_at(where, column, "unknown escape {" + std::string(body) + "}");
      code = *escaped;
      length = close - i + 1;
      // One code may take several columns: {$a0} is one code but moves the column by 5.
      columns = columns_of(line.substr(i, length));
    } else {
      const auto decoded = decode_utf8(line.substr(i));
      if (!decoded) {
        char what[40];
        std::snprintf(what, sizeof what, "byte $%02x is not valid UTF-8", lead);
        stop_at(where, column, what);
      }
      length = decoded->length;
      const std::string_view bytes = line.substr(i, length);
      const auto screen_code = screen_code_of(decoded->code_point, set);
      if (!screen_code) {
        stop_at(where, column,
                "unknown character " + describe_character(decoded->code_point, bytes));
      }
      const auto petscii = screencode_to_petscii(*screen_code);
      if (!petscii) {
        char what[120];
        std::snprintf(what, sizeof what,
                      "character %s is screen code $%02x, which has no code a name may hold "
                      "(an escape such as {$a0} writes a byte as it is)",
                      describe_character(decoded->code_point, bytes).c_str(), *screen_code);
        stop_at(where, column, what);
      }
      code = *petscii;
    }
    // Tested after decoding and before storing, so exactly `max_codes` characters pass and the
    // message points at the first one too many. An unreadable character in that place is reported
    // as such instead.
    if (count == max_codes) {
      char what[64];
      std::snprintf(what, sizeof what, "more than %zu characters", max_codes);
      stop_at(where, column, what);
    }
    codes.push_back(code);
    if (pieces != nullptr) pieces->push_back({i, length, code});
    ++count;
    i += length;
    column += columns;
  }
  return count;
}

// The highest N of {file #N} and {link #N}: more files than any directory
// the tools read holds in practice.
constexpr unsigned kMostFileNumber = 999;

// A decimal number of at most `most`, or nothing.
std::optional<unsigned> decimal(std::string_view text, unsigned most) {
  // Six digits at most keep the sum below 1000000, so it cannot overflow before it is compared
  // with `most`. Leading zeros count towards the six.
  if (text.empty() || text.size() > 6) return std::nullopt;
  unsigned value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > most) return std::nullopt;
  return value;
}

// The end of a mark that starts at `open`: the '}' that closes it, counting
// the escapes a name inside it may hold.
std::size_t mark_end(std::string_view line, std::size_t open) {
  // `open` must be the index of a '{'. In "{file {$23}1}" the depth goes 1, 2, 1, 0, so the last
  // brace is returned and not the one at index 10.
  int depth = 0;
  for (std::size_t i = open; i < line.size(); ++i) {
    if (line[i] == '{') ++depth;
    if (line[i] == '}' && --depth == 0) return i;
  }
  return std::string_view::npos;
}

// Reads the marks at the start of `line` into `marked`; returns where the
// row's characters begin (the whole line for a {file} line).
template <typename Where>
std::size_t read_marks(std::string_view line, CharacterSet set, MarkedLine& marked, bool& any,
                       Where&& where) {
  // Marks must follow one another directly from the first character. The loop ends at anything
  // else, a blank or an escape such as {clr} included, and leaves it to append_typed_line: "{type
  // PRG}{clr}AB" returns 10.
  std::size_t i = 0;
  std::size_t column = 1;
  std::vector<std::string> given;
  while (i < line.size() && line[i] == '{') {
    const std::size_t close = mark_end(line, i);
    if (close == std::string_view::npos) return i;  // the row's reader says what is wrong
    const std::string_view body = line.substr(i + 1, close - i - 1);
    const std::string word = mark_word(body);
    if (!is_mark_word(word)) return i;
    const std::size_t space = body.find(' ');
    const std::string_view value =
        space == std::string_view::npos ? std::string_view() : body.substr(space + 1);
    const bool takes_value = word != "locked" && word != "open" && word != "nocheck";
    // A {file} or {link} without a blank is let through and refers to an empty name.
    if (takes_value && space == std::string_view::npos && word != "file" && word != "link") {
      stop_at(where, column, std::string("{") + word + "} needs a value, as in {" + word + " ...}");
    }
    if (!takes_value && space != std::string_view::npos) {
      stop_at(where, column, std::string("{") + word + "} takes no value");
    }
    // `given` holds lower-case words of earlier marks only, so {LOCKED}{locked} counts as twice.
    if (std::find(given.begin(), given.end(), word) != given.end()) {
      stop_at(where, column, std::string("{") + word + "} is given twice on this line");
    }
    if (!any) marked.column = column;
    any = true;
    RowSettings& settings = marked.settings;
    if (word == "file" || word == "link") {
      if (word == "file" && (i != 0 || close + 1 != line.size())) {
        stop_at(where, column,
                "{file ...} takes the whole line: a file's entry has no settings and no row");
      }
      // Either mark may come first, so this test covers {start} before {link}, and the one under
      // "start" covers the reverse.
      if (word == "link" && std::find(given.begin(), given.end(), "start") != given.end()) {
        stop_at(where, column,
                "{link ...} and {start ...} exclude each other: a {link} row "
                "starts where its file does");
      }
      marked.kind = word == "file" ? MarkKind::File : MarkKind::Link;
      // Skips the brace, the word and the blank: for "{file DEMO}" in column 1, `space` is 4, six
      // characters are passed and the name starts in column 7.
      const std::size_t value_column = column + columns_of(line.substr(i, space + 2));
      // Only '#' followed by nothing but digits is a number; "#" alone and "#1A" are names.
      if (value.size() > 1 && value[0] == '#' &&
          value.find_first_not_of("0123456789", 1) == std::string_view::npos) {
        const auto number = decimal(value.substr(1), kMostFileNumber);
        if (!number || *number == 0) {
          // Past the end, the range; at 0, where the count starts.
          stop_at(where, value_column,
                  std::string("{") + word + " #N} counts the disk's files from 1" +
                      (number ? "" : " to " + std::to_string(kMostFileNumber)));
        }
        marked.file.number = *number;
      } else {
        append_typed_line(value, set, kRowLength, marked.file.name, where, value_column);
      }
    } else if (word == "type") {
      // The optional is tested, not its value, so DEL with code 0 is found. The '$' test in the
      // next branch keeps out control names, which escape_code would accept too, as in {type red}.
      if (const auto code = file_type_named(value)) {
        settings.type = static_cast<std::uint8_t>(kFileClosedBit | *code);
      } else if (const auto byte = value.size() >= 2 && value.size() <= 3 && value[0] == '$'
                                       ? escape_code(value)
                                       : std::optional<std::uint8_t>()) {
        if (*byte == kScratchedType) {
          stop_at(where, column, "{type $00} is a scratched entry, which the drive does not list");
        }
        settings.type = *byte;
      } else {
        stop_at(where, column,
                "{type " + std::string(value) + "}: not a file type (" + file_type_list(", ") +
                    " or a type byte as $xx)");
      }
    } else if (word == "blocks") {
      const auto blocks = decimal(value, 65535);
      if (!blocks) {
        stop_at(where, column,
                "{blocks " + std::string(value) + "}: not a block count (0 to 65535)");
      }
      settings.blocks = static_cast<std::uint16_t>(*blocks);
    } else if (word == "start") {
      // The slash must be checked before the sector is cut out: npos + 1 is 0, so "18" would
      // otherwise read as 18/18. Each number has to fit one byte of the entry.
      const std::size_t slash = value.find('/');
      const auto track = decimal(value.substr(0, slash), 255);
      const auto sector =
          slash == std::string_view::npos ? std::nullopt : decimal(value.substr(slash + 1), 255);
      if (!track || !sector) {
        stop_at(where, column,
                "{start " + std::string(value) + "}: not a track and sector as T/S, e.g. 18/0");
      }
      if (marked.kind == MarkKind::Link) {
        stop_at(where, column,
                "{link ...} and {start ...} exclude each other: a {link} row "
                "starts where its file does");
      }
      settings.start = TrackSector{static_cast<int>(*track), static_cast<int>(*sector)};
    } else if (word == "locked") {
      settings.locked = true;
    } else if (word == "open") {
      settings.open = true;
    } else if (word == "nocheck") {
      settings.nocheck = true;
    }
    given.push_back(word);
    column += columns_of(line.substr(i, close - i + 1));
    i = close + 1;
  }
  return i;
}

}  // namespace

std::vector<std::string_view> typed_control_names() {
  std::vector<std::string_view> names;
  for (const NamedCode& named : kNamedCodes) names.push_back(named.name);
  return names;
}

std::vector<std::uint8_t> read_typed_line(std::string_view line, CharacterSet set,
                                          std::size_t max_codes, std::string_view where) {
  std::vector<std::uint8_t> codes;
  // Marks are not read here, so "{locked}" stops as a mark out of place.
  append_typed_line(line, set, max_codes, codes, [where] {
    return TypedPlace{{}, 0, std::string(where)};
  });
  return codes;
}

TypedPieces typed_line_pieces(std::string_view line, CharacterSet set) {
  TypedPieces read;
  std::vector<std::uint8_t> codes;
  try {
    // Each code takes at least one byte of the line, so a limit of line.size() is never exceeded.
    // Pieces stored before a failure stay in `read`, and `refused` then tells why the reading
    // ended.
    append_typed_line(
        line, set, line.size(), codes, [] { return TypedPlace{}; }, 1, &read.pieces);
  } catch (const Failure& failure) {
    read.refused = failure.text;
  }
  return read;
}

// Finds names only; unlike escape_code it gives nothing for "$93".
std::optional<std::uint8_t> typed_control_code(std::string_view name) {
  const std::string lower = lower_case(name);
  for (const NamedCode& named : kNamedCodes) {
    if (named.name == lower) return named.code;
  }
  return std::nullopt;
}

TypedArt read_typed_art(std::span<const std::uint8_t> bytes, std::string_view file_name,
                        CharacterSet set) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  TypedArt art;
  art.rows.reserve(text.size() + kRowLength);
  std::size_t line_number = 1;
  while (!text.empty()) {
    // A line feed ends a line and does not start another: "AB\n" makes one row, "AB\n\n" two, the
    // second all padding. A last line without a line feed is read as well.
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const auto where = [&] { return TypedPlace{file_name, line_number, {}}; };
    MarkedLine marked;
    bool any = false;
    const std::size_t characters =
        line.starts_with('{') ? read_marks(line, set, marked, any, where) : 0;
    // Must be taken before this line's codes are added. The division is exact because each row is
    // filled up below.
    marked.row = art.rows.size() / kRowLength;
    marked.line = line_number;
    if (marked.kind != MarkKind::File) {
      const std::string_view characters_typed = line.substr(characters);
      std::vector<TypedPiece> pieces;
      const std::size_t codes =
          append_typed_line(characters_typed, set, kRowLength, art.rows, where,
                            1 + columns_of(line.substr(0, characters)), &pieces);
      // The limit of kRowLength above keeps this difference from wrapping below zero. "ABC" gets
      // 13 padding bytes, and an empty line becomes a row of padding.
      art.rows.insert(art.rows.end(), kRowLength - codes, kNamePadding);
      for (std::size_t k = 0; k < pieces.size(); ++k) {
        const std::string_view piece = characters_typed.substr(pieces[k].begin, pieces[k].length);
        // Keeps escapes typed by name and passes over $xx ones. Each piece made one code, so `k`
        // is also the place in the row: "AB{CLR}" records place 2 and "{clr}".
        if (piece.size() > 2 && piece.front() == '{' && piece[1] != '$') {
          art.controls.push_back({marked.row, k, lower_case(piece)});
        }
      }
    }
    // A line without marks adds nothing here, though it still makes a row.
    if (any) art.marks.push_back(std::move(marked));
    ++line_number;
  }
  return art;
}

}  // namespace namequilt
