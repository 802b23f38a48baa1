// SPDX-License-Identifier: MIT
#include "preview/song_clock.h"

namespace melvane {

// Counts whole seconds from a start that each resume() shifts forward by the time spent paused, so
// that played() needs a single subtraction.
void SongClock::start(Time now) noexcept {
  counted_ = now;
  paused_ = false;
}

void SongClock::pause(Time now) noexcept {
  if (paused_) return;
  pausedAt_ = now;
  paused_ = true;
}

void SongClock::resume(Time now) noexcept {
  if (!paused_) return;
  // Started at 10 s, paused at 15 s, resumed at 18 s: counted_ becomes 13 s, and at 20 s played()
  // gives 7.
  counted_ += now - pausedAt_;
  paused_ = false;
}

std::chrono::seconds SongClock::played(Time now) const noexcept {
  const Time at = paused_ ? pausedAt_ : now;
  if (at <= counted_) return std::chrono::seconds(0);
  return std::chrono::floor<std::chrono::seconds>(at - counted_);
}

SongClock::Time SongClock::nextSecond(Time now) const noexcept {
  return counted_ + played(now) + std::chrono::seconds(1);
}

}  // namespace melvane
