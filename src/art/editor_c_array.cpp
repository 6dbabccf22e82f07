/*
 * Scans C source text in one pass and turns arrays named "frame" plus digits into screens. The
 * parser collects frames and META comments in two lists, and no frame is held against a size until
 * the whole text is read, because the comment that sizes a frame may follow it. Each frame is then
 * paired with a META comment, its value count is checked, and its numbers are split into codes and
 * colours. Numbers outside a byte are noted beside the values: a bad border or background stops
 * the run, while a bad cell travels on with the screen.
 */
#include "art/editor_c_array.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/messages.h"

namespace namequilt {
namespace {

constexpr int kDefaultWidth = kScreenColumns;
constexpr int kDefaultHeight = kScreenRows;
constexpr std::size_t kColourValuesOffset = 2;  // border and background come first
constexpr int kHighestByte = 255;
constexpr std::uint8_t kColourMask = 0x0F;       // colour memory holds four bits
constexpr std::int64_t kNumberCap = 1000000000;  // larger values read as this
constexpr std::string_view kFramePrefix = "frame";
constexpr std::string_view kMetaTag = "META:";

// Each number read adds one entry to `values`, a bad one too, so an entry's index alone tells what
// it stands for.
struct FrameValues {
  std::string name;
  std::size_t offset = 0;  // of the name, for messages
  std::vector<std::uint8_t> values;
  // The values that are not bytes: their place among the values, the file
  // offset and the text as written.
  struct BadValue {
    // Counts border and background: 0 is the border, 1 the background, 2 the first code.
    std::size_t index = 0;
    std::size_t offset = 0;
    std::string text;
  };
  std::vector<BadValue> bad;
};

// A META comment must give both sizes; machine and charset keep these defaults when their words
// are missing.
struct Meta {
  std::size_t offset = 0;
  int width = kDefaultWidth;
  int height = kDefaultHeight;
  std::string machine = "C64";
  std::string charset = "upper";
};

// `pos` moves forward except in opens_values, which puts it back when a name turns out to be no
// declaration. `text` and `file_name` are views, so the caller's data must outlive the parser.
struct Parser {
  std::span<const std::uint8_t> text;
  std::string_view file_name;
  std::size_t pos = 0;
  std::vector<FrameValues> frames;
  std::vector<Meta> metas;

  // The test is `>=` because skip_quoted can step one byte beyond the end after a final backslash.
  bool at_end() const { return pos >= text.size(); }
  // Gives NUL past the end, so looking ahead needs no bounds test. A NUL in the text looks the
  // same, which is why the loops ask at_end() as well.
  char peek(std::size_t ahead = 0) const {
    return pos + ahead < text.size() ? static_cast<char>(text[pos + ahead]) : '\0';
  }

  // The line and column of a file offset, both from 1.
  std::pair<std::size_t, std::size_t> line_and_column(std::size_t offset) const {
    // Counts bytes, so a tab is one column, and walks from the start of the text on each call.
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
      if (text[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    return {line, column};
  }

  // "line:column" of a file offset.
  std::string place_of(std::size_t offset) const {
    const auto [line, column] = line_and_column(offset);
    return std::to_string(line) + ":" + std::to_string(column);
  }

  [[noreturn]] void fail_at(std::size_t offset, const std::string& what) const {
    const auto [line, column] = line_and_column(offset);
    stop_at_text_place(file_name, line, column, what);
  }

  // The cast is needed because std::isalpha is undefined for negative values, which a plain char
  // from $80 up can have.
  static bool is_identifier_start(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
  }
  static bool is_identifier_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  }

  void skip_line_comment() {
    const std::size_t start = pos;
    while (!at_end() && peek() != '\n') ++pos;
    // Skips the two slashes; the newline stays unread for skip_space. Block comments are not
    // searched for META.
    read_meta(start + 2, pos);
  }

  void skip_block_comment() {
    const std::size_t start = pos;
    pos += 2;
    while (!at_end() && !(peek() == '*' && peek(1) == '/')) ++pos;
    if (at_end()) fail_at(start, "comment is not closed");
    pos += 2;
  }

  // A backslash takes the next byte with it, so the quote in '\'' does not end the text. An
  // unescaped newline before the closing quote stops the run.
  void skip_quoted() {
    const std::size_t start = pos;
    const char quote = peek();
    ++pos;
    while (!at_end() && peek() != quote && peek() != '\n') pos += peek() == '\\' ? 2 : 1;
    if (at_end() || peek() != quote) fail_at(start, "quoted text is not closed");
    ++pos;
  }

  // Skips blanks and comments; false at the end of the text.
  bool skip_space() {
    while (!at_end()) {
      const char c = peek();
      if (std::isspace(static_cast<unsigned char>(c))) {
        ++pos;
      } else if (c == '/' && peek(1) == '/') {
        skip_line_comment();
      } else if (c == '/' && peek(1) == '*') {
        skip_block_comment();
      } else {
        return true;
      }
    }
    return false;
  }

  // Moves `i` past the word, so repeated calls give the words in turn, and an empty one when none
  // is left. A carriage return counts as a blank, which keeps it out of the last word of a CRLF
  // line.
  std::string word_at(std::size_t& i, std::size_t end) const {
    while (i < end && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r')) ++i;
    std::string word;
    while (i < end && text[i] != ' ' && text[i] != '\t' && text[i] != '\r') {
      word += static_cast<char>(text[i++]);
    }
    return word;
  }

  // A "// META: W H MACHINE CHARSET" comment between `start` and `end`.
  void read_meta(std::size_t start, std::size_t end) {
    std::size_t i = start;
    while (i < end && text[i] == ' ') ++i;
    if (end - i < kMetaTag.size() ||
        std::string_view(reinterpret_cast<const char*>(text.data()) + i, kMetaTag.size()) !=
            kMetaTag) {
      return;
    }
    const std::size_t tag = i;
    i += kMetaTag.size();
    Meta meta;
    meta.offset = tag;
    int* const sizes[] = {&meta.width, &meta.height};
    for (int* size : sizes) {
      const std::string word = word_at(i, end);
      std::int64_t value = 0;
      bool digits = !word.empty();
      for (char c : word) {
        if (c < '0' || c > '9') {
          digits = false;
          break;
        }
        // Stops one above the cap, so that a number too large still fails the range test below
        // instead of passing as the cap itself; it also keeps the product from overflowing.
        value = std::min(value * 10 + (c - '0'), kNumberCap + 1);
      }
      // A frame of no rows is the export of an empty directory.
      const int least = size == &meta.height ? 0 : 1;
      if (!digits || value < least || value > kNumberCap) {
        fail_at(tag, "META line needs a width from 1 and a height from 0 to " +
                         std::to_string(kNumberCap) + ", found \"" + word.substr(0, 20) + "\"");
      }
      *size = static_cast<int>(value);
    }
    const std::string machine = word_at(i, end);
    const std::string charset = word_at(i, end);
    if (!machine.empty()) meta.machine = machine.substr(0, 20);
    if (!charset.empty()) meta.charset = charset.substr(0, 20);
    metas.push_back(meta);
  }

  std::string identifier() {
    std::string name;
    while (!at_end() && is_identifier_char(peek())) name += peek(), ++pos;
    return name;
  }

  // At least one digit must follow the prefix: "frame0000" passes, "frame" and "frame0_copy" do
  // not.
  static bool is_frame_name(const std::string& name) {
    if (name.size() <= kFramePrefix.size() || name.compare(0, kFramePrefix.size(), kFramePrefix))
      return false;
    for (std::size_t i = kFramePrefix.size(); i < name.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
    }
    return true;
  }

  // After a frame's name: "[...] = {" opens its values. Anything else is a
  // use of the name, not its declaration, and is left to the skipping.
  bool opens_values() {
    // Every refusal below returns to this point, just after the name, so the main loop reads again
    // whatever was looked at here.
    const std::size_t start = pos;
    if (!skip_space() || peek() != '[') return pos = start, false;
    ++pos;
    // The size, if any: a number or a name; anything else is no declaration.
    while (!at_end() && (is_identifier_char(peek()) || peek() == ' ' || peek() == '\t')) ++pos;
    if (peek() != ']') return pos = start, false;
    ++pos;
    if (!skip_space() || peek() != '=') return pos = start, false;
    ++pos;
    if (!skip_space() || peek() != '{') return pos = start, false;
    ++pos;
    return true;
  }

  // Bytes that do not print are shown in hexadecimal, which keeps control characters out of
  // messages.
  std::string shown(char c) const {
    char text_of[16];
    if (std::isprint(static_cast<unsigned char>(c))) {
      std::snprintf(text_of, sizeof text_of, "'%c'", c);
    } else {
      std::snprintf(text_of, sizeof text_of, "byte $%02x", static_cast<unsigned char>(c));
    }
    return text_of;
  }

  void read_number(FrameValues& frame) {
    const std::size_t start = pos;
    const bool negative = peek() == '-';
    if (negative) {
      ++pos;
      // C allows blanks and comments between the sign and its digits, as in "- 5".
      skip_space();
    }
    if (!std::isdigit(static_cast<unsigned char>(peek()))) {
      fail_at(pos, "expected a number in " + frame.name + ", found " + shown(peek()));
    }
    std::int64_t value = 0;
    int base = 10;
    if (peek() == '0' && (peek(1) == 'x' || peek(1) == 'X')) {
      base = 16;
      pos += 2;
      // Without this test "0x" alone would leave the loop below with nothing to read and count as
      // 0.
      if (!std::isxdigit(static_cast<unsigned char>(peek())))
        fail_at(start, "hexadecimal number without digits in " + frame.name);
    } else if (peek() == '0') {
      // So "010" is 8, and "08" stops the run because its 8 is no octal digit.
      base = 8;  // as C reads a leading zero
    }
    // Takes letters a to f in every base, so that "12a" meets the digit test and is refused as one
    // malformed number.
    while (!at_end() && std::isxdigit(static_cast<unsigned char>(peek()))) {
      const char c = peek();
      const int digit = std::isdigit(static_cast<unsigned char>(c))
                            ? c - '0'
                            : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
      if (digit >= base) fail_at(start, "malformed number in " + frame.name);
      // The cap holds the value at 1000000000, so even times 16 it stays far inside 64 bits
      // however many digits follow.
      value = std::min(value * base + digit, kNumberCap);
      ++pos;
    }
    while (!at_end() && (peek() == 'u' || peek() == 'U' || peek() == 'l' || peek() == 'L')) ++pos;
    if (!at_end() && is_identifier_char(peek()))
      fail_at(start, "malformed number in " + frame.name);
    if (negative) value = -value;
    if (value < 0 || value > kHighestByte) {
      frame.bad.push_back({frame.values.size(), start,
                           std::string(reinterpret_cast<const char*>(text.data()) + start,
                                       std::min<std::size_t>(pos - start, 20))});
    }
    // A bad value is stored cut to its low byte, 256 as 0, merely to hold its place; `bad` is what
    // tells it from a real 0.
    frame.values.push_back(static_cast<std::uint8_t>(value));
  }

  // Starts just after '{'. An empty list and a comma before '}' are both accepted, as in C; a
  // nested brace is refused by read_number.
  void read_frame_values(FrameValues& frame) {
    while (true) {
      if (!skip_space()) fail_at(frame.offset, frame.name + " is not closed with '}'");
      if (peek() == '}') {
        ++pos;
        return;
      }
      read_number(frame);
      if (!skip_space()) fail_at(frame.offset, frame.name + " is not closed with '}'");
      if (peek() == ',') {
        ++pos;
      } else if (peek() != '}') {
        fail_at(pos, "expected ',' or '}' in " + frame.name + ", found " + shown(peek()));
      }
    }
  }

  // Names are read whole, so the "frame0" inside "myframe0" is not taken for a frame. Quoted text
  // is skipped in one piece, so nothing in it can look like a declaration or a comment.
  void run() {
    while (skip_space()) {
      const char c = peek();
      if (is_identifier_start(c)) {
        const std::size_t start = pos;
        const std::string name = identifier();
        // The order matters: opens_values moves `pos`, so it is asked only for a name that fits.
        if (is_frame_name(name) && opens_values()) {
          FrameValues frame;
          frame.name = name.substr(0, 40);
          frame.offset = start;
          read_frame_values(frame);
          frames.push_back(std::move(frame));
        }
      } else if (c == '"' || c == '\'') {
        skip_quoted();
      } else {
        ++pos;
      }
    }
  }
};

bool same_word(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

EditorScreen screen_of(const Parser& parser, const FrameValues& frame, int number,
                       const Meta& meta) {
  // Comes before the count, so a frame for another machine is refused for its machine, not for a
  // size that does not match.
  if (!same_word(meta.machine, "C64")) {
    parser.fail_at(meta.offset, "META line names the machine " + meta.machine +
                                    ", whose screens a C64 directory cannot show");
  }
  EditorScreen screen;
  screen.width = meta.width;
  screen.height = meta.height;
  screen.charset_name = meta.charset;
  if (same_word(meta.charset, "upper")) {
    screen.charset = EditorCharset::Upper;
  } else if (same_word(meta.charset, "lower")) {
    screen.charset = EditorCharset::Lower;
  } else {
    // A set of the file's own: the cells still hold screen codes.
    screen.charset = EditorCharset::Custom;
  }
  // Both sizes are capped well below 2^31, so the product fits in 64 bits;
  // it is checked against the values read before a cell is stored.
  const std::uint64_t cells = static_cast<std::uint64_t>(meta.width) * meta.height;
  // A 40x25 frame has 1000 cells and so 2 + 2000 = 2002 values: codes at 2 to 1001, colours at
  // 1002 to 2001.
  const std::uint64_t expected = kColourValuesOffset + 2 * cells;
  if (frame.values.size() != expected) {
    parser.fail_at(frame.offset, frame.name + " holds " + std::to_string(frame.values.size()) +
                                     " values, but a " + std::to_string(meta.width) + "x" +
                                     std::to_string(meta.height) + " frame has " +
                                     std::to_string(expected) + " (border, background, " +
                                     std::to_string(cells) + " codes, " + std::to_string(cells) +
                                     " colours)");
  }
  // Border and background belong to the frame; a cell's code or colour is
  // refused only if the selection takes the cell.
  for (const FrameValues::BadValue& bad : frame.bad) {
    if (bad.index < kColourValuesOffset) {
      parser.fail_at(bad.offset, "frame " + std::to_string(number) + ": " +
                                     (bad.index == 0 ? "border colour " : "background colour ") +
                                     bad.text + " is outside 0-255");
    }
    // In a 40x25 frame index 1045 gives 1043 % 1000 = 43, column 3 of row 1, and 1043 is not below
    // 1000, so it is a colour. With no cells the count check leaves just indexes 0 and 1, handled
    // above, so this never divides by zero.
    const std::uint64_t cell = (bad.index - kColourValuesOffset) % cells;
    const bool is_code = bad.index - kColourValuesOffset < cells;
    screen.out_of_range.push_back({static_cast<int>(cell % meta.width),
                                   static_cast<int>(cell / meta.width), is_code,
                                   is_code ? bad.text : "colour " + bad.text + " is outside 0-255",
                                   parser.place_of(bad.offset)});
  }
  screen.cells.resize(cells);
  for (std::uint64_t i = 0; i < cells; ++i) {
    screen.cells[i].code = frame.values[kColourValuesOffset + i];
    // The high four bits are dropped without complaint: $FE becomes $0E.
    screen.cells[i].colour =
        static_cast<std::uint8_t>(frame.values[kColourValuesOffset + cells + i] & kColourMask);
  }
  // The low byte kept for a bad code could pass for a real one, so a blank takes its place.
  for (const OutOfRangeCell& cell : screen.out_of_range) {
    if (cell.is_code) {
      screen.cells[static_cast<std::size_t>(cell.y) * meta.width + static_cast<std::size_t>(cell.x)]
          .code = kBlankScreencode;
    }
  }
  return screen;
}

}  // namespace

EditorFile read_c_array(std::span<const std::uint8_t> bytes, std::string_view file_name) {
  Parser parser;
  parser.text = bytes;
  parser.file_name = file_name;
  parser.run();
  if (parser.frames.empty()) fail_editor_file(file_name, "holds no frame0000[] array");
  // Ensures that metas.back() below exists.
  if (parser.metas.empty()) parser.metas.push_back(Meta{});

  EditorFile file;
  file.file_name = file_name;
  // Frames and META lines are both in file order: one walk pairs each frame
  // with the first META line after it, or the last one.
  const std::vector<Meta>& metas = parser.metas;
  // Stays on a matching META line, so several frames ahead of one line share it. With frames at
  // 100 and 5000 and META lines at 4000 and 9000, the first frame takes 4000 and the second 9000.
  std::size_t next_meta = 0;
  // Counts frames by position, whatever digits their names carry: the first is frame 1 even when
  // called frame0000.
  int number = 1;
  for (const FrameValues& frame : parser.frames) {
    while (next_meta < metas.size() && metas[next_meta].offset < frame.offset) ++next_meta;
    const Meta& meta = next_meta < metas.size() ? metas[next_meta] : metas.back();
    file.screens.push_back(screen_of(parser, frame, number, meta));
    ++number;
  }
  return file;
}

}  // namespace namequilt
