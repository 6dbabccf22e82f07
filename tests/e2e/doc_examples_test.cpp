// Every example of the README, docs/ and the manual pages that uses the tools
// runs, on copies of the shipped files in a scratch directory. The examples
// are found by their marks (docs/development.md tells them), so a new one is
// tested as soon as it is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e_support.h"
#include "process.h"

namespace namequilt::e2e {
namespace {

namespace fs = std::filesystem;
using testing::ProcessOptions;
using testing::ProcessResult;
using testing::run_process;
using testing::TempDir;

const std::string kSourceDir = NAMEQUILT_SOURCE_DIR;

struct DocExample {
  std::string file;  // relative to the source directory
  int line = 0;      // where the example starts
  std::string script;
  std::string name;  // for the test's name
};

// ctest shows where an example stands rather than its bytes.
void PrintTo(const DocExample& example, std::ostream* out) {
  *out << example.file << ":" << example.line;
}

std::vector<std::string> lines_of_file(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Markdown: a fenced block whose info string is "sh example" is one script.
void markdown_examples(const std::string& file, std::vector<DocExample>& out) {
  const auto lines = lines_of_file(kSourceDir + "/" + file);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != "```sh example") continue;
    DocExample example{file, static_cast<int>(i + 1), "", ""};
    for (++i; i < lines.size() && lines[i] != "```"; ++i) example.script += lines[i] + "\n";
    out.push_back(example);
  }
}

// roff's escapes that a command in a manual page uses.
std::string unescape_roff(const std::string& text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '-' || text[i + 1] == '\\')) {
      plain += text[++i];
    } else {
      plain += text[i];
    }
  }
  return plain;
}

// A manual page: in its EXAMPLES section, the .B lines of one .RS ... .RE
// block are one script, a command a line.
void man_page_examples(const std::string& file, std::vector<DocExample>& out) {
  const auto lines = lines_of_file(kSourceDir + "/" + file);
  bool in_examples = false;
  DocExample* example = nullptr;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.starts_with(".SH")) in_examples = line == ".SH EXAMPLES";
    if (!in_examples) continue;
    if (line == ".RS") {
      out.push_back({file, static_cast<int>(i + 1), "", ""});
      example = &out.back();
    } else if (line == ".RE") {
      example = nullptr;
    } else if (example != nullptr && line.starts_with(".B ")) {
      example->script += unescape_roff(line.substr(3)) + "\n";
    }
  }
}

std::vector<std::string> sorted_files(const std::string& directory, const std::string& extension) {
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(kSourceDir + "/" + directory)) {
    if (entry.path().extension() == extension) {
      files.push_back(directory + "/" + entry.path().filename().string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<DocExample> all_examples() {
  std::vector<DocExample> examples;
  markdown_examples("README.md", examples);
  for (const auto& file : sorted_files("docs", ".md")) markdown_examples(file, examples);
  for (const auto& file : sorted_files("man", ".1")) man_page_examples(file, examples);
  // Names from the file and the example's place in it: README_md_2.
  std::string file;
  int number = 0;
  for (auto& example : examples) {
    number = example.file == file ? number + 1 : 1;
    file = example.file;
    std::string name = example.file + "_" + std::to_string(number);
    std::replace_if(
        name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) == 0; }, '_');
    example.name = name;
  }
  return examples;
}

bool uses_a_tool(const std::string& script) {
  std::istringstream lines(script);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("#")) continue;
    if (line.find("namequilt") != std::string::npos) return true;
  }
  return false;
}

// The scratch directory: the shipped files, both directly and under
// examples/, and build/ with this build's tools, which is first on PATH.
void lay_out_scratch(const TempDir& dir) {
  fs::create_directories(dir / "examples");
  fs::create_directories(dir / "build");
  for (const auto& entry : fs::directory_iterator(kExamplesDir)) {
    const auto name = entry.path().filename().string();
    fs::copy_file(entry.path(), dir / name);
    fs::copy_file(entry.path(), dir / ("examples/" + name));
  }
  const std::pair<std::string, std::string> tools[] = {
      {NAMEQUILT_EXE, "namequilt"},
      {NAMEQUILT_LIST_EXE, "namequilt-list"},
      {NAMEQUILT_COMPOSE_EXE, "namequilt-compose"}};
  for (const auto& [tool, name] : tools) fs::create_symlink(tool, dir / ("build/" + name));
}

class DocExampleTest : public ::testing::TestWithParam<DocExample> {};

TEST_P(DocExampleTest, RunsOnCopiesOfTheShippedFiles) {
  const DocExample& example = GetParam();
  SCOPED_TRACE(example.file + ":" + std::to_string(example.line));
  ASSERT_TRUE(uses_a_tool(example.script)) << "an example that uses no tool:\n" << example.script;
  if (!NAMEQUILT_LIST_HAS_PNG && example.script.find("--png") != std::string::npos) {
    GTEST_SKIP() << "namequilt-list was built without libpng";
  }
  if (!NAMEQUILT_LIST_HAS_GIF && example.script.find("--gif") != std::string::npos) {
    GTEST_SKIP() << "namequilt-list was built without giflib";
  }
  const TempDir dir;
  lay_out_scratch(dir);
  ProcessOptions in_dir;
  in_dir.working_directory = dir.path;
  const ProcessResult run =
      run_process("/bin/sh", {"-e", "-c", "PATH=\"$PWD/build:$PATH\"\n" + example.script}, in_dir);
  EXPECT_EQ(run.status, 0) << example.script << "--- standard output:\n"
                           << run.out << "--- standard error:\n"
                           << run.err;
}

INSTANTIATE_TEST_SUITE_P(Docs, DocExampleTest, ::testing::ValuesIn(all_examples()),
                         [](const ::testing::TestParamInfo<DocExample>& info) {
                           return info.param.name;
                         });

// The marks are found: the README, a document and every manual page hold
// examples, so a mark spelled wrong does not silently leave them untested.
TEST(DocExamples, EveryManualPageAndTheReadmeHoldExamples) {
  const auto examples = all_examples();
  std::vector<std::string> files = sorted_files("man", ".1");
  files.insert(files.begin(), {"README.md", "docs/art.md", "docs/listing.md"});
  for (const auto& file : files) {
    EXPECT_TRUE(std::any_of(examples.begin(), examples.end(),
                            [&](const DocExample& e) { return e.file == file; }))
        << file << " holds no marked example";
  }
}

}  // namespace
}  // namespace namequilt::e2e
