// SPDX-License-Identifier: MIT
// Writing bytes to a terminal or to standard output, the one way the program does it.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace melvane {

enum class Sent {
  All,
  Stalled,    // no room came before the deadline
  Signalled,  // the wake descriptor became readable (a signal came) while waiting for room
  Failed,     // the descriptor refuses bytes for good (a hang-up, a closed pipe)
};

// Writes the bytes, all of them if it can; what is left unwritten stays in `bytes`. Where the
// descriptor takes nothing for now it waits for room, until the deadline (none: as long as it
// takes) or until `wake` (-1: nothing) has something to read.
Sent writeAll(int fd, std::string_view& bytes,
              std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt,
              int wake = -1) noexcept;

// Milliseconds from now until the time, rounded up, for poll: 0 once it has passed, and never
// more than a minute (the caller looks again).
int millisecondsUntil(std::chrono::steady_clock::time_point until) noexcept;

}  // namespace melvane
