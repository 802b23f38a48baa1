// SPDX-License-Identifier: MIT
// The whole program started in very large directories: 100,000 entries, 1,200 of them songs
// (more than the 1,000 the grid keeps, half of them long names) and most of the rest long names
// too; 1,000 songs among 20,000 files; and 100,000 songs. The time from start to the first page
// drawn, through a pseudo-terminal, and the peak resident memory; `ls -f` of the same
// directory is timed beside each. The program keeps 1,000 songs, so 100,000 songs should cost
// it no more memory than 1,000.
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

// How one directory is made. Its short songs come first in the search's order: A00001.ROL ...
struct Layout {
  const char* name;
  int shortSongs;
  int longSongs;   // "My Long Song Title 1.rol" ...: one stem, aliases to high numbers
  int otherFiles;  // mostly long names, with near-misses of the song pattern among them
};

constexpr Layout Hostile{"mvlarge", 600, 600, 100000 - 1200};
constexpr Layout ThousandSongs{"mvthousand", 500, 500, 19000};
constexpr Layout ManySongs{"mvsongs", 50000, 50000, 0};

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

// A directory, made once for the whole run and removed at its end.
class LargeDirectory {
 public:
  explicit LargeDirectory(const Layout& layout)
      : entries_(layout.shortSongs + layout.longSongs + layout.otherFiles) {
    std::string pattern = (fs::temp_directory_path() / layout.name).string() + ".XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    for (int i = 1; i <= layout.shortSongs; ++i) touch(numbered("A", i, 5, ".rol"));
    for (int i = 1; i <= layout.longSongs; ++i)
      touch(numbered("My Long Song Title ", i, 0, ".rol"));
    const char* extensions[] = {".txt", ".mid", ".ro", ".rol.bak", ".dat", ""};
    for (int i = 0; i < layout.otherFiles; ++i) {
      touch(numbered(i % 5 ? "other file " : "F", i, 0, extensions[i % 6]));
    }
  }
  ~LargeDirectory() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  LargeDirectory(const LargeDirectory&) = delete;
  LargeDirectory& operator=(const LargeDirectory&) = delete;

  const fs::path& root() const noexcept { return root_; }
  int entries() const noexcept { return entries_; }

 private:
  void touch(const std::string& name) const {
    const int fd = ::open((root_ / name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + name);
    ::close(fd);
  }

  int entries_;
  fs::path root_;
};

void startToFirstPage(benchmark::State& state, const LargeDirectory& directory) {
  long peakKb = 0;
  long programPeakKb = 0;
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
    programPeakKb = std::max(programPeakKb, run.programPeakKb);
  }
  state.counters["entries"] = static_cast<double>(directory.entries());
  state.counters["peak_rss_kB"] = static_cast<double>(peakKb);
  state.counters["program_peak_kB"] = static_cast<double>(programPeakKb);
}

void lsF(benchmark::State& state, const LargeDirectory& directory) {
  bench::timeLsF(state, directory.root());
}

void measure(const char* prefix, const LargeDirectory& directory) {
  benchmark::RegisterBenchmark((std::string(prefix) + "StartToFirstPage").c_str(), startToFirstPage,
                               std::cref(directory))
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(5);
  benchmark::RegisterBenchmark((std::string(prefix) + "LsF").c_str(), lsF, std::cref(directory))
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(10);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const LargeDirectory hostile(Hostile);
  const LargeDirectory thousandSongs(ThousandSongs);
  const LargeDirectory manySongs(ManySongs);
  // Unchanged for a while, as a song directory usually is when the program starts.
  std::this_thread::sleep_for(melvane::ListingCache::DefaultSettled +
                              std::chrono::milliseconds(100));
  measure("", hostile);
  measure("ThousandSongs", thousandSongs);
  measure("ManySongs", manySongs);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
