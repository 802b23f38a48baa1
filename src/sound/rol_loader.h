// SPDX-License-Identifier: MIT
// AdPlug's ROL player loaded from a song's bytes and its bank's, and the pace of its ticks in
// sample frames: what playing a song and measuring one share, so that the length measured is
// the length heard, frame for frame.
#pragma once

#include <adplug/opl.h>
#include <adplug/player.h>

#include <memory>
#include <string>

#include "sound/song_render.h"

namespace melvane {

struct LoadedSong {
  SongLoad result = SongLoad::NotPlayable;
  std::unique_ptr<CPlayer> player;  // only when Ready
};

// Loads the song onto `chip`, which must outlive the player; `bank` empty: there is none.
LoadedSong loadRolSong(Copl& chip, std::string song, std::string bank);

// How many frames each tick lasts at the tick rate the player asks for, the parts of a frame
// carried over from tick to tick.
class TickPace {
 public:
  int framesOf(float ticksPerSecond) noexcept;

 private:
  double framesOwed_ = 0;
};

}  // namespace melvane
