// Runs an executable as a user would and captures what it shows.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace namequilt::testing {

struct ProcessResult {
  int status = -1;  // exit status, or -1 when the process did not exit normally
  std::string out;
  std::string err;
};

struct ProcessOptions {
  std::string working_directory;                     // empty: the test's own
  std::optional<std::string> stdin_path;             // empty: /dev/null
  std::optional<unsigned long> file_size_limit;      // RLIMIT_FSIZE in bytes, SIGXFSZ ignored
  std::optional<unsigned long> address_space_limit;  // RLIMIT_AS in bytes
  std::optional<unsigned> user_id;                   // run as this user and group id (needs root)
  std::vector<unsigned> supplementary_groups;        // with user_id: its only other groups
  std::vector<std::string> environment;              // NAME=value, set beside the test's own
};

ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          const ProcessOptions& options = {});

// A fresh directory under the system's temporary directory, removed with all
// it holds when the object goes.
struct TempDir {
  std::string path;
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// A pipe whose ends both close on exec: {read end, write end}. Throws when
// the system has none to give.
struct Pipe {
  int read_end;
  int write_end;
};
Pipe close_on_exec_pipe();

std::vector<unsigned char> read_file(const std::string& path);
void write_file(const std::string& path, const std::vector<unsigned char>& bytes);
void write_file(const std::string& path, const std::string& text);

}  // namespace namequilt::testing
