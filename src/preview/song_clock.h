// SPDX-License-Identifier: MIT
// How long the song playing has sounded: from the moment it was asked for (its first sound comes
// a few milliseconds later), less the time the program was stopped as a job, when the song was
// stopped with it.
#pragma once

#include <chrono>

#include "console/terminal.h"

namespace melvane {

class SongClock {
 public:
  using Time = WaitClock::time_point;

  // A song asked for at `now`; a clock running before is forgotten.
  void start(Time now) noexcept;
  // Stopped with the program at `now`, and going on again: the time between does not count.
  void pause(Time now) noexcept;
  void resume(Time now) noexcept;

  // The whole seconds played by `now`.
  std::chrono::seconds played(Time now) const noexcept;
  // When played() next shows one second more.
  Time nextSecond(Time now) const noexcept;

 private:
  // The moment from which the time played counts: the start, moved on by every stop.
  Time counted_{};
  Time pausedAt_{};
  bool paused_ = false;
};

}  // namespace melvane
