// Where bug reports and questions go; namequilt's usage banner shows it.
#pragma once

#include <string_view>

namespace namequilt {

inline constexpr std::string_view kContactAddress = "namequilt@example.org";

}  // namespace namequilt
