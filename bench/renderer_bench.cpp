// SPDX-License-Identifier: MIT
// What the terminal costs: the bytes a frame takes (counters "bytes"), and the processor time
// the program spends while it waits for a key (counter "idle_cpu_ms", over five seconds).
#include <benchmark/benchmark.h>
#include <pty.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "support/sample_screens.h"
#include "terminal/renderer.h"
#include "terminal/tty_session.h"

namespace melvane {
namespace {

using testing::browserLikeScreen;

constexpr TerminalSize Window{25, 80};

void OneCellChange(benchmark::State& state) {
  Screen screen = browserLikeScreen();
  Renderer renderer(GlyphSet::Utf8);
  std::string bytes;
  renderer.render(screen, {}, Window, bytes);
  std::size_t last = 0;
  for (auto _ : state) {
    Cell& cell = screen.at(25, 80);
    cell = cell.character == 'x' ? Cell{'y', attributeOf(31, 5)} : Cell{'x', attributeOf(7, 0)};
    bytes.clear();
    renderer.render(screen, {}, Window, bytes);
    last = bytes.size();
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["bytes"] = static_cast<double>(last);
}
BENCHMARK(OneCellChange);

void FullRedraw(benchmark::State& state) {
  const Screen screen = browserLikeScreen();
  Renderer renderer(GlyphSet::Utf8);
  std::string bytes;
  for (auto _ : state) {
    renderer.invalidate();
    bytes.clear();
    renderer.render(screen, {}, Window, bytes);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(FullRedraw);

// The page moved by one row, as when the console scrolls: nearly every cell changes.
void ScrolledPage(benchmark::State& state) {
  const Screen page = browserLikeScreen();
  Screen scrolled = page;
  scrolled.scrollUp(attributeOf(7, 0));
  Renderer renderer(GlyphSet::Utf8);
  std::string bytes;
  std::size_t last = 0;
  bool up = false;
  renderer.render(page, {}, Window, bytes);
  for (auto _ : state) {
    up = !up;
    bytes.clear();
    renderer.render(up ? scrolled : page, {}, Window, bytes);
    last = bytes.size();
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["bytes"] = static_cast<double>(last);
}
BENCHMARK(ScrolledPage);

double processorMilliseconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The key loop as the console runs it with no key typed: take a key, else show the screen and
// sleep on the terminal for up to a second. On a pseudo-terminal of its own.
void IdleKeyLoop(benchmark::State& state) {
  winsize window{};
  window.ws_row = 25;
  window.ws_col = 80;
  int master = -1;
  int slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, &window) != 0) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  const Screen screen = browserLikeScreen();
  double idle = 0;
  for (auto _ : state) {
    TtySession session(::dup(slave), GlyphSet::Utf8, std::source_location::current());
    const double before = processorMilliseconds();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
      if (session.takeKey()) continue;
      session.show(screen, {});
      session.await({.until = std::chrono::steady_clock::now() + std::chrono::seconds(1)});
    }
    idle = processorMilliseconds() - before;
  }
  state.counters["idle_cpu_ms"] = idle;
  ::close(master);
  ::close(slave);
}
BENCHMARK(IdleKeyLoop)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace melvane

BENCHMARK_MAIN();
