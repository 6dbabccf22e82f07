/*
 * Runs programs as child processes for the tests and collects their exit status and output, with
 * helpers for pipes, temporary directories and whole files. run_process forks; the child redirects
 * its standard streams, applies the options and executes the program, while the parent waits and
 * then reads the captured output. Capturing into files rather than pipes means the parent needn't
 * drain anything while the child runs.
 */
#include "process.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace namequilt::testing {
namespace {

// A file that can't be opened gives an empty string here, whereas read_file throws.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          const ProcessOptions& options) {
  // Must live until both files have been read, as its destructor deletes them.
  const TempDir capture;
  const std::string out_path = capture / "stdout";
  const std::string err_path = capture / "stderr";

  // The pointers refer to the strings of program and args, which stay alive throughout the call;
  // execv needs the null at the end.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Opened before the chdir, so a relative stdin_path counts from the test's own directory; a
    // relative program path counts from the new one. Without a path the child reads end of file at
    // once.
    const int in = ::open(options.stdin_path ? options.stdin_path->c_str() : "/dev/null", O_RDONLY);
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // _exit skips the exit handlers and stdio buffers that the child copied from the test process.
    if (in < 0 || out < 0 || err < 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (!options.working_directory.empty() && ::chdir(options.working_directory.c_str()) != 0) {
      ::_exit(127);
    }
    // With SIGXFSZ ignored, which lasts across execv, a write beyond the limit fails with an error
    // instead of killing the program. The limit also applies to the captured output.
    if (options.file_size_limit) {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{*options.file_size_limit, *options.file_size_limit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.address_space_limit) {
      const rlimit limit{*options.address_space_limit, *options.address_space_limit};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    for (const std::string& setting : options.environment) {
      // Splits at the first equals sign: "A=b=c" sets A to "b=c".
      const std::size_t equals = setting.find('=');
      if (equals == std::string::npos ||
          ::setenv(setting.substr(0, equals).c_str(), setting.c_str() + equals + 1, 1) != 0) {
        ::_exit(127);
      }
    }
    if (options.user_id) {
      // The test's own groups (root's) must not pass to the unprivileged user.
      const std::vector<gid_t> groups(options.supplementary_groups.begin(),
                                      options.supplementary_groups.end());
      // setuid comes last, because giving up root first would make the other two calls fail. The
      // user's number serves as the group's too.
      if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(*options.user_id) != 0 ||
          ::setuid(*options.user_id) != 0) {
        ::_exit(127);
      }
    }
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int wait_status = 0;
  // Waits again if a signal interrupts the call.
  while (::waitpid(pid, &wait_status, 0) < 0) {
  }
  ProcessResult result;
  // A program ended by a signal reports -1; 127 can also mean that the child failed before or at
  // execv.
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  result.out = slurp(out_path);
  result.err = slurp(err_path);
  return result;
}

// Close-on-exec keeps these descriptors out of programs started later, where a stray write end
// would stop the reader from seeing end of file.
Pipe close_on_exec_pipe() {
  int fds[2];
#if defined(__APPLE__)
  // macOS has no pipe2; no other thread of the tests starts a process while
  // a pipe is being made, so setting the flags just after is as safe there.
  if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
  for (const int fd : fds) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
#else
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
#endif
  return Pipe{fds[0], fds[1]};
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "namequilt-test-XXXXXX").string();
  // mkdtemp replaces the X's in the string itself, so path is taken only afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have removed its own rights to the directory, which would block the deletion.
  // Errors are dropped, since a destructor mustn't throw.
  std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path, ignored);
}

std::vector<unsigned char> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // A failed open is caught here too, as the stream stays in its failed state.
  if (!out) throw std::runtime_error("cannot write " + path);
}

void write_file(const std::string& path, const std::string& text) {
  write_file(path, std::vector<unsigned char>(text.begin(), text.end()));
}

}  // namespace namequilt::testing
