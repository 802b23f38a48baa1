// SPDX-License-Identifier: MIT
#include "harness/detached_run.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

namespace melvane::e2e {
namespace {

// Runs the program without a terminal and gathers what it writes, under one deadline for the whole
// run. Both pipes are watched together through poll, so a program that fills one is not left
// blocked while the other is awaited. Once both are at end of file, the time left goes to waiting
// for the exit. A child still running then is killed by the ChildProcess destructor on return.
struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

Pipe makePipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) < 0) throw std::system_error(errno, std::generic_category());
  return {UniqueFd(ends[0]), UniqueFd(ends[1])};
}

// Reads one chunk into text; closes the pipe at end of file.
void drain(UniqueFd& pipe, std::string& text) {
  char buffer[4096];
  const ssize_t got = ::read(pipe.get(), buffer, sizeof buffer);
  if (got > 0) text.append(buffer, static_cast<std::size_t>(got));
  // An interrupted read leaves the pipe open for another try; other errors close it, so that the
  // caller's loop can end.
  if (got == 0 || (got < 0 && errno != EINTR)) pipe.reset();
}

}  // namespace

DetachedRun runWithoutTerminal(const StartOptions& options, Duration timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  const UniqueFd input = openFile(options.standardInput.value_or("/dev/null"), O_RDONLY);
  Pipe output = makePipe();
  Pipe error = makePipe();
  const UniqueFd outputFile = options.standardOutputClosedPipe ? closedPipe()
                              : options.standardOutput
                                  ? openFile(*options.standardOutput, O_WRONLY | O_CREAT | O_TRUNC)
                                  : UniqueFd();
  const UniqueFd errorFile = options.standardError
                                 ? openFile(*options.standardError, O_WRONLY | O_CREAT | O_TRUNC)
                                 : UniqueFd();
  ChildProcess child(options,
                     {input.get(), outputFile ? outputFile.get() : output.write.get(),
                      errorFile ? errorFile.get() : error.write.get()},
                     -1);
  // As long as the parent held these writing ends, the reads would never reach end of file.
  output.write.reset();
  error.write.reset();

  DetachedRun run;
  while ((output.read || error.read) && std::chrono::steady_clock::now() < deadline) {
    pollfd ready[2] = {{output.read.get(), POLLIN, 0}, {error.read.get(), POLLIN, 0}};
    // The deadline can pass after the loop's check. The value is clamped to zero below, as a
    // negative timeout makes poll wait without limit.
    const auto left =
        std::chrono::duration_cast<Duration>(deadline - std::chrono::steady_clock::now());
    // poll ignores the entry of a pipe already closed (fd -1).
    if (::poll(ready, 2, static_cast<int>(std::max(left.count(), Duration::rep(0)))) <= 0) continue;
    if (ready[0].revents != 0) drain(output.read, run.standardOutput);
    if (ready[1].revents != 0) drain(error.read, run.standardError);
  }
  // The remainder may be negative by now; waitFor() still polls once.
  run.exit = child.waitFor(
      std::chrono::duration_cast<Duration>(deadline - std::chrono::steady_clock::now()));
  return run;
}

}  // namespace melvane::e2e
