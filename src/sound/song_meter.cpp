// SPDX-License-Identifier: MIT
#include "sound/song_meter.h"

#include <utility>

namespace melvane {

// Runs a song on a silent chip, a slice of ticks at a time, adding up frames until it ends or
// reaches the tick limit. The player is then dropped; length and instrument names stay readable.
SongMeter::SongMeter(std::string song, std::string bank, std::int64_t mostTicks)
    : mostTicks_(mostTicks) {
  LoadedSong loaded = loadRolSong(chip_, std::move(song), std::move(bank));
  player_ = std::move(loaded.player);
  over_ = !player_;
  if (player_) {
    for (unsigned int i = 0; i < player_->getinstruments(); ++i) {
      instruments_.push_back(player_->getinstrument(i));
    }
  }
}

SongMeter::~SongMeter() = default;

bool SongMeter::advance(std::int64_t ticks) {
  if (over_) return true;
  for (; ticks > 0; --ticks) {
    // As SongRender plays it: the tick on which the song ends still sounds.
    const bool more = player_->update();
    // Asked for after update(), so a rate changed by this tick already paces it.
    frames_ += pace_.framesOf(player_->getrefresh());
    ++ticks_;
    // Checked before the limit: with mostTicks 3, a song ending on its third tick still gets a
    // length.
    if (!more) {
      length_ = std::chrono::milliseconds(frames_ * 1000 / SampleRate);
      over_ = true;
    } else if (ticks_ >= mostTicks_) {
      over_ = true;
    }
    if (over_) {
      player_.reset();
      break;
    }
  }
  return over_;
}

std::optional<std::chrono::milliseconds> SongMeter::length() const noexcept {
  return length_;
}

}  // namespace melvane
