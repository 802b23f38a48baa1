// Running the program on a pseudo-terminal for the start-up benchmarks, and `ls -f` beside it.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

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
