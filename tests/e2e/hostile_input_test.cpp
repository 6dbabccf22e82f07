// Inputs and surroundings that a careless or hostile user may give the tool:
// devices, empty paths, endless streams, megabytes of garbage, images of
// random bytes, millions of numbers and outputs that cannot be written. The
// tool must end in one of its defined ways and never damage the input.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "disk_builder.h"
#include "e2e_support.h"
#include "process.h"

namespace namequilt::e2e {
namespace {

using testing::format_blank_image;
using testing::numbered_rows;
using testing::ProcessOptions;
using testing::ProcessResult;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

constexpr std::size_t kRowBytes = 16;
constexpr std::size_t kMegabyte = std::size_t{1} << 20;
constexpr std::size_t kBamTrack18Entry = 4 * 18;  // within the BAM sector

const Bytes kRow = bytes_of("HOSTILE TEST ROW");

// The messages on standard output that end a failed run.
const std::vector<std::regex> kOutMessages = {
    std::regex("Art length must be a multiple of 16\n"),
    std::regex("Art contains illegal (petscii code|screencode) \\$[0-9a-f]{2} "
               "in filename [1-9][0-9]*, char ([1-9]|1[0-6])\n"),
    std::regex("Disk file is not a valid D64\n"),
    std::regex("Directory contains invalid T/S link to [0-9]+/[0-9]+\n"),
    std::regex("Not enough free sectors on track 18\n"),
    std::regex("Out of memory\n"),
};
const std::regex kErrMessage("Couldn't (open source|open disk|write output) file: [^\n]+\n");

// A run ended in one of the tool's defined ways: status 0 with nothing
// printed and the output written, or status 1 with one message on one stream
// and no output created.
::testing::AssertionResult ended_in_a_defined_way(const ProcessResult& result,
                                                  const std::string& output) {
  if (result.status == 0) {
    if (!result.out.empty() || !result.err.empty()) {
      return ::testing::AssertionFailure() << "success printed: " << result.out << result.err;
    }
    if (!exists(output)) return ::testing::AssertionFailure() << "success without an output";
    return ::testing::AssertionSuccess();
  }
  if (result.status != 1) return ::testing::AssertionFailure() << "status " << result.status;
  if (exists(output)) return ::testing::AssertionFailure() << "failed run created " << output;
  bool known = false;
  for (const auto& message : kOutMessages) known = known || std::regex_match(result.out, message);
  if (known && result.err.empty()) return ::testing::AssertionSuccess();
  if (result.out.empty() && std::regex_match(result.err, kErrMessage)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "undefined ending: out '" << result.out << "', err '" << result.err << "'";
}

// Bytes from a fixed seed, so that every run of the test sees the same input.
Bytes random_bytes(std::size_t count, unsigned seed, const std::vector<std::uint8_t>& pool = {}) {
  std::mt19937 random(seed);
  Bytes bytes(count);
  for (auto& byte : bytes) {
    byte = pool.empty() ? static_cast<std::uint8_t>(random()) : pool[random() % pool.size()];
  }
  return bytes;
}

std::vector<std::uint8_t> codes_from(int first, int last, std::vector<int> except = {}) {
  std::vector<std::uint8_t> codes;
  for (int code = first; code <= last; ++code) {
    if (std::find(except.begin(), except.end(), code) == except.end()) {
      codes.push_back(static_cast<std::uint8_t>(code));
    }
  }
  return codes;
}

// Every PETSCII code a name may hold, and screen codes that all have one.
const std::vector<std::uint8_t> kLegalPetscii = codes_from(0x00, 0xFF, {0x0D, 0x8D, 0xA0});
const std::vector<std::uint8_t> kPlainScreencodes = codes_from(0x00, 0x3F);

std::string illegal_code_message(const char* kind, std::uint8_t code, std::size_t index) {
  char text[96];
  std::snprintf(text, sizeof text, "Art contains illegal %s $%02x in filename %zu, char %zu\n",
                kind, code, index / kRowBytes + 1, index % kRowBytes + 1);
  return text;
}

class HostileInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(dir / "art.bin", kRow);
    write_file(dir / "disk.d64", disk);
  }

  TempDir dir;
  const Bytes disk = format_blank_image().bytes;
};

TEST_F(HostileInputTest, WriteFailureThroughAnotherNameOfTheInputLeavesItAsItWas) {
  // However the output path reaches the input image, the temporary file must
  // go beside the image and be removed again when the write fails.
  std::filesystem::create_directory(dir / "images");
  write_file(dir / "images/disk.d64", disk);
  std::filesystem::create_symlink("images/disk.d64", dir / "link.d64");
  ProcessOptions options;
  options.file_size_limit = 100000;

  for (const std::string& output : std::vector<std::string>{
           "link.d64", "./images/disk.d64", "images/../images/disk.d64", dir / "images/disk.d64"}) {
    SCOPED_TRACE(output);
    const ProcessResult result =
        run_tool_in(dir.path, {"-b", "-p", "art.bin", "images/disk.d64", output}, options);

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Couldn't write output file: File too large\n");
    EXPECT_TRUE(same_bytes(read_file(dir / "images/disk.d64"), disk));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.d64"));
    EXPECT_EQ(temporary_files_in(dir.path), std::vector<std::string>{});
    EXPECT_EQ(temporary_files_in(dir / "images"), std::vector<std::string>{});
  }
}

TEST_F(HostileInputTest, InputImageInADirectoryThatMayNotBeWrittenIsRefusedAndKept) {
  // The image itself may be written, but the temporary file cannot be made
  // beside it.
  ProcessOptions options;
  const std::string tool = tool_run_unprivileged(dir, options);
  std::filesystem::create_directory(dir / "locked");
  write_file(dir / "locked/disk.d64", disk);
  ASSERT_EQ(::chmod((dir / "locked/disk.d64").c_str(), 0666), 0);
  ASSERT_EQ(::chmod((dir / "art.bin").c_str(), 0644), 0);
  ASSERT_EQ(::chmod((dir / "locked").c_str(), 0555), 0);
  options.working_directory = dir.path;

  const ProcessResult result = testing::run_process(
      tool, {"-b", "-p", "art.bin", "locked/disk.d64", "locked/disk.d64"}, options);
  ASSERT_EQ(::chmod((dir / "locked").c_str(), 0755), 0);

  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Couldn't write output file: Permission denied\n");
  EXPECT_TRUE(same_bytes(read_file(dir / "locked/disk.d64"), disk));
  EXPECT_EQ(temporary_files_in(dir / "locked"), std::vector<std::string>{});
}

TEST_F(HostileInputTest, DevicesAsSourceDiskOrOutput) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  };
  const std::vector<Case> cases = {
      // An empty source is an empty art: the image is copied.
      {{"-b", "/dev/null", "disk.d64", "out.d64"}, 0, "", ""},
      {{"/dev/null", "disk.d64", "out.d64"}, 0, "", ""},
      // An empty disk is refused, and so are endless ones, once they pass
      // the largest image size: they are not read for ever.
      {{"-b", "-p", "art.bin", "/dev/null", "out.d64"}, 1, "Disk file is not a valid D64\n", ""},
      {{"-b", "-p", "art.bin", "/dev/zero", "out.d64"}, 1, "Disk file is not a valid D64\n", ""},
      {{"-b", "-p", "art.bin", "/dev/urandom", "out.d64"}, 1, "Disk file is not a valid D64\n", ""},
      // A device output is written to, as a file cannot take its place.
      {{"-b", "-p", "art.bin", "disk.d64", "/dev/null"}, 0, "", ""},
      {{"-b", "-p", "art.bin", "disk.d64", "/dev/full"},
       1,
       "",
       "Couldn't write output file: No space left on device\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[c.args.size() - 3] + " " + c.args[c.args.size() - 2] + " " + c.args.back());
    std::filesystem::remove(dir / "out.d64");

    const ProcessResult result = run_tool_in(dir.path, c.args);

    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    if (c.args.back() == "out.d64") {
      if (c.status == 0) {
        EXPECT_TRUE(same_bytes(read_file(dir / "out.d64"), disk));
      } else {
        EXPECT_FALSE(exists(dir / "out.d64"));
      }
    }
    EXPECT_TRUE(same_bytes(read_file(dir / "disk.d64"), disk));
  }
}

TEST_F(HostileInputTest, EmptyPathsAndPathsThatLeadNowhereAreRefusedWithTheSystemsReason) {
  std::filesystem::create_symlink("loop-b", dir / "loop-a");
  std::filesystem::create_symlink("loop-a", dir / "loop-b");
  std::filesystem::create_symlink("nowhere/out.d64", dir / "dangling.d64");
  const std::string long_name(300, 'x');
  std::string long_path;
  while (long_path.size() < 5000) long_path += std::string(250, 'd') + "/";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"", "disk.d64", "out.d64"}, "Couldn't open source file: No such file or directory\n"},
      {{"-b", "-p", "art.bin", "", "out.d64"},
       "Couldn't open disk file: No such file or directory\n"},
      {{"-b", "-p", "art.bin", "disk.d64", ""},
       "Couldn't write output file: No such file or directory\n"},
      {{"loop-a", "disk.d64", "out.d64"},
       "Couldn't open source file: Too many levels of symbolic links\n"},
      {{"-b", "-p", "art.bin", "loop-a", "out.d64"},
       "Couldn't open disk file: Too many levels of symbolic links\n"},
      {{"-b", "-p", "art.bin", "disk.d64", "loop-a"},
       "Couldn't write output file: Too many levels of symbolic links\n"},
      {{long_name, "disk.d64", "out.d64"}, "Couldn't open source file: File name too long\n"},
      {{"-b", "-p", "art.bin", long_name, "out.d64"},
       "Couldn't open disk file: File name too long\n"},
      {{"-b", "-p", "art.bin", "disk.d64", long_name},
       "Couldn't write output file: File name too long\n"},
      {{"-b", "-p", "art.bin", "disk.d64", long_path + "out.d64"},
       "Couldn't write output file: File name too long\n"},
      {{"-b", "-p", "art.bin", "disk.d64", "dangling.d64"},
       "Couldn't write output file: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    const ProcessResult result = run_tool_in(dir.path, c.args);

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
    EXPECT_FALSE(exists(dir / "out.d64"));
    EXPECT_FALSE(exists(dir / "nowhere"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "loop-a"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "dangling.d64"));
    EXPECT_EQ(temporary_files_in(dir.path), std::vector<std::string>{});
  }
}

TEST_F(HostileInputTest, EndlessBinarySourceRunsOutOfMemoryUnderALimit) {
#ifdef NAMEQUILT_TEST_ASAN
  GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
  ProcessOptions options;
  options.address_space_limit = 64 * kMegabyte;
  const ProcessResult result =
      run_tool_in(dir.path, {"-b", "/dev/zero", "disk.d64", "out.d64"}, options);

  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "Out of memory\n");
  EXPECT_EQ(result.err, "");
  EXPECT_FALSE(exists(dir / "out.d64"));
}

// A workspace of millions of values that hold no cells (4.9 million empty
// lists, within the bound on values) is read without a tree of them: its
// memory follows its cells. Where even that is not to be had, the run ends
// with "Out of memory", status 1, never by an abort.
TEST_F(HostileInputTest, AWorkspaceOfMillionsOfEmptyListsIsReadUnderAMemoryLimit) {
#ifdef NAMEQUILT_TEST_ASAN
  GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
  std::string json =
      "{\"version\":2,\"framebufs\":[{\"width\":2,\"height\":1,\"framebuf\":[[{\"code\":8,"
      "\"color\":1},{\"code\":9,\"color\":1}]]}],\"unused\":[[]";
  constexpr std::size_t kEmptyLists = 4'900'000;
  json.reserve(kEmptyLists * 3 + 200);
  for (std::size_t i = 1; i < kEmptyLists; ++i) json += ",[]";
  json += "]}";
  write_file(dir / "big.petmate", json);

  const struct {
    std::size_t limit;
    int status;
    std::string out;  // a line of what standard output holds
    std::string err;
  } cases[] = {
      // A tree of the values took some 370 MB.
      {200 * kMegabyte, 0, "\"HI              \"", ""},
      // Not even the file and the tool fit.
      {24 * kMegabyte, 1, "", "namequilt-compose: Out of memory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    ProcessOptions options;
    options.working_directory = dir.path;
    options.address_space_limit = c.limit;
    const ProcessResult result = testing::run_process(
        NAMEQUILT_COMPOSE_EXE, {"--dry-run", "--blank", "big.petmate"}, options);

    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
    EXPECT_NE(result.out.find(c.out), std::string::npos) << result.out;
  }
}

// The number text ends at its first zero byte, so an endless source is read
// only up to it: /dev/zero is an empty art, which copies the image.
TEST_F(HostileInputTest, EndlessTextSourceIsReadOnlyToItsFirstZeroByte) {
  const Bytes row = bytes_of("ENDLESS TEXT ROW");
  std::string numbers;
  for (const std::uint8_t byte : row) numbers += std::to_string(byte) + " ";
  const struct {
    const char* what;
    std::string command;
    Bytes expected;
  } cases[] = {
      {"/dev/zero", "exec \"$0\" -p /dev/zero disk.d64 out.d64", disk},
      {"a row, a zero byte and endless zeros after it",
       "{ printf '" + numbers + "\\0'; cat /dev/zero; } | \"$0\" -p /dev/stdin disk.d64 out.d64",
       with_new_entries(disk, {row})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir / "out.d64");
    ProcessOptions options;
    options.working_directory = dir.path;
#ifndef NAMEQUILT_TEST_ASAN
    options.address_space_limit = 256 * kMegabyte;
#endif
    const ProcessResult result =
        testing::run_process("/bin/bash", {"-c", c.command, kTool}, options);

    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(same_bytes(read_file(dir / "out.d64"), c.expected));
  }
}

// Copies `source`, placing `code` at `index`.
Bytes with_code_at(Bytes source, std::size_t index, std::uint8_t code) {
  source.at(index) = code;
  return source;
}

// For a binary source: whether a message about an illegal code names the
// code that really stands at the row and column it gives.
::testing::AssertionResult names_the_code_where_it_stands(const std::string& out,
                                                          const Bytes& source) {
  static const std::regex kIllegal(
      "Art contains illegal [a-z ]+ \\$([0-9a-f]{2}) "
      "in filename ([0-9]+), char ([0-9]+)\n");
  std::smatch found;
  if (!std::regex_match(out, found, kIllegal)) return ::testing::AssertionSuccess();
  const std::size_t index = (std::stoul(found[2]) - 1) * kRowBytes + std::stoul(found[3]) - 1;
  const unsigned long code = std::stoul(found[1], nullptr, 16);
  if (index >= source.size() || source[index] != code) {
    return ::testing::AssertionFailure() << "byte " << index << " is not the code named";
  }
  return ::testing::AssertionSuccess();
}

// `values` as text, each in one of the number forms, chosen at random.
Bytes as_number_text(const Bytes& values, unsigned seed) {
  std::mt19937 random(seed);
  std::string text;
  char number[16];
  const char* const forms[] = {"%u ", "$%x,", "0x%X\n", "%03u, "};
  for (const auto value : values) {
    std::snprintf(number, sizeof number, forms[random() % 4], unsigned{value});
    text += number;
  }
  return bytes_of(text);
}

TEST_F(HostileInputTest, MegabytesOfGarbageAsSource) {
  struct Case {
    const char* what;
    std::vector<std::string> options;
    Bytes source;
    std::optional<std::string> out;  // none: any defined ending will do
    Bytes art = {};                  // where known, the art the source stands for
  };
  const std::size_t size = 4 * kMegabyte;
  const std::size_t deep = 3000017;
  const Bytes numbers = random_bytes(1000000, 10);
  const std::vector<Case> cases = {
      {"legal PETSCII with one $8d deep inside",
       {"-b", "-p"},
       with_code_at(random_bytes(size, 1, kLegalPetscii), deep, 0x8D),
       illegal_code_message("petscii code", 0x8D, deep)},
      {"plain screen codes with one $cd in the last byte",
       {"-b"},
       with_code_at(random_bytes(size, 2, kPlainScreencodes), size - 1, 0xCD),
       illegal_code_message("screencode", 0xCD, size - 1)},
      {"legal PETSCII, far more rows than a directory holds",
       {"-b", "-p"},
       random_bytes(size, 3, kLegalPetscii),
       "Not enough free sectors on track 18\n"},
      {"legal PETSCII one byte short of whole rows",
       {"-b", "-p"},
       random_bytes(size - 1, 4, kLegalPetscii),
       "Art length must be a multiple of 16\n"},
      {"random bytes as binary screen codes", {"-b"}, random_bytes(size, 5), std::nullopt},
      {"random bytes as binary PETSCII", {"-b", "-p"}, random_bytes(size, 6), std::nullopt},
      {"random bytes as text", {}, random_bytes(size, 7), std::nullopt},
      {"random bytes without a zero as text",
       {},
       random_bytes(size, 8, codes_from(1, 255)),
       std::nullopt},
      {"random digits, signs and separators as text",
       {"-p"},
       random_bytes(size, 9, bytes_of("0123456789$x,  \n\r\t-+abcdefABCDEF")),
       std::nullopt},
      {"a million random numbers as text", {}, as_number_text(numbers, 11), std::nullopt, numbers},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(dir / "garbage", c.source);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"garbage", "disk.d64", "out.d64"});

    const ProcessResult result = run_tool_in(dir.path, args);

    EXPECT_TRUE(ended_in_a_defined_way(result, dir / "out.d64"));
    if (c.out) {
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.out, *c.out);
    }
    const bool binary = std::find(c.options.begin(), c.options.end(), "-b") != c.options.end();
    if (binary || !c.art.empty()) {
      EXPECT_TRUE(names_the_code_where_it_stands(result.out, binary ? c.source : c.art));
    }
    EXPECT_TRUE(same_bytes(read_file(dir / "disk.d64"), disk));
    std::filesystem::remove(dir / "out.d64");
  }
}

// `count` copies of `token`, each followed by `separator`.
std::string repeated(const std::string& token, std::size_t count, const std::string& separator) {
  std::string text;
  text.reserve(count * (token.size() + separator.size()));
  for (std::size_t i = 0; i < count; ++i) text += token + separator;
  return text;
}

TEST_F(HostileInputTest, MegabytesOfTextThatComeDownToLittleArt) {
  // Sixteen tokens a megabyte long each, in every number form, all of value
  // $41: leading zeros add nothing, and hexadecimal digits before the last
  // eight are carried out of the 32-bit value.
  std::string huge_tokens;
  for (int i = 0; i < 16; ++i) {
    const std::string padding(kMegabyte, i % 2 == 0 ? '0' : 'f');
    switch (i % 4) {
      case 0:
        huge_tokens += padding + "65";
        break;
      case 1:
        huge_tokens += "$" + padding + "00000041";
        break;
      case 2:
        huge_tokens += "0x" + padding + "41";
        break;
      default:
        huge_tokens += "0x" + padding + "00000041";
        break;
    }
    huge_tokens += i % 3 == 0 ? "\n" : " ";
  }
  std::string zero_ended = repeated("$41", 16, ",");
  zero_ended.push_back('\0');
  const Bytes garbage = random_bytes(4 * kMegabyte, 10);
  zero_ended.append(garbage.begin(), garbage.end());

  struct Case {
    const char* what;
    std::string text;
    std::vector<Bytes> rows;
  };
  const std::vector<Case> cases = {
      {"megabytes of tokens that are no numbers",
       repeated("-1 +5 1.0 abc 0X41 1e3 256 $100 0x1ff\t7", 100000, "\n"),
       {}},
      {"sixteen tokens of a megabyte each", huge_tokens, {Bytes(16, 0x41)}},
      {"megabytes of garbage after a zero byte", zero_ended, {Bytes(16, 0x41)}},
      {"megabytes of separators around one row",
       repeated(" ,\n", kMegabyte, "") + repeated("65", 16, ",") + repeated(",\n ", kMegabyte, ""),
       {Bytes(16, 0x41)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(dir / "big.txt", c.text);

    const ProcessResult result = run_tool_in(dir.path, {"-p", "big.txt", "disk.d64", "out.d64"});

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(same_bytes(read_file(dir / "out.d64"), with_new_entries(disk, c.rows)));
  }
}

TEST_F(HostileInputTest, TenMillionNumbersAreReadInBoundedMemory) {
  // Ten million letters in every number form and with every separator: the
  // art is read and checked whole before the directory runs out of room.
  constexpr std::size_t kNumbers = 10'000'000;
  const std::vector<std::string> forms = {"1", "$02", "0x03", "026", "$1a", "0x0F"};
  const std::vector<std::string> separators = {" ", ",", "\n", "\r\n", ", ", "  "};
  std::string text;
  text.reserve(kNumbers * 5);
  for (std::size_t i = 0; i < kNumbers; ++i) {
    text += forms[i % forms.size()];
    text += separators[(i / forms.size()) % separators.size()];
  }
  ProcessOptions options;
#ifndef NAMEQUILT_TEST_ASAN
  // Several times what the text and the art take; far below what an art
  // kept per token or per row, or a text read more than twice, would take.
  options.address_space_limit = 256 * kMegabyte;
#endif

  struct Case {
    const char* what;
    std::string last_number;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"all of them letters", "1", "Not enough free sectors on track 18\n"},
      {"the last one no screen code of a name", "$60",
       "Art contains illegal screencode $60 in filename 625000, char 16\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The last number is swapped for the case's own.
    std::string changed = text;
    const auto last = changed.find_last_not_of(" ,\r\n");
    const auto begin = changed.find_last_of(" ,\n", last) + 1;
    changed.replace(begin, last + 1 - begin, c.last_number);
    write_file(dir / "numbers.txt", changed);

    const ProcessResult result =
        run_tool_in(dir.path, {"numbers.txt", "disk.d64", "out.d64"}, options);

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
    EXPECT_FALSE(exists(dir / "out.d64"));
    EXPECT_TRUE(same_bytes(read_file(dir / "disk.d64"), disk));
  }
}

// How the link of the first directory sector of a random image is set.
enum class FirstLink { AsItCame, EndOfChain, OffTrack18, OnTrack18 };

// An image of an accepted size full of random bytes, with its first link set
// as asked, so that every way through the directory is tried.
Bytes random_image(std::size_t size, unsigned seed, FirstLink link) {
  Bytes image = random_bytes(size, seed);
  std::mt19937 random(seed + 1000);
  std::uint8_t& track = image[sector18(1)];
  std::uint8_t& sector = image[sector18(1) + 1];
  switch (link) {
    case FirstLink::AsItCame:
      break;
    case FirstLink::EndOfChain:
      track = 0;
      break;
    case FirstLink::OffTrack18:
      track = static_cast<std::uint8_t>(19 + random() % 237);
      if (random() % 2 == 0) track = static_cast<std::uint8_t>(1 + random() % 17);
      break;
    case FirstLink::OnTrack18:
      track = 18;
      sector = static_cast<std::uint8_t>(random() % 19);
      break;
  }
  return image;
}

// Whether every row of `art` stands in the name field of some entry of
// track 18.
::testing::AssertionResult rows_are_names(const Bytes& image, const Bytes& art) {
  for (std::size_t r = 0; r < art.size() / kRowBytes; ++r) {
    bool found = false;
    for (int sector = 0; sector < 19 && !found; ++sector) {
      for (std::size_t slot = 0; slot < 8 && !found; ++slot) {
        const auto name =
            image.begin() + static_cast<std::ptrdiff_t>(sector18(sector) + 32 * slot + 5);
        found = std::equal(name, name + kRowBytes,
                           art.begin() + static_cast<std::ptrdiff_t>(kRowBytes * r));
      }
    }
    if (!found) return ::testing::AssertionFailure() << "row " << r + 1 << " is no name";
  }
  return ::testing::AssertionSuccess();
}

// On success, only the directory sectors of track 18 and the BAM's entry for
// track 18 may have changed.
::testing::AssertionResult only_directory_changed(const Bytes& actual, const Bytes& original) {
  if (actual.size() != original.size()) {
    return ::testing::AssertionFailure() << "size " << actual.size() << ", was " << original.size();
  }
  for (std::size_t i = 0; i < actual.size(); ++i) {
    const bool directory = i >= sector18(1) && i < sector18(19);
    const bool bam_entry =
        i >= sector18(0) + kBamTrack18Entry && i < sector18(0) + kBamTrack18Entry + 4;
    if (!directory && !bam_entry && actual[i] != original[i]) {
      return ::testing::AssertionFailure() << "byte " << i << " changed";
    }
  }
  return ::testing::AssertionSuccess();
}

TEST_F(HostileInputTest, ImagesOfRandomBytesEndInADefinedWay) {
  const std::vector<std::size_t> sizes = {174848, 175531, 196608, 197376};
  // Eight rows need no link; more make the run follow or grow the chain.
  const std::vector<int> row_counts = {8, 9, 17, 40, 144};
  for (unsigned seed = 1; seed <= 40; ++seed) {
    const auto link = static_cast<FirstLink>(seed % 4);
    const Bytes image = random_image(sizes[seed % sizes.size()], seed, link);
    const Bytes art = numbered_rows(row_counts[seed % row_counts.size()]);
    write_file(dir / "rows.bin", art);
    SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(art.size() / kRowBytes) +
                 " rows, first link " + std::to_string(image[sector18(1)]) + "/" +
                 std::to_string(image[sector18(1) + 1]));
    write_file(dir / "random.d64", image);

    const ProcessResult result =
        run_tool_in(dir.path, {"-b", "-p", "rows.bin", "random.d64", "out.d64"});

    EXPECT_TRUE(ended_in_a_defined_way(result, dir / "out.d64"));
    EXPECT_TRUE(same_bytes(read_file(dir / "random.d64"), image));
    if (link == FirstLink::OffTrack18 && art.size() > 8 * kRowBytes) {
      EXPECT_EQ(result.out, "Directory contains invalid T/S link to " +
                                std::to_string(image[sector18(1)]) + "/" +
                                std::to_string(image[sector18(1) + 1]) + "\n");
    }
    if (link == FirstLink::EndOfChain && result.status != 0) {
      // Every sector the chain grows into is cleared, so no bad link follows.
      EXPECT_EQ(result.out, "Not enough free sectors on track 18\n");
    }
    if (result.status == 0) {
      const Bytes written = read_file(dir / "out.d64");
      EXPECT_TRUE(only_directory_changed(written, image));
      EXPECT_TRUE(rows_are_names(written, art));
      std::filesystem::remove(dir / "out.d64");
    }
  }
}

}  // namespace
}  // namespace namequilt::e2e
