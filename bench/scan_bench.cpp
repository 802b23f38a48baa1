// SPDX-License-Identifier: MIT
// The song scan of a large directory (1,000 songs among 20,000 other files): two complete
// searches and the placement of the names, as the program runs them, against `ls -f` of the
// same directory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/catalogue_scan.h"
#include "console/console.h"
#include "files/directory_search.h"
#include "files/dos_drive.h"
#include "files/listing_cache.h"

extern char** environ;

namespace melvane {
namespace {

namespace fs = std::filesystem;

constexpr int SongFiles = 1000;
constexpr int OtherFiles = 20000;
constexpr const char* SearchSpec = "SONGS\\*.ROL";

// Built by appending: GCC 12 warns falsely (-Wrestrict) about "literal" + std::string at -O3.
std::string numbered(std::string_view prefix, int number, std::string_view suffix) {
  std::string name(prefix);
  name.append(std::to_string(number)).append(suffix);
  return name;
}

// The directory, made once for the whole run and removed at its end.
class ScanDirectory {
 public:
  ScanDirectory() {
    std::string pattern = (fs::temp_directory_path() / "mvbench.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    fs::create_directory(songs());
    // Half the songs have 8.3 names, half long ones that need aliases.
    for (int i = 0; i < SongFiles; ++i) {
      touch(i % 2 ? numbered("S", 100000 + i, ".rol") : numbered("My Long Song Title ", i, ".rol"));
    }
    const char* extensions[] = {".txt", ".mid", ".dat", ""};
    for (int i = 0; i < OtherFiles; ++i) {
      touch(numbered(i % 3 ? "other file " : "F", i, extensions[i % 4]));
    }
    // As a song directory usually is when the program starts: unchanged for a while. The
    // second search of a directory changed just before reads it again.
    std::this_thread::sleep_for(ListingCache::DefaultSettled + std::chrono::milliseconds(100));
  }
  ~ScanDirectory() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  ScanDirectory(const ScanDirectory&) = delete;
  ScanDirectory& operator=(const ScanDirectory&) = delete;

  const fs::path& root() const noexcept { return root_; }
  fs::path songs() const { return root_ / "songs"; }

 private:
  void touch(const std::string& name) const {
    const int fd = ::open((songs() / name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + name);
    ::close(fd);
  }

  fs::path root_;
};

class NullTerminal : public Terminal {
 public:
  void show(const Screen&, const VisibleCursor&) override {}
  void bell() override {}
  std::optional<Key> takeKey() override { return std::nullopt; }
  Woken await(const Watch&) override { return {}; }
  void discardKeys() override {}
  void pause(std::chrono::milliseconds) override {}
  void suspend() override {}
  void setJobStopHook(JobStopHook*) noexcept override {}
  void handBack(const Screen&, Position) override {}
};

void twoSearchesAndPlacement(benchmark::State& state, const ScanDirectory& directory) {
  fs::current_path(directory.root());
  const DosDrive drive;
  NullTerminal terminal;
  Console console(terminal);
  const LoadedList loaded;
  auto scanList = std::make_unique<ScanList>();
  auto grid = std::make_unique<PageGrid>();
  for (auto _ : state) {
    DirectorySearch search(drive);  // new each time, as in a new run of the program
    const int count = countSongs(search, SearchSpec);
    scanSongs(search, SearchSpec, count, *scanList);
    placeSongs(console, *scanList, count, loaded, *grid);
    if (count != SongFiles) state.SkipWithError("wrong number of songs");
    benchmark::DoNotOptimize(grid->at(1, 1, 1).name.data());
  }
}

void twoSearches(benchmark::State& state, const ScanDirectory& directory) {
  fs::current_path(directory.root());
  const DosDrive drive;
  std::vector<std::string> names;
  for (auto _ : state) {
    DirectorySearch search(drive);
    int count = 0;
    for (auto name = search.findFirst(SearchSpec); !name.empty(); name = search.findNext()) {
      ++count;
    }
    names.clear();
    for (auto name = search.findFirst(SearchSpec); !name.empty(); name = search.findNext()) {
      names.push_back(std::move(name));
    }
    if (count != SongFiles) state.SkipWithError("wrong number of songs");
    benchmark::DoNotOptimize(names.data());
  }
}

void lsF(benchmark::State& state, const ScanDirectory& directory) {
  const std::string path = directory.songs().string();
  std::string program = "ls";
  std::string option = "-f";
  std::string where = path;
  char* const arguments[] = {program.data(), option.data(), where.data(), nullptr};
  for (auto _ : state) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int failed = posix_spawnp(&child, "ls", &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (failed != 0 || ::waitpid(child, &status, 0) != child || status != 0) {
      state.SkipWithError("ls -f failed");
      break;
    }
  }
}

}  // namespace
}  // namespace melvane

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const auto previous = std::filesystem::current_path();
  const melvane::ScanDirectory directory;
  benchmark::RegisterBenchmark("TwoSearchesAndPlacement", melvane::twoSearchesAndPlacement,
                               std::cref(directory))
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("TwoSearches", melvane::twoSearches, std::cref(directory))
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("LsF", melvane::lsF, std::cref(directory))
      ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::current_path(previous);
  return 0;
}
