// Reading images back with independent D64 tools (cc1541, cbmconvert), so
// that a test sees what another program makes of the tool's output.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "process.h"

namespace namequilt::testing {

// The full path of a program on PATH, if it is installed.
inline std::optional<std::string> find_installed_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream directories(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string directory; std::getline(directories, directory, ':');) {
    const std::string candidate = directory + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

// One directory entry as "cc1541 -a" describes it.
struct ListedEntry {
  std::vector<std::uint8_t> name;
  int type = 0x82;  // a closed PRG, which cc1541 leaves unsaid
  int blocks = 0;   // likewise left unsaid when 0
  bool operator==(const ListedEntry&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ListedEntry& entry) {
  out << "{name";
  for (const auto byte : entry.name) out << ' ' << std::hex << int{byte};
  return out << std::dec << ", type " << entry.type << ", blocks " << entry.blocks << '}';
}

// cc1541 shows a name in ASCII as a C64 in lower-case mode would: PETSCII
// $41..$5A as "a".."z", $61..$7A as "A".."Z", digits and a blank as they are,
// and every other byte (the quote and "#" among them) as "#xx".
inline std::vector<std::uint8_t> decode_listed_name(const std::string& text) {
  std::vector<std::uint8_t> name;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '#' && i + 2 < text.size()) {
      name.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else if (c >= 'a' && c <= 'z') {
      name.push_back(static_cast<std::uint8_t>(c - 'a' + 0x41));
    } else if (c >= 'A' && c <= 'Z') {
      name.push_back(static_cast<std::uint8_t>(c - 'A' + 0x61));
    } else {
      name.push_back(static_cast<std::uint8_t>(c));
    }
  }
  return name;
}

// The entries, in directory order, of the command line that "cc1541 -a"
// prints to rebuild a directory: per entry "[-T type] [-B blocks] -N -f
// "name" -L", after the disk's own "-n name -i id".
inline std::vector<ListedEntry> parse_cc1541_listing(const std::string& out) {
  const std::string marker = "Commandline to create directory art:";
  const auto start = out.find(marker);
  if (start == std::string::npos) {
    ADD_FAILURE() << "no directory listing in:\n" << out;
    return {};
  }
  std::string line = out.substr(start + marker.size());
  line = line.substr(0, line.find('\n'));

  std::vector<std::string> words;
  for (std::size_t i = 0; i < line.size();) {
    if (line[i] == ' ') {
      ++i;
    } else if (line[i] == '"') {
      const auto close = line.find('"', i + 1);
      words.push_back(line.substr(i + 1, close - i - 1));
      i = close == std::string::npos ? line.size() : close + 1;
    } else {
      const auto end = std::min(line.find(' ', i), line.size());
      words.push_back(line.substr(i, end - i));
      i = end;
    }
  }

  std::vector<ListedEntry> entries;
  ListedEntry entry;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const bool has_value = i + 1 < words.size();
    if (words[i] == "-T" && has_value) {
      entry.type = std::stoi(words[++i]);
    } else if (words[i] == "-B" && has_value) {
      entry.blocks = std::stoi(words[++i]);
    } else if (words[i] == "-f" && has_value) {
      entry.name = decode_listed_name(words[++i]);
    } else if ((words[i] == "-n" || words[i] == "-i") && has_value) {
      ++i;  // the disk's name and ID
    } else if (words[i] == "-L") {
      entries.push_back(entry);
      entry = ListedEntry{};
    }
  }
  return entries;
}

// The files "cbmconvert -N -d" extracts from a copy of `image`, by the names
// it gives them, as raw files. They are extracted into `where`, which is made
// afresh, and the copy is removed again so that only extracted files remain.
inline std::map<std::string, std::vector<std::uint8_t>> extract_with_cbmconvert(
    const std::string& cbmconvert, const std::string& image, const std::string& where) {
  std::filesystem::remove_all(where);
  std::filesystem::create_directory(where);
  std::filesystem::copy_file(image, where + "/image.d64");
  ProcessOptions in_where;
  in_where.working_directory = where;
  const ProcessResult result = run_process(cbmconvert, {"-N", "-d", "image.d64"}, in_where);
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  std::filesystem::remove(where + "/image.d64");
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (const auto& found : std::filesystem::directory_iterator(where)) {
    files[found.path().filename().string()] = read_file(found.path().string());
  }
  return files;
}

}  // namespace namequilt::testing
