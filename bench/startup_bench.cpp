// SPDX-License-Identifier: MIT
// The whole program over 1,000 songs with a 1,000-line playlist loaded: the time from start to
// the first page drawn, and the peak resident memory of the run. `ls -f` of the same directory
// is timed beside it for scale.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "pty_program.h"

namespace {

namespace fs = std::filesystem;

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
    const bench::FirstPage run = bench::runToFirstPage(
        dir, {"/r", "."}, "MUSILAN.DAT):", "list.dat\r", "S0115", std::chrono::seconds(10));
    if (!run.drawn) {
      state.SkipWithError("the first page did not appear");
      break;
    }
    state.SetIterationTime(run.seconds);
    peakKb = std::max(peakKb, run.peakKb);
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
