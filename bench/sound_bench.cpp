// SPDX-License-Identifier: MIT
// The song preview: the time from SongPlayer::start() to the first sound written to the device
// (ALSA's "default" made a file plugin writing into a FIFO; the time the first byte can be
// read), and from "p" typed at the program's terminal to the same; in a run of the tagged songs,
// from the end of one song to the first sound of the next; the player's processor time
// while the FIFO is drained at the pace of real playing (counter "cpu_percent", of one core),
// alone and in the program (with the program's own time, wake-ups and terminal bytes
// meanwhile, and its wake-ups once the song is stopped); the program's own processor time,
// wake-ups and key latency beside a stand-in player that is silent and one that floods its
// channel; "t" over 1,000 tagged songs on one core, the longest a key would wait meanwhile and
// a second "t"; and for comparison what each of AdPlug's OPL emulators costs to render a minute
// of song in this process (counter "cpu_percent" too).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "files/dos_drive.h"
#include "preview/sound_preview.h"
#include "pty_program.h"
#include "sound/song_player.h"
#include "sound/song_render.h"
#include "support/song_fixtures.h"

namespace melvane {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double BytesPerSecond = SampleRate * Channels * 2.0;

// A song of 30 seconds and its bank in a directory of their own, and ALSA's default device
// sending the sound into a FIFO there; removed at the end.
class Stage {
 public:
  Stage() {
    std::string pattern = (fs::temp_directory_path() / "mvsound.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    song_ = write("LONG.ROL", testing::rolSong(80));
    bank_ = write("STANDARD.BNK", testing::instrumentBank());
    fifo_ = (root_ / "sound.fifo").string();
    if (::mkfifo(fifo_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    // As the tests do; the hooks would let the site's files redefine the device.
    const std::string config =
        "<confdir:alsa.conf>\npcm.!default {\ntype file\nslave.pcm "
        "\"null\"\nfile \"" +
        fifo_ + "\"\nformat \"raw\"\n}\n!@hooks []\n";
    ::setenv("ALSA_CONFIG_PATH", write("asound.conf", config).c_str(), 1);
  }
  ~Stage() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;

  std::string directory() const { return root_.string(); }
  // Another song beside the first; its path.
  std::string addSong(const std::string& name, const std::string& bytes) const {
    return write(name, bytes);
  }
  const std::string& song() const noexcept { return song_; }
  const std::string& bank() const noexcept { return bank_; }

  // The FIFO's reading end, opened before the player so that the plugin need not wait for it.
  int openFifo() const { return ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); }

 private:
  std::string write(const std::string& name, const std::string& bytes) const {
    const fs::path path = root_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  fs::path root_;
  std::string song_;
  std::string bank_;
  std::string fifo_;
};

// Waits up to two seconds for the FIFO to be readable.
bool awaitSound(int fifo) {
  pollfd watch{fifo, POLLIN, 0};
  return ::poll(&watch, 1, 2000) == 1 && (watch.revents & POLLIN) != 0;
}

double secondsOf(clockid_t clock) {
  timespec now{};
  if (::clock_gettime(clock, &now) != 0) return 0;
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Reads the FIFO for that many seconds as a sound card takes sound; gives the bytes taken.
double drainAtPace(int fifo, double seconds) {
  const auto begun = Clock::now();
  double taken = 0;
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const double elapsed = std::chrono::duration<double>(Clock::now() - begun).count();
    if (elapsed >= seconds) break;
    auto due = static_cast<std::size_t>(elapsed * BytesPerSecond - taken);
    while (due > 0) {
      const ssize_t n = ::read(fifo, buffer.data(), std::min(due, buffer.size()));
      if (n <= 0) break;
      taken += static_cast<double>(n);
      due -= static_cast<std::size_t>(n);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return taken;
}

void StartToFirstSound(benchmark::State& state) {
  if (!soundBuiltIn()) {
    state.SkipWithError("built without sound");
    return;
  }
  const Stage stage;
  SongPlayer player(MELVANE_PLAYER);
  for (auto _ : state) {
    const int fifo = stage.openFifo();
    const auto begun = Clock::now();
    player.start(stage.song(), stage.bank());
    const bool heard = awaitSound(fifo);
    const auto first = Clock::now();
    player.stop();
    ::close(fifo);
    if (!heard) {
      state.SkipWithError("no sound came");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(first - begun).count());
  }
}
BENCHMARK(StartToFirstSound)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// Two songs in a run of the tagged songs: the time from the moment the first has ended (its
// player's channel at its end, which wakes the program's key wait) to the first sound of the
// second. The FIFO is drained as fast as the sound comes.
struct TwoTagged final : SongList {
  std::size_t size() const noexcept override { return 2; }
  std::string_view name(std::size_t song) const noexcept override {
    return song == 0 ? "FIRST" : "SECOND";
  }
  bool tagged(std::size_t) const noexcept override { return true; }
};

void EndToNextSound(benchmark::State& state) {
  if (!soundBuiltIn()) {
    state.SkipWithError("built without sound");
    return;
  }
  const Stage stage;
  stage.addSong("FIRST.ROL", testing::rolSong(4));
  stage.addSong("SECOND.ROL", testing::rolSong(4));
  const fs::path before = fs::current_path();
  fs::current_path(stage.directory());
  const DosDrive drive;
  SoundPreview preview({.drive = drive, .searchPath = "", .bank = [&] { return stage.bank(); }},
                       MELVANE_PLAYER);
  const TwoTagged songs;
  std::vector<char> buffer(1 << 16);
  for (auto _ : state) {
    const int fifo = stage.openFifo();
    preview.playTagged(songs, 0);
    std::optional<Clock::time_point> ended;
    std::optional<Clock::time_point> heard;
    while (!heard && preview.watch().until) {
      const auto channels = preview.watch().readable;
      pollfd watch[2] = {{fifo, POLLIN, 0},
                         {channels.empty() ? -1 : channels.front().number(), POLLIN, 0}};
      if (::poll(watch, 2, 2000) <= 0) break;
      const auto now = Clock::now();
      if ((watch[0].revents & POLLIN) != 0) {
        while (::read(fifo, buffer.data(), buffer.size()) > 0) {
        }
        if (ended) heard = now;
      }
      if ((watch[1].revents & (POLLIN | POLLHUP)) != 0) {
        const auto news = preview.news();
        if (news && news->line.find("(2 of 2") != std::string::npos && !ended) ended = now;
      }
    }
    preview.stop();
    ::close(fifo);
    if (!ended || !heard) {
      state.SkipWithError("the second song was not heard");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(*heard - *ended).count());
  }
  fs::current_path(before);
}
BENCHMARK(EndToNextSound)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// The grid's songs, every one tagged.
struct AllTagged final : SongList {
  std::vector<std::string> names;
  std::size_t size() const noexcept override { return names.size(); }
  std::string_view name(std::size_t song) const noexcept override { return names[song]; }
  bool tagged(std::size_t) const noexcept override { return true; }
};

// Keeps this process, and the players it starts, on the first core it may use, for as long as
// it lives.
class OnOneCore {
 public:
  OnOneCore() {
    if (::sched_getaffinity(0, sizeof before_, &before_) != 0) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &before_)) {
        CPU_SET(cpu, &one);
        break;
      }
    }
    pinned_ = ::sched_setaffinity(0, sizeof one, &one) == 0;
  }
  ~OnOneCore() {
    if (pinned_) ::sched_setaffinity(0, sizeof before_, &before_);
  }
  OnOneCore(const OnOneCore&) = delete;
  OnOneCore& operator=(const OnOneCore&) = delete;
  bool pinned() const noexcept { return pinned_; }

 private:
  cpu_set_t before_{};
  bool pinned_ = false;
};

// "t" over 1,000 tagged songs, the example songs copied under 1,000 names, with the preview and
// its measuring player on one core: the time from "t" to its answer, the preview's key wait
// watching what it names as the browser's does (the iteration's time); the longest the program
// is held between two waits meanwhile, the most a key typed then waits for its answer
// ("longest_busy_ms"), and its wake-ups ("wakeups"); then a second "t" over the lengths found
// ("again_ms").
void TaggedLengths(benchmark::State& state) {
  if (!soundBuiltIn()) {
    state.SkipWithError("built without sound");
    return;
  }
  constexpr int Songs = 1000;
  const OnOneCore core;
  if (!core.pinned()) {
    state.SkipWithError("cannot keep to one core");
    return;
  }
  const Stage stage;
  std::vector<std::string> examples;
  for (const auto& entry : fs::directory_iterator(MELVANE_EXAMPLES "/songs")) {
    if (entry.path().extension() != ".ROL") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    examples.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::sort(examples.begin(), examples.end());
  const std::string bank = stage.addSong("EXAMPLE.BNK", [] {
    std::ifstream in(MELVANE_EXAMPLES "/songs/STANDARD.BNK", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }());
  AllTagged songs;
  for (int i = 0; i < Songs; ++i) {
    std::string name = std::to_string(10000 + i);
    name.front() = 'S';  // S0000 to S0999
    stage.addSong(name + ".ROL", examples[static_cast<std::size_t>(i) % examples.size()]);
    songs.names.push_back(std::move(name));
  }
  const fs::path before = fs::current_path();
  fs::current_path(stage.directory());
  const DosDrive drive;
  double longestBusy = 0;
  double again = 0;
  long wakeUps = 0;
  for (auto _ : state) {
    // Nothing found yet.
    SoundPreview preview({.drive = drive,
                          .searchPath = "",
                          .bank = [&] { return std::optional<std::string>(bank); }},
                         MELVANE_PLAYER);
    const auto asked = Clock::now();
    std::optional<PreviewStatus> answer = preview.measureTagged(songs);
    longestBusy = std::chrono::duration<double, std::milli>(Clock::now() - asked).count();
    wakeUps = 0;
    while (!answer) {
      const Watch watch = preview.watch();
      if (watch.readable.empty()) break;
      int timeout = 2000;
      if (watch.until) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*watch.until - Clock::now());
        timeout = static_cast<int>(std::clamp<long long>(left.count(), 0, 2000));
      }
      std::vector<pollfd> channels;
      channels.reserve(watch.readable.size());
      for (const Descriptor channel : watch.readable) {
        channels.push_back({channel.number(), POLLIN, 0});
      }
      ::poll(channels.data(), channels.size(), timeout);
      ++wakeUps;
      const auto woken = Clock::now();
      if (auto news = preview.news(); news && !news->line.starts_with("Measuring")) answer = news;
      longestBusy = std::max(
          longestBusy, std::chrono::duration<double, std::milli>(Clock::now() - woken).count());
    }
    const auto told = Clock::now();
    if (!answer || answer->line.find("1000 songs tagged") != 0 ||
        answer->line.find("cannot") != std::string::npos) {
      state.SkipWithError("no answer, or some songs not measured");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(told - asked).count());
    const auto askedAgain = Clock::now();
    const auto second = preview.measureTagged(songs);
    again = std::chrono::duration<double, std::milli>(Clock::now() - askedAgain).count();
    if (!second || second->line != answer->line) {
      state.SkipWithError("the second t did not answer at once");
      break;
    }
  }
  fs::current_path(before);
  state.counters["longest_busy_ms"] = longestBusy;
  state.counters["again_ms"] = again;
  state.counters["wakeups"] = static_cast<double>(wakeUps);
}
BENCHMARK(TaggedLengths)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The FIFO read as a sound card takes the sound, for ten seconds: the player renders ahead
// only as far as the FIFO and ALSA's buffer hold.
void PlayerCpuWhilePlaying(benchmark::State& state) {
  if (!soundBuiltIn()) {
    state.SkipWithError("built without sound");
    return;
  }
  constexpr double Seconds = 10;
  const Stage stage;
  SongPlayer player(MELVANE_PLAYER);
  double percent = 0;
  for (auto _ : state) {
    const int fifo = stage.openFifo();
    player.start(stage.song(), stage.bank());
    clockid_t playerClock{};
    if (!awaitSound(fifo) || ::clock_getcpuclockid(player.playerProcess(), &playerClock) != 0) {
      player.stop();
      ::close(fifo);
      state.SkipWithError("no sound came");
      return;
    }
    const double cpuBefore = secondsOf(playerClock);
    const auto begun = Clock::now();
    benchmark::DoNotOptimize(drainAtPace(fifo, Seconds));
    const double cpu = secondsOf(playerClock) - cpuBefore;
    const double wall = std::chrono::duration<double>(Clock::now() - begun).count();
    player.stop();
    ::close(fifo);
    percent = 100 * cpu / wall;
  }
  state.counters["cpu_percent"] = percent;
}
BENCHMARK(PlayerCpuWhilePlaying)->Iterations(1)->Unit(benchmark::kMillisecond);

// The program itself on an 80 x 25 pseudo-terminal in the stage's directory, whose grid shows
// LONG; ended with Esc.
class ProgramOnPty {
 public:
  // program: the program's path, beside which its player is looked for first.
  explicit ProgramOnPty(const std::string& directory, const std::string& program = MELVANE_BINARY) {
    winsize size{25, 80, 0, 0};
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      if (::chdir(directory.c_str()) != 0) _exit(127);
      ::setenv("LANG", "C.UTF-8", 1);
      ::setenv("TERM", "xterm-256color", 1);
      ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    std::string seen;
    ready_ = pid_ > 0 && bench::readUntil(master_, seen, "LONG",
                                          bench::Clock::now() + std::chrono::seconds(10));
  }
  ~ProgramOnPty() {
    if (pid_ <= 0) return;
    press("\x1b");
    drain();
    ::waitpid(pid_, nullptr, 0);
    ::close(master_);
  }
  ProgramOnPty(const ProgramOnPty&) = delete;
  ProgramOnPty& operator=(const ProgramOnPty&) = delete;

  bool ready() const noexcept { return ready_; }
  pid_t pid() const noexcept { return pid_; }
  void press(std::string_view keys) const { bench::writeAll(master_, keys); }
  // Reads what the program has drawn, so that it never waits on a full terminal; gives how
  // many bytes that was.
  std::size_t drain() const {
    char buffer[8192];
    std::size_t bytes = 0;
    pollfd ready{master_, POLLIN, 0};
    while (::poll(&ready, 1, 0) == 1) {
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes += static_cast<std::size_t>(n);
    }
    return bytes;
  }
  // Reads the terminal until the text has come, for five seconds at most.
  bool awaitText(std::string_view text) const {
    std::string seen;
    return bench::readUntil(master_, seen, text, bench::Clock::now() + std::chrono::seconds(5));
  }
  // The player, the child of the program's one child (the player's keeper), or 0.
  pid_t player() const {
    const pid_t keeper = childOf(pid_);
    return keeper == 0 ? 0 : childOf(keeper);
  }
  // The first child of the process, or 0.
  static pid_t childOf(pid_t parent) {
    const std::string path =
        "/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children";
    std::ifstream in(path);
    pid_t child = 0;
    in >> child;
    return child;
  }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  bool ready_ = false;
};

// Reads the FIFO until its writer has let it go, for two seconds at most.
void drainToEnd(int fifo) {
  char buffer[65536];
  for (;;) {
    pollfd watch{fifo, POLLIN, 0};
    if (::poll(&watch, 1, 2000) != 1) return;
    const ssize_t n = ::read(fifo, buffer, sizeof buffer);
    if (n == 0 || (n < 0 && errno != EAGAIN)) return;
  }
}

// "p" typed at the program's terminal to the first byte of sound readable from the FIFO: the
// key's way through the terminal and the browser, the lookup of the song and its bank, the
// fork, ALSA's configuration, the song's load and its first tick. "p" again stops it.
void KeyToFirstSound(benchmark::State& state) {
  if (!soundBuiltIn()) {
    state.SkipWithError("built without sound");
    return;
  }
  const Stage stage;
  const ProgramOnPty program(stage.directory());
  if (!program.ready()) {
    state.SkipWithError("the program did not show its page");
    return;
  }
  for (auto _ : state) {
    const int fifo = stage.openFifo();
    const auto begun = Clock::now();
    program.press("p");
    const bool heard = awaitSound(fifo);
    const auto first = Clock::now();
    program.press("p");
    drainToEnd(fifo);
    ::close(fifo);
    program.drain();
    if (!heard) {
      state.SkipWithError("no sound came");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(first - begun).count());
  }
}
BENCHMARK(KeyToFirstSound)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// The times the process went to sleep (its voluntary context switches, which count every
// wake-up too).
long sleepsOf(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("voluntary_ctxt_switches:")) return std::stol(line.substr(24));
  }
  return -1;
}

// A song played by the program for ten seconds, the FIFO drained at the pace of real playing:
// the player's processor time as a share of one core ("player_cpu_percent"), and the
// program's own while it waits for keys ("program_cpu_ms"); the program's wake-ups meanwhile
// ("program_wakeups_per_10s": one a second for row 24's time, and one for the song's length)
// and the bytes it sent the terminal ("terminal_bytes_per_10s"). Then, the song stopped, its
// wake-ups during ten seconds of nothing playing ("wakeups_after_song_per_10s": none).
void ProgramWhilePlaying(benchmark::State& state) {
  if (!soundBuiltIn()) {
    state.SkipWithError("built without sound");
    return;
  }
  constexpr double Seconds = 10;
  const Stage stage;
  const ProgramOnPty program(stage.directory());
  if (!program.ready()) {
    state.SkipWithError("the program did not show its page");
    return;
  }
  double playerPercent = 0;
  double programMs = 0;
  long wakeUps = 0;
  std::size_t terminalBytes = 0;
  long wakeUpsAfter = 0;
  for (auto _ : state) {
    const int fifo = stage.openFifo();
    program.press("p");
    clockid_t playerClock{};
    clockid_t programClock{};
    if (!awaitSound(fifo) || ::clock_getcpuclockid(program.player(), &playerClock) != 0 ||
        ::clock_getcpuclockid(program.pid(), &programClock) != 0) {
      ::close(fifo);
      state.SkipWithError("no sound came");
      return;
    }
    program.drain();
    const double playerBefore = secondsOf(playerClock);
    const double programBefore = secondsOf(programClock);
    const long sleepsBefore = sleepsOf(program.pid());
    const auto begun = Clock::now();
    const double taken = drainAtPace(fifo, Seconds);
    benchmark::DoNotOptimize(taken);
    const double playerCpu = secondsOf(playerClock) - playerBefore;
    const double programCpu = secondsOf(programClock) - programBefore;
    wakeUps = sleepsOf(program.pid()) - sleepsBefore;
    const double wall = std::chrono::duration<double>(Clock::now() - begun).count();
    terminalBytes = program.drain();
    program.press("p");
    drainToEnd(fifo);
    ::close(fifo);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    program.drain();
    const long idleBefore = sleepsOf(program.pid());
    std::this_thread::sleep_for(std::chrono::seconds(10));
    wakeUpsAfter = sleepsOf(program.pid()) - idleBefore;
    playerPercent = 100 * playerCpu / wall;
    programMs = 1000 * programCpu;
  }
  state.counters["player_cpu_percent"] = playerPercent;
  state.counters["program_cpu_ms"] = programMs;
  state.counters["program_wakeups_per_10s"] = static_cast<double>(wakeUps);
  state.counters["terminal_bytes_per_10s"] = static_cast<double>(terminalBytes);
  state.counters["wakeups_after_song_per_10s"] = static_cast<double>(wakeUpsAfter);
}
BENCHMARK(ProgramWhilePlaying)->Iterations(1)->Unit(benchmark::kMillisecond);

// A stand-in for the player beside a copy of the program: one that tells nothing and waits to be
// stopped, or one that floods its channel without end (a broken player, or one put in its
// place).
constexpr std::string_view SilentPlayer = "#!/bin/sh\nexec sleep 300\n";
constexpr std::string_view FloodingPlayer = "#!/bin/sh\nexec yes 'length 1000' >&3\n";
// One that writes a byte every 10 ms, never a whole record.
constexpr std::string_view DribblingPlayer =
    "#!/bin/sh\nwhile :; do printf x >&3; sleep 0.01; done\n";

// The song played by such a stand-in, in the program, for five seconds: the program's processor
// time as a share of one core ("program_cpu_percent") and its wake-ups ("program_wakeups_per_5s");
// then the time from "?" written to the help screen's first words read, the mean of 20 presses,
// each taken back by another key ("key_ms").
void ProgramBesideStandIn(benchmark::State& state, std::string_view player) {
  constexpr double Seconds = 5;
  constexpr int Presses = 20;
  const Stage stage;
  const fs::path bin = fs::path(stage.directory()) / "bin";
  fs::create_directories(bin);
  fs::copy_file(MELVANE_BINARY, bin / "melvane");
  std::ofstream(bin / "melvane-player", std::ios::binary) << player;
  fs::permissions(bin / "melvane-player", fs::perms::owner_all);
  const ProgramOnPty program(stage.directory(), (bin / "melvane").string());
  if (!program.ready()) {
    state.SkipWithError("the program did not show its page");
    return;
  }
  double programPercent = 0;
  long wakeUps = 0;
  double keyMs = 0;
  for (auto _ : state) {
    program.press("p");
    for (int i = 0; i < 200 && program.player() == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    clockid_t programClock{};
    if (program.player() == 0 || ::clock_getcpuclockid(program.pid(), &programClock) != 0) {
      state.SkipWithError("no player started");
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    program.drain();
    const double cpuBefore = secondsOf(programClock);
    const long sleepsBefore = sleepsOf(program.pid());
    const auto begun = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(Seconds));
    const double cpu = secondsOf(programClock) - cpuBefore;
    wakeUps = sleepsOf(program.pid()) - sleepsBefore;
    programPercent = 100 * cpu / std::chrono::duration<double>(Clock::now() - begun).count();
    program.drain();
    double total = 0;
    for (int press = 0; press < Presses; ++press) {
      const auto asked = Clock::now();
      program.press("?");
      if (!program.awaitText("To move")) {
        state.SkipWithError("the help screen did not come");
        return;
      }
      total += std::chrono::duration<double, std::milli>(Clock::now() - asked).count();
      program.press("x");
      if (!program.awaitText("LONG")) {
        state.SkipWithError("the page did not come back");
        return;
      }
    }
    keyMs = total / Presses;
    program.press("p");
  }
  state.counters["program_cpu_percent"] = programPercent;
  state.counters["program_wakeups_per_5s"] = static_cast<double>(wakeUps);
  state.counters["key_ms"] = keyMs;
}
BENCHMARK_CAPTURE(ProgramBesideStandIn, Silent, SilentPlayer)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ProgramBesideStandIn, Flooding, FloodingPlayer)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ProgramBesideStandIn, Dribbling, DribblingPlayer)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A minute of the song rendered by each emulator as fast as it goes: its processor time as a
// share of the minute.
void EmulatorCost(benchmark::State& state, OplEmulator emulator) {
  constexpr double Seconds = 60;
  const std::string song = testing::rolSong(static_cast<int>(Seconds) * 8 / 3);
  const std::string bank = testing::instrumentBank();
  double percent = 0;
  for (auto _ : state) {
    SongRender render(emulator);
    if (render.load(song, bank) != SongLoad::Ready) {
      state.SkipWithError("the song did not load");
      return;
    }
    std::vector<std::int16_t> samples;
    std::size_t frames = 0;
    const double before = secondsOf(CLOCK_PROCESS_CPUTIME_ID);
    while (render.renderTick(samples)) {
      frames += samples.size() / Channels;
      benchmark::DoNotOptimize(samples.data());
      samples.clear();
    }
    const double cpu = secondsOf(CLOCK_PROCESS_CPUTIME_ID) - before;
    percent = 100 * cpu / (static_cast<double>(frames) / SampleRate);
  }
  state.counters["cpu_percent"] = percent;
}
BENCHMARK_CAPTURE(EmulatorCost, Nuked, OplEmulator::Nuked)->Iterations(3);
BENCHMARK_CAPTURE(EmulatorCost, Woody, OplEmulator::Woody)->Iterations(3);
BENCHMARK_CAPTURE(EmulatorCost, Mame, OplEmulator::Mame)->Iterations(3);
BENCHMARK_CAPTURE(EmulatorCost, Ken, OplEmulator::Ken)->Iterations(3);
BENCHMARK_CAPTURE(EmulatorCost, Tatsuyuki, OplEmulator::Tatsuyuki)->Iterations(3);

}  // namespace
}  // namespace melvane

BENCHMARK_MAIN();
