// SPDX-License-Identifier: MIT
// The program where nothing or too much happens: its wake-ups while it waits for a key, the
// time to load a 1 GB sparse playlist, and the time from SIGTERM to its end while the terminal
// reads nothing.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "pty_program.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path& songDirectory() {
  static const fs::path dir = [] {
    fs::path path = fs::temp_directory_path() / ("melvane-fault-" + std::to_string(getpid()));
    fs::create_directories(path);
    for (int k = 1; k <= 230; ++k) {  // two full pages
      char name[32];
      std::snprintf(name, sizeof name, "S%04d.ROL", k);
      std::ofstream(path / name).put('x');
    }
    std::ofstream(path / "BIG.DAT") << "S0002 *\r\n";
    fs::resize_file(path / "BIG.DAT", std::uintmax_t{1} << 30);  // the rest one hole
    return path;
  }();
  return dir;
}

struct Program {
  pid_t pid = -1;
  int master = -1;
  std::string seen;
};

Program start(std::vector<const char*> arguments) {
  winsize size{25, 80, 0, 0};
  Program program;
  program.pid = ::forkpty(&program.master, nullptr, nullptr, &size);
  if (program.pid == 0) {
    if (::chdir(songDirectory().c_str()) != 0) _exit(127);
    ::setenv("LANG", "C.UTF-8", 1);
    ::setenv("TERM", "xterm", 1);
    arguments.insert(arguments.begin(), MELVANE_BINARY);
    arguments.push_back(nullptr);
    ::execv(MELVANE_BINARY, const_cast<char* const*>(arguments.data()));
    _exit(127);
  }
  return program;
}

void end(Program& program) {
  ::kill(program.pid, SIGKILL);
  int status = 0;
  ::waitpid(program.pid, &status, 0);
  ::close(program.master);
}

long sleepsOf(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("voluntary_ctxt_switches:")) return std::stol(line.substr(24));
  }
  return -1;
}

// Whether the first page has appeared by the deadline; if not, the benchmark fails and the
// program is ended.
bool awaitFirstPage(benchmark::State& state, Program& program, bench::Clock::time_point deadline) {
  if (bench::readUntil(program.master, program.seen, "S0115", deadline)) return true;
  state.SkipWithError("the first page did not appear");
  end(program);
  return false;
}

// The key wait in the browser for ten seconds: how often the program woke meanwhile.
void IdleWakeUps(benchmark::State& state) {
  long wakeUps = 0;
  for (auto _ : state) {
    Program program = start({});
    const auto deadline = bench::Clock::now() + 10s;
    if (!awaitFirstPage(state, program, deadline)) break;
    bench::readUntilQuiet(program.master, program.seen, deadline);
    const long before = sleepsOf(program.pid);
    std::this_thread::sleep_for(10s);
    wakeUps = sleepsOf(program.pid) - before;
    end(program);
  }
  state.counters["wakeups_per_10s"] = static_cast<double>(wakeUps);
}
BENCHMARK(IdleWakeUps)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// From the answer at the loader's prompt to the first page, its one name tagged, drawn.
void SparseLoad(benchmark::State& state) {
  for (auto _ : state) {
    Program program = start({"/r", "."});
    const auto deadline = bench::Clock::now() + 10s;
    if (!bench::readUntil(program.master, program.seen, "MUSILAN.DAT):", deadline)) {
      state.SkipWithError("no prompt");
      end(program);
      break;
    }
    const auto answered = bench::Clock::now();
    bench::writeAll(program.master, "big.dat\r");
    if (!awaitFirstPage(state, program, deadline)) break;
    const auto drawn = bench::readUntilQuiet(program.master, program.seen, deadline);
    state.SetIterationTime(std::chrono::duration<double>(drawn - answered).count());
    end(program);
  }
}
BENCHMARK(SparseLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Page turns typed until the program is held writing to a terminal that reads nothing (its
// input is then left unread too), then SIGTERM: the time until it has ended.
void SigtermWhileStalled(benchmark::State& state) {
  for (auto _ : state) {
    Program program = start({});
    const auto deadline = bench::Clock::now() + 10s;
    if (!awaitFirstPage(state, program, deadline)) break;
    bench::readUntilQuiet(program.master, program.seen, deadline);
    bench::writeAll(program.master, "\x1b[F");  // End: the last row, from where pages turn
    const int slave = ::open(::ptsname(program.master), O_RDWR | O_NOCTTY);
    int stalledRounds = 0;
    for (int turn = 0; stalledRounds < 5 && bench::Clock::now() < deadline; ++turn) {
      bench::writeAll(program.master, turn % 2 == 0 ? "\x1b[B" : "\x1b[A");
      std::this_thread::sleep_for(20ms);
      int unread = 0;
      ::ioctl(slave, FIONREAD, &unread);
      stalledRounds = unread > 0 ? stalledRounds + 1 : 0;
    }
    ::close(slave);
    if (stalledRounds < 5) {
      state.SkipWithError("the terminal never filled");
      end(program);
      break;
    }
    const auto signalled = bench::Clock::now();
    ::kill(program.pid, SIGTERM);
    int status = 0;
    ::waitpid(program.pid, &status, 0);
    const auto ended = bench::Clock::now();
    ::close(program.master);
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGTERM) {
      state.SkipWithError("not ended by SIGTERM");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(ended - signalled).count());
  }
}
BENCHMARK(SigtermWhileStalled)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove_all(songDirectory(), ignored);
  return 0;
}
