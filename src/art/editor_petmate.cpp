#include "art/editor_petmate.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace namequilt {
namespace {

using Json = nlohmann::json;

constexpr int kFirstVersion = 1;
constexpr int kLastVersion = 4;
constexpr int kHighestColour = 15;
constexpr int kHighestCode = 255;
// The editor's transparent (empty) cell, which its own exporters write as a
// blank: a cell is blank there, and the selection says how many it took.
constexpr std::string_view kEmptyCellText = "256";

// "line L, column C: reason" out of the library's message, which is all it
// says about where the text breaks; the byte offset where it does not.
std::string broken_json_text(const Json::parse_error& error) {
  const std::string what = error.what();
  unsigned line = 0, column = 0;
  const std::size_t at = what.find("at line ");
  if (at != std::string::npos &&
      std::sscanf(what.c_str() + at, "at line %u, column %u", &line, &column) == 2) {
    const std::size_t reason = what.find(": ", at);
    std::string text = "line " + std::to_string(line) + ", column " + std::to_string(column);
    if (reason != std::string::npos) text += what.substr(reason);
    return text;
  }
  return "byte " + std::to_string(error.byte);
}

// The most values (objects, lists, keys, numbers, strings) a workspace may
// hold: a 40x25 screen holds about 5,000, this is 1,000 of them. The reader
// builds no tree of them, only the cells, so this bounds the work, not the
// memory.
constexpr std::size_t kMostJsonValues = 5'000'000;

// A value where the workspace wants a number or a name: only what the checks
// need is kept.
struct JsonScalar {
  enum class Kind { Missing, Unsigned, Negative, Name, Other };
  Kind kind = Kind::Missing;
  std::uint64_t unsigned_value = 0;
  std::int64_t negative_value = 0;
  // For a name: its first kLongestKeptName bytes, and whether there were more.
  std::string name;
  bool name_cut = false;
};

JsonScalar scalar_of(JsonScalar::Kind kind) {
  JsonScalar value;
  value.kind = kind;
  return value;
}

// Names longer than this are shown cut, and are none of the known ones.
constexpr std::size_t kLongestKeptName = 40;

// What stops a cell, found while reading, reported only once everything
// before it in the order of the checks has passed.
struct CellFault {
  enum class Kind { NotACell, Missing, NotWhole };
  Kind kind = Kind::NotACell;
  int x = 0;
  int y = 0;
  const char* key = "";
};

// A frame's "framebuf" as it was read: the rows' sizes as far as the checks
// need them, and the cells, row by row.
struct RowsRead {
  bool present = false;
  bool is_list = false;
  std::size_t count = 0;
  std::size_t first_size = 0;
  // The first row whose size is not the first row's, and its size.
  std::optional<std::size_t> first_other;
  std::size_t other_size = 0;
  std::vector<EditorCell> cells;
  std::vector<OutOfRangeCell> out_of_range;
  std::optional<CellFault> fault;
  std::size_t cells_in_row = 0;  // of the row being read
  JsonScalar code;               // of the cell being read
  JsonScalar colour;

  void add_row(std::size_t size) {
    if (count == 0) {
      first_size = size;
    } else if (!first_other && size != first_size) {
      first_other = count;
      other_size = size;
    }
    ++count;
  }
};

struct FrameRead {
  bool is_object = true;
  JsonScalar width;
  JsonScalar height;
  JsonScalar charset;
  RowsRead rows;
};

struct WorkspaceRead {
  bool is_object = false;
  JsonScalar version;
  bool framebufs_present = false;
  bool framebufs_is_list = false;
  std::vector<FrameRead> frames;
};

// Where a value stands in the workspace; a key of an object names which of
// its values comes next.
enum class Place { Root, Workspace, Framebufs, Frame, Rows, Row, Cell, Elsewhere };
enum class Key { Other, Version, Framebufs, Width, Height, Charset, Framebuf, Code, Colour };

struct Level {
  Place place;
  Key key = Key::Other;
};

Key key_named(Place place, const std::string& name) {
  switch (place) {
    case Place::Workspace:
      if (name == "version") return Key::Version;
      if (name == "framebufs") return Key::Framebufs;
      break;
    case Place::Frame:
      if (name == "width") return Key::Width;
      if (name == "height") return Key::Height;
      if (name == "charset") return Key::Charset;
      if (name == "framebuf") return Key::Framebuf;
      break;
    case Place::Cell:
      if (name == "code") return Key::Code;
      if (name == "color") return Key::Colour;
      break;
    default:
      break;
  }
  return Key::Other;
}

// Reads the workspace as the JSON library parses it, event by event, keeping
// the few values the checks need and the cells: no tree of the whole file is
// built, so memory follows the cells. Where a key comes twice, the last
// value counts, as in the library's own tree.
struct WorkspaceReader {
  WorkspaceRead workspace;
  std::vector<Level> levels{Level{Place::Root}};
  std::size_t values = 0;
  std::string broken;  // the library's complaint, as the message shows it

  FrameRead& frame() { return workspace.frames.back(); }
  RowsRead& rows() { return frame().rows; }

  // Where the scalar that comes now belongs, if anywhere.
  JsonScalar* slot() {
    Level& level = levels.back();
    switch (level.key) {
      case Key::Version:
        return &workspace.version;
      case Key::Width:
        return &frame().width;
      case Key::Height:
        return &frame().height;
      case Key::Charset:
        return &frame().charset;
      case Key::Code:
        return &rows().code;
      case Key::Colour:
        return &rows().colour;
      default:
        return nullptr;
    }
  }

  void cell_fault(CellFault::Kind kind, const char* key = "") {
    RowsRead& read = rows();
    if (!read.fault) {
      read.fault =
          CellFault{kind, static_cast<int>(read.cells_in_row), static_cast<int>(read.count), key};
    }
  }

  // A value that is no object where one is wanted, or any value of a list
  // whose elements are read: counts it where it stands.
  void element_not_wanted_here() {
    switch (levels.back().place) {
      case Place::Framebufs:
        workspace.frames.emplace_back().is_object = false;
        break;
      case Place::Rows:
        rows().add_row(0);
        break;
      case Place::Row:
        cell_fault(CellFault::Kind::NotACell);
        ++rows().cells_in_row;
        break;
      default:
        break;
    }
  }

  // A value that is no object or list.
  bool scalar(JsonScalar value) {
    if (++values > kMostJsonValues) return false;
    if (JsonScalar* kept = slot()) {
      *kept = std::move(value);
      return true;
    }
    const Level& level = levels.back();
    if (level.place == Place::Workspace && level.key == Key::Framebufs) {
      workspace.framebufs_present = true;
      workspace.framebufs_is_list = false;
      workspace.frames.clear();
    } else if (level.place == Place::Frame && level.key == Key::Framebuf) {
      rows() = RowsRead{};
      rows().present = true;
    } else {
      element_not_wanted_here();
    }
    return true;
  }

  bool start(bool object) {
    if (++values > kMostJsonValues) return false;
    Level& level = levels.back();
    Place inner = Place::Elsewhere;
    if (JsonScalar* kept = slot()) {
      *kept = scalar_of(JsonScalar::Kind::Other);
    } else if (level.place == Place::Root) {
      workspace.is_object = object;
      if (object) inner = Place::Workspace;
    } else if (level.place == Place::Workspace && level.key == Key::Framebufs) {
      workspace.framebufs_present = true;
      workspace.framebufs_is_list = !object;
      workspace.frames.clear();
      if (!object) inner = Place::Framebufs;
    } else if (level.place == Place::Frame && level.key == Key::Framebuf) {
      rows() = RowsRead{};
      rows().present = true;
      rows().is_list = !object;
      if (!object) inner = Place::Rows;
    } else if (level.place == Place::Framebufs && object) {
      workspace.frames.emplace_back();
      inner = Place::Frame;
    } else if (level.place == Place::Rows && !object) {
      rows().cells_in_row = 0;
      inner = Place::Row;
    } else if (level.place == Place::Row && object) {
      rows().code = JsonScalar{};
      rows().colour = JsonScalar{};
      inner = Place::Cell;
    } else {
      element_not_wanted_here();
    }
    levels.push_back(Level{inner});
    return true;
  }

  bool end() {
    const Place place = levels.back().place;
    levels.pop_back();
    if (place == Place::Row) rows().add_row(rows().cells_in_row);
    if (place == Place::Cell) {
      end_cell();
      ++rows().cells_in_row;
    }
    return true;
  }

  // A cell's code or colour: the number when it lies in [0, high]; otherwise
  // nothing, with the number as the file writes it in `out_of_range`. A value
  // that is missing or no whole number is a broken file wherever it stands.
  std::optional<int> cell_number(const JsonScalar& value, const char* key, int high,
                                 std::string& out_of_range, bool& broken_cell) {
    switch (value.kind) {
      case JsonScalar::Kind::Missing:
        cell_fault(CellFault::Kind::Missing, key);
        broken_cell = true;
        return std::nullopt;
      case JsonScalar::Kind::Unsigned:
        if (value.unsigned_value <= static_cast<std::uint64_t>(high)) {
          return static_cast<int>(value.unsigned_value);
        }
        out_of_range = std::to_string(value.unsigned_value);
        return std::nullopt;
      case JsonScalar::Kind::Negative:
        out_of_range = std::to_string(value.negative_value);
        return std::nullopt;
      default:
        cell_fault(CellFault::Kind::NotWhole, key);
        broken_cell = true;
        return std::nullopt;
    }
  }

  void end_cell() {
    RowsRead& read = rows();
    const int x = static_cast<int>(read.cells_in_row);
    const int y = static_cast<int>(read.count);
    // Once a cell is broken, the frame is refused: nothing after it is kept.
    if (read.fault) return;
    bool broken_cell = false;
    std::string value;
    const std::optional<int> code =
        cell_number(read.code, "code", kHighestCode, value, broken_cell);
    if (broken_cell) return;
    // Codes and colours out of range are kept apart, for the selection to
    // refuse if it takes them.
    if (!code) read.out_of_range.push_back({x, y, true, value, "", value == kEmptyCellText});
    const std::optional<int> colour =
        cell_number(read.colour, "color", kHighestColour, value, broken_cell);
    if (broken_cell) return;
    if (!colour)
      read.out_of_range.push_back({x, y, false, "color " + value + " is outside 0-15", ""});
    read.cells.push_back(EditorCell{static_cast<std::uint8_t>(code.value_or(kBlankScreencode)),
                                    static_cast<std::uint8_t>(colour.value_or(0))});
  }

  // The library's events.
  bool null() { return scalar(scalar_of(JsonScalar::Kind::Other)); }
  bool boolean(bool) { return scalar(scalar_of(JsonScalar::Kind::Other)); }
  bool number_integer(Json::number_integer_t value) {
    // Only negative numbers come here; the others are unsigned.
    JsonScalar number = scalar_of(JsonScalar::Kind::Negative);
    number.negative_value = value;
    return scalar(std::move(number));
  }
  bool number_unsigned(Json::number_unsigned_t value) {
    JsonScalar number = scalar_of(JsonScalar::Kind::Unsigned);
    number.unsigned_value = value;
    return scalar(std::move(number));
  }
  bool number_float(Json::number_float_t, const Json::string_t&) {
    return scalar(scalar_of(JsonScalar::Kind::Other));
  }
  bool string(Json::string_t& text) {
    JsonScalar name = scalar_of(JsonScalar::Kind::Name);
    // Only a kept value's name is copied, and only as much as is shown.
    if (slot() != nullptr) {
      name.name = text.substr(0, kLongestKeptName);
      name.name_cut = text.size() > kLongestKeptName;
    }
    return scalar(std::move(name));
  }
  bool binary(Json::binary_t&) { return scalar(scalar_of(JsonScalar::Kind::Other)); }
  bool start_object(std::size_t) { return start(true); }
  bool key(Json::string_t& name) {
    if (++values > kMostJsonValues) return false;
    Level& level = levels.back();
    level.key = key_named(level.place, name);
    return true;
  }
  bool end_object() { return end(); }
  bool start_array(std::size_t) { return start(false); }
  bool end_array() { return end(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    if (const auto* parse = dynamic_cast<const Json::parse_error*>(&error)) {
      broken = "broken JSON at " + broken_json_text(*parse);
    } else {
      // A number beyond a double, say: the library's text after its tag.
      const std::string what = error.what();
      const std::size_t tag_end = what.find("] ");
      broken = "broken JSON: " + what.substr(tag_end == std::string::npos ? 0 : tag_end + 2);
    }
    return false;
  }
};

// The library takes a NUL byte for the end of the input, so whatever follows
// the value would pass unseen: a NUL anywhere after it is refused where it is.
void refuse_nul_byte(std::span<const std::uint8_t> bytes, std::string_view file_name) {
  const auto nul = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
  if (nul == bytes.end()) return;
  const auto line_start = std::find(std::make_reverse_iterator(nul), bytes.rend(), '\n').base();
  const auto line = 1 + std::count(bytes.begin(), nul, '\n');
  fail_editor_file(file_name,
                   "broken JSON at line %lld, column %lld: a NUL byte after the JSON value",
                   static_cast<long long>(line), static_cast<long long>(nul - line_start + 1));
}

WorkspaceRead read_workspace(std::span<const std::uint8_t> bytes, std::string_view file_name) {
  WorkspaceReader reader;
  if (Json::sax_parse(bytes.begin(), bytes.end(), &reader)) {
    refuse_nul_byte(bytes, file_name);
    return std::move(reader.workspace);
  }
  if (reader.values > kMostJsonValues) {
    fail_editor_file(file_name, "the workspace holds more than %zu JSON values, more than is read",
                     kMostJsonValues);
  }
  fail_editor_file(file_name, "%s", reader.broken.c_str());
}

// The value `key` as an int in [low, high], or nothing when it is missing.
std::optional<int> whole_number(const JsonScalar& value, const char* key,
                                std::string_view file_name, const std::string& where, int low,
                                int high) {
  switch (value.kind) {
    case JsonScalar::Kind::Missing:
      return std::nullopt;
    case JsonScalar::Kind::Unsigned:
      if (value.unsigned_value <= static_cast<std::uint64_t>(high) &&
          static_cast<std::int64_t>(value.unsigned_value) >= low)
        return static_cast<int>(value.unsigned_value);
      fail_editor_file(file_name, "%s: %s %llu is outside %d-%d", where.c_str(), key,
                       static_cast<unsigned long long>(value.unsigned_value), low, high);
    case JsonScalar::Kind::Negative:
      if (value.negative_value >= low && value.negative_value <= high)
        return static_cast<int>(value.negative_value);
      fail_editor_file(file_name, "%s: %s %lld is outside %d-%d", where.c_str(), key,
                       static_cast<long long>(value.negative_value), low, high);
    default:
      fail_editor_file(file_name, "%s: %s is not a whole number", where.c_str(), key);
  }
}

int required_number(const JsonScalar& value, const char* key, std::string_view file_name,
                    const std::string& where, int low, int high) {
  const auto number = whole_number(value, key, file_name, where, low, high);
  if (!number) fail_editor_file(file_name, "%s has no \"%s\"", where.c_str(), key);
  return *number;
}

struct MachineSet {
  const char* prefix;
  const char* machine;
};

// Petmate's names for other machines' character sets start with the machine.
// Their screens are refused when selected; the C64's are "upper", "lower" and
// the artist's own fonts.
constexpr MachineSet kOtherMachineSets[] = {
    {"c128", "C128 80 columns"}, {"vic20", "VIC-20"},     {"pet", "PET"},
    {"c16", "C16/Plus 4"},       {"plus4", "C16/Plus 4"},
};

void set_charset(EditorScreen& screen, const JsonScalar& charset, std::string_view file_name,
                 const std::string& where) {
  if (charset.kind == JsonScalar::Kind::Missing) {
    // The oldest workspaces knew only the upper set.
    screen.charset = EditorCharset::Upper;
    screen.charset_name = "upper";
    return;
  }
  if (charset.kind != JsonScalar::Kind::Name) {
    fail_editor_file(file_name, "%s: charset is not a name", where.c_str());
  }
  const std::string& name = charset.name;
  screen.charset_name = name;  // shown in messages: never longer than a line
  if (name == "upper" && !charset.name_cut) {
    screen.charset = EditorCharset::Upper;
  } else if (name == "lower" && !charset.name_cut) {
    screen.charset = EditorCharset::Lower;
  } else {
    for (const MachineSet& set : kOtherMachineSets) {
      if (name.rfind(set.prefix, 0) == 0) {
        screen.charset = EditorCharset::OtherMachine;
        screen.machine = set.machine;
        return;
      }
    }
    // "custom_N" with its font in customFonts, or a set this reader does not
    // know: the cells still hold screen codes, only the glyphs are the file's.
    screen.charset = EditorCharset::Custom;
  }
}

// The frame's checks, in order: its size, its set, its rows against its
// size, then its cells.
EditorScreen screen_of(FrameRead& frame, int number, std::string_view file_name) {
  const std::string where = "frame " + std::to_string(number);
  if (!frame.is_object) fail_editor_file(file_name, "%s is not an object", where.c_str());
  EditorScreen screen;
  screen.width = required_number(frame.width, "width", file_name, where, 1, INT32_MAX);
  // A frame of no rows is the export of an empty directory.
  screen.height = required_number(frame.height, "height", file_name, where, 0, INT32_MAX);
  set_charset(screen, frame.charset, file_name, where);

  RowsRead& rows = frame.rows;
  if (!rows.present) fail_editor_file(file_name, "%s has no framebuf", where.c_str());
  if (!rows.is_list)
    fail_editor_file(file_name, "%s: framebuf is not a list of rows", where.c_str());
  if (rows.count != static_cast<std::size_t>(screen.height)) {
    fail_editor_file(file_name, "%s is %dx%d, but its framebuf has %zu row%s", where.c_str(),
                     screen.width, screen.height, rows.count, rows.count == 1 ? "" : "s");
  }
  const auto width = static_cast<std::size_t>(screen.width);
  std::optional<std::size_t> short_row;
  std::size_t cells = rows.first_size;
  if (rows.count == 0) {
    // No rows, none short.
  } else if (rows.first_size != width) {
    short_row = 0;
  } else if (rows.first_other) {
    short_row = rows.first_other;
    cells = rows.other_size;
  }
  if (short_row) {
    fail_editor_file(file_name, "%s is %dx%d, but row %zu of its framebuf has %zu cell%s",
                     where.c_str(), screen.width, screen.height, *short_row, cells,
                     cells == 1 ? "" : "s");
  }
  if (rows.fault) {
    const CellFault& fault = *rows.fault;
    const std::string cell = editor_cell_text(number, fault.x, fault.y);
    switch (fault.kind) {
      case CellFault::Kind::NotACell:
        fail_editor_file(file_name, "%s is not a cell", cell.c_str());
      case CellFault::Kind::Missing:
        fail_editor_file(file_name, "%s has no \"%s\"", cell.c_str(), fault.key);
      case CellFault::Kind::NotWhole:
        fail_editor_file(file_name, "%s: %s is not a whole number", cell.c_str(), fault.key);
    }
  }
  screen.cells = std::move(rows.cells);
  screen.cells.shrink_to_fit();
  screen.out_of_range = std::move(rows.out_of_range);
  return screen;
}

}  // namespace

EditorFile read_petmate(std::span<const std::uint8_t> bytes, std::string_view file_name) {
  WorkspaceRead workspace = read_workspace(bytes, file_name);
  if (!workspace.is_object) fail_editor_file(file_name, "not a Petmate workspace: no object");
  const auto version =
      whole_number(workspace.version, "version", file_name, "the workspace", INT32_MIN, INT32_MAX);
  if (!version) fail_editor_file(file_name, "the workspace has no \"version\"");
  if (*version < kFirstVersion || *version > kLastVersion) {
    fail_editor_file(file_name, "workspace version %d is not known (versions %d-%d are)", *version,
                     kFirstVersion, kLastVersion);
  }
  if (!workspace.framebufs_present) fail_editor_file(file_name, "the workspace has no framebufs");
  if (!workspace.framebufs_is_list || workspace.frames.empty()) {
    fail_editor_file(file_name, "framebufs holds no screens");
  }

  EditorFile file;
  file.file_name = file_name;
  int frame = 1;
  for (FrameRead& read : workspace.frames) {
    file.screens.push_back(screen_of(read, frame++, file_name));
    // What was read of the frame is no longer needed once it is a screen.
    read = FrameRead{};
  }
  return file;
}

}  // namespace namequilt
