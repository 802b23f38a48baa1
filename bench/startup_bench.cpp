// The whole program over 1,000 songs with a 1,000-line playlist loaded: the time from start to
// the first page drawn, and the peak resident memory of the run. `ls -f` of the same directory
// is timed beside it for scale.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "pty_program.h"

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::readUntil;
using bench::readUntilQuiet;
using bench::writeAll;

const fs::path& songDirectory() {
  static const fs::path dir = [] {
    fs::path path = fs::temp_directory_path() / ("melvane-startup-" + std::to_string(getpid()));
    fs::create_directories(path);
    std::ofstream list(path / "LIST.DAT", std::ios::binary);
    for (int k = 1; k <= 1000; ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "S%04d", k);
      std::ofstream(path / (std::string(name) + ".ROL")).put('x');
      list << name << std::string(14 - 5, ' ') << '*' << name << "*\r\n";
    }
    return path;
  }();
  return dir;
}

void BM_StartToFirstPage(benchmark::State& state) {
  const fs::path& dir = songDirectory();
  long peakKb = 0;
  for (auto _ : state) {
    winsize size{25, 80, 0, 0};
    int master = -1;
    const auto start = Clock::now();
    const pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
    if (child == 0) {
      if (::chdir(dir.c_str()) != 0) _exit(127);
      ::setenv("LANG", "C.UTF-8", 1);
      ::execl(MELVANE_BINARY, MELVANE_BINARY, "/r", ".", static_cast<char*>(nullptr));
      _exit(127);
    }
    std::string seen;
    const auto deadline = start + std::chrono::seconds(10);
    readUntil(master, seen, "MUSILAN.DAT):", deadline);
    writeAll(master, "list.dat\r");
    // The first page is complete when the program falls quiet with the last name of it shown.
    const auto firstPage = readUntilQuiet(master, seen, deadline);
    const bool drawn = seen.find("S0115") != std::string::npos;
    writeAll(master, "\x1b");
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    ::close(master);
    if (!drawn) {
      state.SkipWithError("the first page did not appear");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(firstPage - start).count());
    peakKb = std::max(peakKb, usage.ru_maxrss);
  }
  state.counters["peak_rss_kB"] = static_cast<double>(peakKb);
}
BENCHMARK(BM_StartToFirstPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_LsF(benchmark::State& state) {
  bench::timeLsF(state, songDirectory());
}
BENCHMARK(BM_LsF)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove_all(songDirectory(), ignored);
  return 0;
}
