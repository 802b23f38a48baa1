// SPDX-License-Identifier: MIT
// The whole program started in a very large directory: 100,000 entries, 1,200 of them songs
// (more than the 1,000 the grid keeps, half of them long names) and most of the rest long names
// too. The time from start to the first page drawn, through a pseudo-terminal, and the peak
// resident memory of the run; `ls -f` of the same directory is timed beside it for scale.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "files/listing_cache.h"
#include "pty_program.h"

namespace {

namespace fs = std::filesystem;

constexpr int Entries = 100000;
constexpr int ShortSongs = 600;  // A00001.ROL ..., first in the search's order
constexpr int LongSongs = 600;   // "My Long Song Title 1.rol" ...
constexpr int OtherFiles = Entries - ShortSongs - LongSongs;

// The name of the last cell of page 1 (5 columns by 23 rows), the 115th song in order.
constexpr const char* LastNameOfPageOne = "A00115";

// Built by appending: GCC 12 warns falsely (-Wrestrict) about "literal" + std::string at -O3.
std::string numbered(std::string_view prefix, int number, int width, std::string_view suffix) {
  std::string digits = std::to_string(number);
  if (digits.size() < static_cast<std::size_t>(width)) digits.insert(0, width - digits.size(), '0');
  std::string name(prefix);
  name.append(digits).append(suffix);
  return name;
}

// The directory, made once for the whole run and removed at its end.
class LargeDirectory {
 public:
  LargeDirectory() {
    std::string pattern = (fs::temp_directory_path() / "mvlarge.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    for (int i = 1; i <= ShortSongs; ++i) touch(numbered("A", i, 5, ".rol"));
    for (int i = 1; i <= LongSongs; ++i) touch(numbered("My Long Song Title ", i, 0, ".rol"));
    // Mostly long names, with near-misses of the song pattern among them. The long song names
    // all share one stem, so their aliases run to high numbers.
    const char* extensions[] = {".txt", ".mid", ".ro", ".rol.bak", ".dat", ""};
    for (int i = 0; i < OtherFiles; ++i) {
      touch(numbered(i % 5 ? "other file " : "F", i, 0, extensions[i % 6]));
    }
    // Unchanged for a while, as a song directory usually is when the program starts.
    std::this_thread::sleep_for(melvane::ListingCache::DefaultSettled +
                                std::chrono::milliseconds(100));
  }
  ~LargeDirectory() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  LargeDirectory(const LargeDirectory&) = delete;
  LargeDirectory& operator=(const LargeDirectory&) = delete;

  const fs::path& root() const noexcept { return root_; }

 private:
  void touch(const std::string& name) const {
    const int fd = ::open((root_ / name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + name);
    ::close(fd);
  }

  fs::path root_;
};

void startToFirstPage(benchmark::State& state, const LargeDirectory& directory) {
  long peakKb = 0;
  for (auto _ : state) {
    const bench::FirstPage run = bench::runToFirstPage(directory.root(), {}, {}, {},
                                                       LastNameOfPageOne, std::chrono::seconds(60));
    if (!run.drawn) {
      state.SkipWithError("the first page did not appear");
      break;
    }
    if (!run.endedWell) {
      state.SkipWithError("the program did not end with status 0 on Esc");
      break;
    }
    state.SetIterationTime(run.seconds);
    peakKb = std::max(peakKb, run.peakKb);
  }
  state.counters["entries"] = Entries;
  state.counters["peak_rss_kB"] = static_cast<double>(peakKb);
}

void lsF(benchmark::State& state, const LargeDirectory& directory) {
  bench::timeLsF(state, directory.root());
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const LargeDirectory directory;
  benchmark::RegisterBenchmark("StartToFirstPage", startToFirstPage, std::cref(directory))
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(5);
  benchmark::RegisterBenchmark("LsF", lsF, std::cref(directory))
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(10);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
