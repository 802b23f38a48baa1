// SPDX-License-Identifier: MIT
// Starting the program under test in a session of its own, and ending it.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "harness/exit_status.h"

namespace melvane::e2e {

using std::chrono_literals::operator""ms;
using std::chrono_literals::operator""s;
using Duration = std::chrono::milliseconds;
inline constexpr Duration kDefaultTimeout = 5s;

struct StartOptions {
  std::vector<std::string> arguments;
  std::filesystem::path directory;  // working directory; empty keeps the test's own
  int rows = 25;
  int cols = 80;
  // Added to the inherited environment, or replacing a variable of it. TERM=xterm-256color and
  // LANG=C.UTF-8 are set unless given here; LC_ALL, LC_CTYPE, LINES and COLUMNS are dropped.
  std::vector<std::pair<std::string, std::string>> environment;
  // Files to take standard input from or send standard output to instead of the terminal.
  std::optional<std::filesystem::path> standardInput;
  std::optional<std::filesystem::path> standardOutput;
  // Standard output a pipe whose reading end is already closed, as in `melvane | true` once
  // true has ended (the terminal otherwise).
  bool standardOutputClosedPipe = false;
  // A file to send standard error to instead of the terminal (or, without a terminal, instead
  // of the pipe that collects it).
  std::optional<std::filesystem::path> standardError;
  // What the terminal shows before the program starts, as if a shell had left it there.
  std::string screenBefore;
  // The largest file the program may write, as `ulimit -f` sets it; none when not set.
  std::optional<rlim_t> fileSizeLimit;
  // The user and group to run as (the test must be the superuser); the test's own when not set.
  std::optional<std::pair<uid_t, gid_t>> user;
  std::filesystem::path program = MELVANE_BINARY;
};

// Owns a file descriptor.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) noexcept : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  ~UniqueFd() { reset(); }

  int get() const noexcept { return fd_; }
  explicit operator bool() const noexcept { return fd_ >= 0; }
  void reset() noexcept;

 private:
  int fd_ = -1;
};

// Opens a file close-on-exec (creating it with mode 0644 when flags ask); throws on failure.
UniqueFd openFile(const std::filesystem::path& path, int flags);
// The writing end of a pipe whose reading end is already closed; throws on failure.
UniqueFd closedPipe();

// A started child process; the destructor kills its whole process group if it still runs.
class ChildProcess {
 public:
  // Runs options.program in a new session with the given descriptors as fds 0, 1 and 2. When
  // controllingTerminal is not -1 it becomes the session's controlling terminal. Throws when the
  // program cannot be started.
  ChildProcess(const StartOptions& options, std::array<int, 3> standardFds,
               int controllingTerminal);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const noexcept { return pid_; }
  // The exit status once the child has ended (reaped without waiting), else running().
  ExitStatus poll();
  // Polls until the child ends or the time is up.
  ExitStatus waitFor(Duration timeout);
  void signal(int signal) const;
  // The processor time (user and system) the child and the children it waited for used; known
  // once it has ended, zero before.
  std::chrono::microseconds cpuTime() const noexcept { return cpuTime_; }

 private:
  pid_t pid_ = -1;
  ExitStatus status_;
  std::chrono::microseconds cpuTime_{0};
};

}  // namespace melvane::e2e
