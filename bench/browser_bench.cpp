// SPDX-License-Identifier: MIT
// The browser's cost at the terminal: the bytes one key sends through the renderer, and the
// time to work through keys typed ahead; both also while a song of the preview plays.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "browser/browse.h"
#include "driver/bank_places.h"
#include "preview/sound_preview.h"
#include "support/sound_capture.h"
#include "terminal/renderer.h"

namespace melvane {
namespace {

namespace fs = std::filesystem;

constexpr Key RightKey = extendedKey(scancode::Right);
constexpr Key LeftKey = extendedKey(scancode::Left);
constexpr Key DownKey = extendedKey(scancode::Down);
constexpr Key UpKey = extendedKey(scancode::Up);
constexpr Key SpaceKey = characterKey(keycode::Space);

// Thrown when the script is used up, to leave the browser's loop.
struct ScriptDone {};

// A terminal that renders every flush with the real renderer and keeps each frame's size.
// Typed-ahead keys are taken without waiting; the others arrive one per wait, so each of
// them ends in a frame of its own.
class CountingTerminal final : public Terminal {
 public:
  CountingTerminal(std::vector<Key> typedAhead, std::vector<Key> oneByOne)
      : typedAhead_(typedAhead.begin(), typedAhead.end()),
        oneByOne_(oneByOne.begin(), oneByOne.end()) {}

  void show(const Screen& screen, const VisibleCursor& cursor) override {
    bytes_.clear();
    renderer_.render(screen, cursor, TerminalSize{25, 80}, bytes_);
    frames.push_back(bytes_.size());
  }
  void bell() override {}
  std::optional<Key> takeKey() override { return next(typedAhead_); }
  Woken await(const Watch&) override {
    if (const auto key = next(oneByOne_)) return {Woken::By::Key, *key};
    throw ScriptDone{};
  }
  void discardKeys() override { typedAhead_.clear(); }
  void pause(std::chrono::milliseconds) override {}
  void suspend() override {}
  void setJobStopHook(JobStopHook*) noexcept override {}
  void handBack(const Screen&, Position) override {}

  std::vector<std::size_t> frames;  // bytes per flush, the first being the whole first page

 private:
  static std::optional<Key> next(std::deque<Key>& keys) {
    if (keys.empty()) return std::nullopt;
    const Key key = keys.front();
    keys.pop_front();
    return key;
  }
  std::deque<Key> typedAhead_;
  std::deque<Key> oneByOne_;
  Renderer renderer_{GlyphSet::Utf8};
  std::string bytes_;
};

PageGrid gridOf(int count) {
  PageGrid grid;
  for (int k = 1; k <= count; ++k) {
    const int slot = (k - 1) % PageCapacity;
    std::string name = std::to_string(k);
    name.insert(0, 4 - std::min<std::size_t>(4, name.size()), '0');
    grid.at((k - 1) / PageCapacity + 1, slot % GridColumns + 1, slot / GridColumns + 1).name =
        "S" + name;
  }
  grid.lastPage = count / PageCapacity + 1;
  grid.lastRows = count % PageCapacity / GridColumns;
  return grid;
}

// The songs of the working directory, and their bank beside them.
SongPlaces songsHere(const DosDrive& drive) {
  return {.drive = drive, .searchPath = "", .bank = [&drive] { return findBank(drive, "", {}); }};
}

// Where the songs of the grid are while a song plays: the first song and its bank in a
// directory of their own, which becomes the working directory, and ALSA's "default" device a
// FIFO that is never read, so that the player, once it has filled it, waits there in mid-song
// for as long as the benchmark runs. Removed at the end.
class PlayingStage {
 public:
  PlayingStage() {
    std::string pattern = (fs::temp_directory_path() / "mvbrowse.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    write("S0001.ROL", testing::rolSong(80));
    write("STANDARD.BNK", testing::instrumentBank());
    fifo_.emplace((root_ / "sound.fifo").string());
    ::setenv(
        "ALSA_CONFIG_PATH",
        write("asound.conf", testing::alsaConfig(testing::captureDevice(fifo_->path()))).c_str(),
        1);
    previous_ = fs::current_path();
    fs::current_path(root_);
  }
  ~PlayingStage() {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
    fifo_.reset();
    fs::remove_all(root_, ignored);
  }
  PlayingStage(const PlayingStage&) = delete;
  PlayingStage& operator=(const PlayingStage&) = delete;

 private:
  std::string write(const std::string& name, const std::string& bytes) const {
    const fs::path path = root_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  fs::path root_;
  fs::path previous_;
  std::optional<testing::Fifo> fifo_;
};

// Hands everything on to the preview but stop(), which the browser calls as each round of keys
// ends: the song plays through them all.
class KeepPlaying final : public SongPreview {
 public:
  explicit KeepPlaying(SongPreview& preview) : preview_(preview) {}
  PreviewStatus toggle(std::string_view name) override { return preview_.toggle(name); }
  PreviewStatus playTagged(const SongList& songs, std::size_t from) override {
    return preview_.playTagged(songs, from);
  }
  Watch watch() const override { return preview_.watch(); }
  std::optional<PreviewStatus> news() override { return preview_.news(); }
  void stop() noexcept override {}

 private:
  SongPreview& preview_;
};

// Runs the browser, keys given one by one, and returns the bytes of the last key's frame.
std::size_t lastFrameBytes(PageGrid grid, std::vector<Key> keys, SongPreview& preview) {
  CountingTerminal terminal({}, std::move(keys));
  Console console(terminal);
  try {
    browse(console, grid, preview);
  } catch (const ScriptDone&) {
  }
  return terminal.frames.back();
}

// The bytes of the last frame the keys give, against the limit.
void measureBytes(benchmark::State& state, const PageGrid& grid, const std::vector<Key>& keys,
                  SongPreview& preview, std::size_t limit) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = lastFrameBytes(grid, keys, preview);
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["limit"] = static_cast<double>(limit);
  if (bytes > limit) {
    // An error drops the counters from the report, so the message carries the figure.
    const std::string message = std::to_string(bytes) + " bytes, more than the limit";
    state.SkipWithError(message.c_str());
  }
}

void reportBytes(benchmark::State& state, int songs, const std::vector<Key>& keys,
                 std::size_t limit) {
  NoPreview none;
  measureBytes(state, gridOf(songs), keys, none, limit);
}

// The same keys after "p" on the first song: row 24 says it plays, and each frame is the
// key's alone, as without the song.
void reportBytesWhilePlaying(benchmark::State& state, int songs, std::vector<Key> keys,
                             std::size_t limit) {
  if (!soundBuiltIn()) {
    state.SkipWithError("built without sound");
    return;
  }
  const PlayingStage stage;
  const DosDrive drive;
  SoundPreview preview(songsHere(drive), MELVANE_PLAYER);
  const PageGrid grid = gridOf(songs);
  keys.insert(keys.begin(), characterKey('p'));
  measureBytes(state, grid, keys, preview, limit);
}

void BM_BytesForOneCursorMoveWhilePlaying(benchmark::State& state) {
  reportBytesWhilePlaying(state, 230, {DownKey, RightKey}, 48);
}
BENCHMARK(BM_BytesForOneCursorMoveWhilePlaying)->Iterations(20);

void BM_BytesForOneSpaceWhilePlaying(benchmark::State& state) {
  reportBytesWhilePlaying(state, 230, {DownKey, SpaceKey}, 64);
}
BENCHMARK(BM_BytesForOneSpaceWhilePlaying)->Iterations(20);

void BM_BytesForAPageTurnWhilePlaying(benchmark::State& state) {
  // The page turn draws row 24 again with the page.
  reportBytesWhilePlaying(state, 230, std::vector<Key>(GridRows, DownKey), 2048);
}
BENCHMARK(BM_BytesForAPageTurnWhilePlaying)->Iterations(20);

void BM_BytesForOneCursorMove(benchmark::State& state) {
  reportBytes(state, 230, {DownKey, RightKey}, 48);
}
BENCHMARK(BM_BytesForOneCursorMove);

void BM_BytesForOneSpace(benchmark::State& state) {
  reportBytes(state, 230, {DownKey, SpaceKey}, 64);
}
BENCHMARK(BM_BytesForOneSpace);

void BM_BytesForAPageTurn(benchmark::State& state) {
  std::vector<Key> keys(GridRows, DownKey);  // the last Down leaves full page 1 for page 2
  reportBytes(state, 230, keys, 2048);
}
BENCHMARK(BM_BytesForAPageTurn);

// 2,000 cursor keys typed ahead over 1,000 songs: nine rounds of 100 Down and 90 Up, then 290
// Right, which climb 90 and then 58 rows without reaching the end of the songs.
void typedAheadCursorKeys(benchmark::State& state, SongPreview& preview) {
  std::vector<Key> keys;
  for (int round = 0; round < 9; ++round) {
    keys.insert(keys.end(), 100, DownKey);
    keys.insert(keys.end(), 90, UpKey);
  }
  keys.insert(keys.end(), 290, RightKey);
  // Row 149 counted over all pages, column 1: page 7, row 11, song 741.
  constexpr int wantedRow = (149 - 1) % GridRows + 1;
  const std::string wantedName = "S0741";
  const PageGrid grid = gridOf(1000);
  for (auto _ : state) {
    state.PauseTiming();
    PageGrid copy = grid;
    CountingTerminal terminal(keys, {});
    Console console(terminal);
    state.ResumeTiming();
    try {
      browse(console, copy, preview);
    } catch (const ScriptDone&) {
    }
    state.PauseTiming();
    std::string highlighted;
    for (int column = 1; column <= 5; ++column) {
      if (console.screen().at(wantedRow, column).attribute == attributeOf(7, 1)) {
        highlighted += static_cast<char>(console.screen().at(wantedRow, column).character);
      }
    }
    if (keys.size() != 2000 || highlighted != wantedName) {
      state.SkipWithError("the cursor did not end on song 741");
    }
    state.ResumeTiming();
  }
  state.counters["keys"] = static_cast<double>(keys.size());
  state.counters["target_ms"] = 50;
}

void BM_TypedAheadCursorKeys(benchmark::State& state) {
  NoPreview none;
  typedAheadCursorKeys(state, none);
}
BENCHMARK(BM_TypedAheadCursorKeys)->Unit(benchmark::kMillisecond);

// The same while the first song plays (started before the keys, so that its start is not
// counted): the browser looks for the player's end on every pass.
void BM_TypedAheadCursorKeysWhilePlaying(benchmark::State& state) {
  if (!soundBuiltIn()) {
    state.SkipWithError("built without sound");
    return;
  }
  const PlayingStage stage;
  const DosDrive drive;
  SoundPreview preview(songsHere(drive), MELVANE_PLAYER);
  if (preview.toggle("S0001").line.rfind("Playing", 0) != 0) {
    state.SkipWithError("the song did not start");
    return;
  }
  KeepPlaying playing(preview);
  typedAheadCursorKeys(state, playing);
  if (!preview.watch().until) state.SkipWithError("the song stopped during the keys");
}
BENCHMARK(BM_TypedAheadCursorKeysWhilePlaying)->Unit(benchmark::kMillisecond);

// The find line over 1,000 songs: the bytes of one step, the cursor going to the song found.
// "/1" stands on S0001; "2" takes it to S0012 on the same page, "99" to S0099 and then "9" to
// S0999 on page 9.
void BM_BytesForOneFindStep(benchmark::State& state) {
  reportBytes(state, 1000, {characterKey('/'), characterKey('1'), characterKey('2')}, 64);
}
BENCHMARK(BM_BytesForOneFindStep);

void BM_BytesForAFindStepThatTurnsThePage(benchmark::State& state) {
  reportBytes(state, 1000,
              {characterKey('/'), characterKey('9'), characterKey('9'), characterKey('9')}, 2048);
}
BENCHMARK(BM_BytesForAFindStepThatTurnsThePage);

// 1,998 find steps over 1,000 songs, each key arriving on its own and drawn before the next:
// "9", "9", "9" and three Backspaces, over and over, go to S0009, S0099, S0999 (page 9), back to
// S0099 and S0009 (page 1) and to S0001 where "/" was pressed. The mean bytes and time of a
// step, the page turns included.
void BM_FindStepsOver1000Songs(benchmark::State& state) {
  std::vector<Key> keys{characterKey('/')};
  for (int round = 0; round < 333; ++round) {
    keys.insert(keys.end(), 3, characterKey('9'));
    keys.insert(keys.end(), 3, characterKey(keycode::Backspace));
  }
  const auto steps = static_cast<double>(keys.size() - 1);
  const PageGrid grid = gridOf(1000);
  NoPreview none;
  double bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    PageGrid copy = grid;
    CountingTerminal terminal({}, keys);
    Console console(terminal);
    state.ResumeTiming();
    try {
      browse(console, copy, none);
    } catch (const ScriptDone&) {
    }
    state.PauseTiming();
    // The frames of the steps: after the first page's and the one of "/".
    std::size_t total = 0;
    for (std::size_t frame = 2; frame < terminal.frames.size(); ++frame) {
      total += terminal.frames[frame];
    }
    bytes = static_cast<double>(total) / steps;
    if (console.screen().at(1, 1).attribute != attributeOf(7, 1) ||
        terminal.frames.size() != keys.size() + 1) {
      state.SkipWithError("the steps did not end on S0001, each in a frame of its own");
    }
    state.ResumeTiming();
  }
  state.counters["steps"] = steps;
  state.counters["bytes_per_step"] = bytes;
  state.counters["us_per_step"] = benchmark::Counter(
      steps * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
  state.counters["target_ms"] = 50;
}
BENCHMARK(BM_FindStepsOver1000Songs)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace melvane

BENCHMARK_MAIN();
