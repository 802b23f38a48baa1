// SPDX-License-Identifier: MIT
// Running the program on a pseudo-terminal for the start-up benchmarks, and `ls -f` beside it.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Reads the terminal until `marker` has been seen; false after the deadline.
inline bool readUntil(int fd, std::string& seen, std::string_view marker,
                      Clock::time_point deadline) {
  char buffer[8192];
  while (seen.find(marker) == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    seen.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

// Reads until the program has been quiet for a while; returns when its last byte came.
inline Clock::time_point readUntilQuiet(int fd, std::string& seen, Clock::time_point deadline) {
  constexpr int QuietMs = 150;
  char buffer[8192];
  auto last = Clock::now();
  while (Clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, QuietMs) <= 0) break;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    seen.append(buffer, static_cast<std::size_t>(n));
    last = Clock::now();
  }
  return last;
}

struct FirstPage {
  bool drawn = false;      // the last name of page 1 came
  bool endedWell = false;  // Esc then ended the program with status 0
  double seconds = 0;      // from the start to the last byte of the first page
  long peakKb = 0;         // peak resident memory of the whole run
  long programPeakKb = 0;  // the program's own peak up to the first page (VmHWM): the run's
                           // peak also counts the pages shared with the benchmark at the fork
};

// A process's peak resident memory since its exec, in kB; 0 when it cannot be read.
inline long peakResidentKb(pid_t process) {
  const std::string path = "/proc/" + std::to_string(process) + "/status";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char buffer[4096];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  if (n <= 0) return 0;
  const std::string_view status(buffer, static_cast<std::size_t>(n));
  const auto at = status.find("VmHWM:");
  if (at == std::string_view::npos) return 0;
  return std::strtol(buffer + at + 6, nullptr, 10);
}

// Starts the program in the directory on an 80 x 25 pseudo-terminal, answers the prompt when
// one is given, waits for the first page (its last name, then quiet), and ends it with Esc.
inline FirstPage runToFirstPage(const std::filesystem::path& directory,
                                std::vector<const char*> arguments, std::string_view prompt,
                                std::string_view answer, std::string_view lastName,
                                std::chrono::seconds patience) {
  winsize size{25, 80, 0, 0};
  int master = -1;
  const auto start = Clock::now();
  const pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
  if (child == 0) {
    if (::chdir(directory.c_str()) != 0) _exit(127);
    ::setenv("LANG", "C.UTF-8", 1);
    arguments.insert(arguments.begin(), MELVANE_BINARY);
    arguments.push_back(nullptr);
    ::execv(MELVANE_BINARY, const_cast<char* const*>(arguments.data()));
    _exit(127);
  }
  std::string seen;
  const auto deadline = start + patience;
  if (!prompt.empty() && readUntil(master, seen, prompt, deadline)) writeAll(master, answer);
  FirstPage result;
  result.drawn = readUntil(master, seen, lastName, deadline);
  result.seconds =
      std::chrono::duration<double>(readUntilQuiet(master, seen, deadline) - start).count();
  result.programPeakKb = peakResidentKb(child);
  writeAll(master, "\x1b");
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  ::close(master);
  result.endedWell = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  result.peakKb = usage.ru_maxrss;
  return result;
}

// `ls -f` of the directory, its output thrown away, once per iteration.
inline void timeLsF(benchmark::State& state, const std::filesystem::path& directory) {
  for (auto _ : state) {
    const pid_t child = ::fork();
    if (child == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::execlp("ls", "ls", "-f", directory.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("ls -f failed");
      break;
    }
  }
}

}  // namespace bench
