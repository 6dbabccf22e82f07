#include "art/editor_petmate.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

namespace namequilt {
namespace {

using Json = nlohmann::json;

constexpr int kFirstVersion = 1;
constexpr int kLastVersion = 4;
constexpr int kHighestColour = 15;
constexpr int kHighestCode = 255;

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
// hold. The library's tree takes 13 to 29 times the file's size, and running
// out of memory inside it cannot be reported, so the values are counted before
// any tree is built. A 40x25 screen holds about 5,000; this is 1,000 of them.
constexpr std::size_t kMostJsonValues = 5'000'000;

// Counts the values the tree would hold, as the library parses; stops once
// there are more than kMostJsonValues.
struct JsonValueCount {
  std::size_t values = 0;
  bool add() { return ++values <= kMostJsonValues; }
  bool null() { return add(); }
  bool boolean(bool) { return add(); }
  bool number_integer(Json::number_integer_t) { return add(); }
  bool number_unsigned(Json::number_unsigned_t) { return add(); }
  bool number_float(Json::number_float_t, const Json::string_t&) { return add(); }
  bool string(Json::string_t&) { return add(); }
  bool binary(Json::binary_t&) { return add(); }
  bool start_object(std::size_t) { return add(); }
  bool key(Json::string_t&) { return add(); }
  bool end_object() { return true; }
  bool start_array(std::size_t) { return add(); }
  bool end_array() { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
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

Json parse_workspace(std::span<const std::uint8_t> bytes, std::string_view file_name) {
  try {
    // Broken JSON stops the count where the tree's parse below stops and
    // reports it.
    JsonValueCount count;
    if (Json::sax_parse(bytes.begin(), bytes.end(), &count)) {
      refuse_nul_byte(bytes, file_name);
    } else if (count.values > kMostJsonValues) {
      fail_editor_file(file_name,
                       "the workspace holds more than %zu JSON values, more than is read",
                       kMostJsonValues);
    }
    return Json::parse(bytes.begin(), bytes.end());
  } catch (const Json::parse_error& error) {
    fail_editor_file(file_name, "broken JSON at %s", broken_json_text(error).c_str());
  } catch (const Json::exception& error) {
    // A number beyond a double, say: the library's text after its tag.
    const std::string what = error.what();
    const std::size_t tag_end = what.find("] ");
    fail_editor_file(file_name, "broken JSON: %s",
                     what.substr(tag_end == std::string::npos ? 0 : tag_end + 2).c_str());
  }
}

// The value of `key` as an int in [low, high], or nothing when it is missing.
std::optional<int> whole_number(const Json& object, const char* key, std::string_view file_name,
                                const std::string& where, int low, int high) {
  const auto found = object.find(key);
  if (found == object.end()) return std::nullopt;
  if (found->is_number_unsigned()) {
    const std::uint64_t value = found->get<std::uint64_t>();
    if (value <= static_cast<std::uint64_t>(high) && static_cast<std::int64_t>(value) >= low)
      return static_cast<int>(value);
    fail_editor_file(file_name, "%s: %s %llu is outside %d-%d", where.c_str(), key,
                     static_cast<unsigned long long>(value), low, high);
  }
  if (found->is_number_integer()) {
    const std::int64_t value = found->get<std::int64_t>();
    if (value >= low && value <= high) return static_cast<int>(value);
    fail_editor_file(file_name, "%s: %s %lld is outside %d-%d", where.c_str(), key,
                     static_cast<long long>(value), low, high);
  }
  fail_editor_file(file_name, "%s: %s is not a whole number", where.c_str(), key);
}

int required_number(const Json& object, const char* key, std::string_view file_name,
                    const std::string& where, int low, int high) {
  const auto value = whole_number(object, key, file_name, where, low, high);
  if (!value) fail_editor_file(file_name, "%s has no \"%s\"", where.c_str(), key);
  return *value;
}

// A cell's code or colour: the number when it lies in [0, high]; otherwise
// nothing, with the number as the file writes it in `out_of_range`. A value
// that is missing or no whole number is a broken file wherever it stands.
std::optional<int> cell_number(const Json& cell, const char* key, std::string_view file_name,
                               const std::string& where, int high, std::string& out_of_range) {
  const auto found = cell.find(key);
  if (found == cell.end()) fail_editor_file(file_name, "%s has no \"%s\"", where.c_str(), key);
  if (found->is_number_unsigned()) {
    const std::uint64_t value = found->get<std::uint64_t>();
    if (value <= static_cast<std::uint64_t>(high)) return static_cast<int>(value);
    out_of_range = std::to_string(value);
    return std::nullopt;
  }
  if (found->is_number_integer()) {  // negative: unsigned ones were taken above
    out_of_range = std::to_string(found->get<std::int64_t>());
    return std::nullopt;
  }
  fail_editor_file(file_name, "%s: %s is not a whole number", where.c_str(), key);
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

void set_charset(EditorScreen& screen, const Json& framebuf, std::string_view file_name,
                 const std::string& where) {
  const auto found = framebuf.find("charset");
  if (found == framebuf.end()) {  // the oldest workspaces knew only the upper set
    screen.charset = EditorCharset::Upper;
    screen.charset_name = "upper";
    return;
  }
  if (!found->is_string()) fail_editor_file(file_name, "%s: charset is not a name", where.c_str());
  const std::string& name = found->get_ref<const std::string&>();
  screen.charset_name = name.substr(0, 40);  // shown in messages: never longer than a line
  if (name == "upper") {
    screen.charset = EditorCharset::Upper;
  } else if (name == "lower") {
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

EditorScreen read_framebuf(const Json& framebuf, int frame, std::string_view file_name) {
  const std::string where = "frame " + std::to_string(frame);
  if (!framebuf.is_object()) fail_editor_file(file_name, "%s is not an object", where.c_str());
  EditorScreen screen;
  screen.width = required_number(framebuf, "width", file_name, where, 1, INT32_MAX);
  screen.height = required_number(framebuf, "height", file_name, where, 1, INT32_MAX);
  set_charset(screen, framebuf, file_name, where);

  const auto rows = framebuf.find("framebuf");
  if (rows == framebuf.end()) fail_editor_file(file_name, "%s has no framebuf", where.c_str());
  if (!rows->is_array())
    fail_editor_file(file_name, "%s: framebuf is not a list of rows", where.c_str());
  // The sizes are checked against the rows that are there before any cell is
  // stored, so a hostile width or height costs nothing.
  if (rows->size() != static_cast<std::size_t>(screen.height)) {
    fail_editor_file(file_name, "%s is %dx%d, but its framebuf has %zu row%s", where.c_str(),
                     screen.width, screen.height, rows->size(), rows->size() == 1 ? "" : "s");
  }
  for (std::size_t y = 0; y < rows->size(); ++y) {
    const Json& row = (*rows)[y];
    if (!row.is_array() || row.size() != static_cast<std::size_t>(screen.width)) {
      const std::size_t cells = row.is_array() ? row.size() : std::size_t{0};
      fail_editor_file(file_name, "%s is %dx%d, but row %zu of its framebuf has %zu cell%s",
                       where.c_str(), screen.width, screen.height, y, cells, cells == 1 ? "" : "s");
    }
  }
  screen.cells.reserve(static_cast<std::size_t>(screen.width) *
                       static_cast<std::size_t>(screen.height));
  for (std::size_t y = 0; y < rows->size(); ++y) {
    const Json& row = (*rows)[y];
    for (std::size_t x = 0; x < row.size(); ++x) {
      const std::string cell_where =
          editor_cell_text(frame, static_cast<int>(x), static_cast<int>(y));
      const Json& cell = row[x];
      if (!cell.is_object()) fail_editor_file(file_name, "%s is not a cell", cell_where.c_str());
      // Codes and colours out of range are kept apart, for the selection
      // to refuse if it takes them.
      std::string value;
      const std::optional<int> code =
          cell_number(cell, "code", file_name, cell_where, kHighestCode, value);
      if (!code)
        screen.out_of_range.push_back({static_cast<int>(x), static_cast<int>(y), true, value, ""});
      const std::optional<int> colour =
          cell_number(cell, "color", file_name, cell_where, kHighestColour, value);
      if (!colour) {
        screen.out_of_range.push_back({static_cast<int>(x), static_cast<int>(y), false,
                                       "color " + value + " is outside 0-15", ""});
      }
      screen.cells.push_back(EditorCell{static_cast<std::uint8_t>(code.value_or(kBlankScreencode)),
                                        static_cast<std::uint8_t>(colour.value_or(0))});
    }
  }
  return screen;
}

}  // namespace

EditorFile read_petmate(std::span<const std::uint8_t> bytes, std::string_view file_name) {
  const Json workspace = parse_workspace(bytes, file_name);
  if (!workspace.is_object()) fail_editor_file(file_name, "not a Petmate workspace: no object");
  const auto version =
      whole_number(workspace, "version", file_name, "the workspace", INT32_MIN, INT32_MAX);
  if (!version) fail_editor_file(file_name, "the workspace has no \"version\"");
  if (*version < kFirstVersion || *version > kLastVersion) {
    fail_editor_file(file_name, "workspace version %d is not known (versions %d-%d are)", *version,
                     kFirstVersion, kLastVersion);
  }
  const auto framebufs = workspace.find("framebufs");
  if (framebufs == workspace.end()) fail_editor_file(file_name, "the workspace has no framebufs");
  if (!framebufs->is_array() || framebufs->empty()) {
    fail_editor_file(file_name, "framebufs holds no screens");
  }

  EditorFile file;
  file.file_name = file_name;
  int frame = 1;
  for (const Json& framebuf : *framebufs)
    file.screens.push_back(read_framebuf(framebuf, frame++, file_name));
  return file;
}

}  // namespace namequilt
