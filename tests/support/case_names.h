// Stable names for the cases of parameterised suites, made from what each
// case is about, so that `ctest -R` can pick one case and names stay the
// same from build to build.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace namequilt::testing {

// `text` as a test name: letters and digits kept, every other run of bytes
// one underscore, none at either end.
inline std::string case_identifier(std::string_view text) {
  std::string name;
  bool gap = false;
  for (const char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
      if (gap && !name.empty()) name += '_';
      name += c;
      gap = false;
    } else {
      gap = true;
    }
  }
  return name.empty() ? "empty" : name;
}

// Names a case by its `what`, the words it is described with.
struct NamedByWhat {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return case_identifier(info.param.what);
  }
};

}  // namespace namequilt::testing
