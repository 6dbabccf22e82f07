#include "art/art_forms.h"

#include <array>
#include <vector>

#include "art/strict_numbers.h"
#include "art/typed_text.h"
#include "messages.h"
#include "run.h"

namespace namequilt {
namespace {

struct NamedFormat {
  std::string_view name;
  ArtFormat format;
};
constexpr std::array<NamedFormat, 4> kFormatNames{{
    {"auto", ArtFormat::Auto},
    {"typed", ArtFormat::Typed},
    {"numbers", ArtFormat::Numbers},
    {"binary", ArtFormat::Binary},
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

}  // namespace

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
  if (format == ArtFormat::Auto) {
    format = holds_only_numbers(content) ? ArtFormat::Numbers : ArtFormat::Typed;
  }
  switch (format) {
    case ArtFormat::Typed:
      return {read_typed_art(content, file_name, reading.set), format};
    case ArtFormat::Numbers:
      return {rows_of_codes(read_strict_numbers(content, file_name), file_name, reading.code_mode),
              format};
    case ArtFormat::Binary:
      return {rows_of_codes(std::vector<std::uint8_t>(content.begin(), content.end()), file_name,
                            reading.code_mode),
              format};
    case ArtFormat::Auto:
      break;
  }
  return {{}, format};
}

}  // namespace namequilt
