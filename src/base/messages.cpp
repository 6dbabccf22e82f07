#include "base/messages.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace namequilt {

void quit_with_message(std::string_view text) {
  std::string line(text);
  line += '\n';
  throw Failure{Stream::Out, std::move(line)};
}

std::string format_text(const char* format, std::va_list args) {
  std::va_list measure;
  // The measuring pass uses up its argument list, so it works on a copy and leaves `args` for the
  // pass that writes.
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  // One extra byte holds the terminating NUL, which the return drops; a format error (negative
  // length) gives an empty string.
  std::vector<char> buffer(length > 0 ? static_cast<std::size_t>(length) + 1 : 1);
  std::vsnprintf(buffer.data(), buffer.size(), format, args);
  return std::string(buffer.data(), buffer.size() - 1);
}

void quit_with_format(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::string text = format_text(format, args);
  va_end(args);
  throw Failure{Stream::Out, std::move(text)};
}

void report_system_error(std::string_view text, int error_number) {
  std::string line(text);
  line += ": ";
  line += std::strerror(error_number);
  line += '\n';
  Failure failure{Stream::Err, std::move(line)};
  failure.kind = FailureKind::SystemError;
  throw failure;
}

Failure in_context(const Failure& failure, std::string_view context) {
  std::string text = shown_name(context);
  text += ": ";
  text += failure.text;
  Failure in_file{failure.stream, std::move(text), failure.status};
  in_file.kind = failure.kind;
  in_file.place = failure.place;
  in_file.places = failure.places;
  if (in_file.place.file.empty()) in_file.place.file = std::string(context);
  return in_file;
}

namespace {

// Characters that show nothing, or change how the text around them shows:
// format characters (bidirectional overrides and isolates, zero-width
// spaces and joiners, the byte order mark, tags), the line and paragraph
// separators, fillers and variation selectors. In a message they could hide
// or reorder what a name holds, or start a line of their own.
struct CodeRange {
  char32_t first;
  char32_t last;
};
constexpr CodeRange kInvisible[] = {
    {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x0600, 0x0605},   {0x061C, 0x061C},
    {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},
    {0x115F, 0x1160},   {0x17B4, 0x17B5},   {0x180B, 0x180F},   {0x200B, 0x200F},
    {0x2028, 0x202E},   {0x2060, 0x206F},   {0x3164, 0x3164},   {0xFE00, 0xFE0F},
    {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
    {0xE0000, 0xE0FFF},
};

bool invisible(char32_t code) {
  for (const CodeRange& range : kInvisible) {
    if (code >= range.first && code <= range.last) return true;
  }
  return false;
}

// The length of the printable UTF-8 character at the start of `text`, or 0
// when it starts with a control, an invisible character or a byte that
// begins no such character.
std::size_t printable_utf8_length(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return lead >= 0x20 && lead != 0x7F ? 1 : 0;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the bounds of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    if (lead == 0xC2) low = 0xA0;  // U+0080 to U+009F are the C1 controls
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  constexpr char32_t kLeadBits[] = {0, 0, 0x1F, 0x0F, 0x07};
  char32_t code = lead & kLeadBits[length];
  for (std::size_t i = 1; i < length; ++i) code = (code << 6) | (byte(i) & 0x3F);
  return invisible(code) ? 0 : length;
}

}  // namespace

std::string shown_name(std::string_view name) {
  return printable_text(name, Shown::Name);
}

std::string printable_text(std::string_view text, Shown shown) {
  std::string printable;
  printable.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    if (shown == Shown::Ascii) {
      length = byte >= 0x20 && byte < 0x7F && byte != '\\' ? 1 : 0;
    } else {
      length = byte == '\n' && shown == Shown::Utf8 ? 1 : printable_utf8_length(text.substr(i));
    }
    if (length > 0) {
      printable.append(text.substr(i, length));
      i += length;
      continue;
    }
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02x", unsigned{byte});
    printable += escaped;
    ++i;
  }
  return printable;
}

void stop_at_text_place(std::string_view file, std::size_t line, std::size_t column,
                        std::string_view what) {
  Failure failure{Stream::Out, shown_name(file) + ":" + std::to_string(line) + ":" +
                                   std::to_string(column) + ": " + std::string(what) + "\n"};
  failure.place.file = std::string(file);
  failure.place.line = line;
  failure.place.column = column;
  throw failure;
}

std::string listed_names(const std::vector<std::string>& names) {
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) list += i + 1 == names.size() ? " or " : ", ";
    list += names[i];
  }
  return list;
}

}  // namespace namequilt
