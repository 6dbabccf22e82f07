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
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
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
  throw Failure{Stream::Err, std::move(line)};
}

Failure in_context(const Failure& failure, std::string_view context) {
  std::string text(context);
  text += ": ";
  text += failure.text;
  return Failure{failure.stream, std::move(text), failure.status};
}

}  // namespace namequilt
