// How auto knows an editor file: by its content, for the forms whose files
// say what they are, and by its name. The form table (art_forms) holds which
// form each test and each name ending stands for.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace namequilt {

// A Petmate workspace: a JSON object with "framebufs".
bool looks_like_petmate(std::span<const std::uint8_t> bytes);
// A C array: a `frameNNNN[] = {` declaration.
bool looks_like_c_array(std::span<const std::uint8_t> bytes);
// A PNG picture: its signature.
bool looks_like_png(std::span<const std::uint8_t> bytes);

// Whether `name` ends in `extension` (lower case, with its dot), in any case.
bool has_extension(std::string_view name, std::string_view extension);

}  // namespace namequilt
