// SPDX-License-Identifier: MIT
#include "sound/rol_loader.h"

#include <adplug/adplug.h>

#include <algorithm>
#include <exception>
#include <utility>

#include "sound/song_files.h"

namespace melvane {

namespace {

// A tempo of zero, below zero or not a number would hold the song on one tick for ever, and
// one too fast would spin; a real song's ticks come a few to a few hundred times a second.
constexpr double SlowestTicks = 1.0;
constexpr double FastestTicks = SampleRate;

}  // namespace

LoadedSong loadRolSong(Copl& chip, std::string song, std::string bank) {
  // Only the ROL player: AdPlug's other players would take some damaged songs for their own.
  const CPlayerDesc* rol = CAdPlug::players.lookup_extension(".rol");
  if (rol == nullptr) return {};
  const SongFiles files(std::move(song), std::move(bank));
  std::unique_ptr<CPlayer> player(rol->factory(&chip));
  bool loaded = false;
  try {
    loaded = player->load(std::string(SongFiles::SongName), files);
  } catch (const std::exception&) {
    // Some damaged songs make the loader ask for impossible amounts of memory.
  }
  if (loaded && !files.songOverrun()) return {SongLoad::Ready, std::move(player)};
  return {files.bankMissed() ? SongLoad::NoBank : SongLoad::NotPlayable, nullptr};
}

int TickPace::framesOf(float ticksPerSecond) noexcept {
  double ticks = ticksPerSecond;
  if (!(ticks >= SlowestTicks)) ticks = SlowestTicks;
  ticks = std::min(ticks, FastestTicks);
  framesOwed_ += SampleRate / ticks;
  const int frames = static_cast<int>(framesOwed_);
  framesOwed_ -= frames;
  return frames;
}

}  // namespace melvane
