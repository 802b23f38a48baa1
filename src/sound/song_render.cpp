// SPDX-License-Identifier: MIT
#include "sound/song_render.h"

#include <adplug/adplug.h>
#include <adplug/emuopl.h>
#include <adplug/kemuopl.h>
#include <adplug/nemuopl.h>
#include <adplug/temuopl.h>
#include <adplug/wemuopl.h>

#include <algorithm>
#include <exception>

#include "sound/song_files.h"

namespace melvane {

namespace {

// A tempo of zero, below zero or not a number would hold the song on one tick for ever, and
// one too fast would spin; a real song's ticks come a few to a few hundred times a second.
constexpr double SlowestTicks = 1.0;
constexpr double FastestTicks = SampleRate;

std::unique_ptr<Copl> makeChip(OplEmulator emulator) {
  constexpr bool Bits16 = true;
  constexpr bool Stereo = Channels == 2;
  switch (emulator) {
    case OplEmulator::Woody:
      return std::make_unique<CWemuopl>(SampleRate, Bits16, Stereo);
    case OplEmulator::Mame:
      return std::make_unique<CEmuopl>(SampleRate, Bits16, Stereo);
    case OplEmulator::Ken:
      return std::make_unique<CKemuopl>(SampleRate, Bits16, Stereo);
    case OplEmulator::Tatsuyuki:
      return std::make_unique<CTemuopl>(SampleRate, Bits16, Stereo);
    case OplEmulator::Nuked:
      break;
  }
  return std::make_unique<CNemuopl>(SampleRate);  // always stereo
}

}  // namespace

struct SongRender::Engine {
  std::unique_ptr<Copl> chip;
  std::unique_ptr<CPlayer> player;
  double framesOwed = 0;  // the part of a frame each tick leaves over for the next
  bool ended = false;
};

SongRender::SongRender(OplEmulator emulator) : engine_(std::make_unique<Engine>()) {
  engine_->chip = makeChip(emulator);
}

SongRender::~SongRender() = default;

SongLoad SongRender::load(std::string song, std::string bank) {
  Engine& engine = *engine_;
  engine.player.reset();
  engine.framesOwed = 0;
  engine.ended = false;
  // Only the ROL player: AdPlug's other players would take some damaged songs for their own.
  const CPlayerDesc* rol = CAdPlug::players.lookup_extension(".rol");
  if (rol == nullptr) return SongLoad::NotPlayable;
  const SongFiles files(std::move(song), std::move(bank));
  std::unique_ptr<CPlayer> player(rol->factory(engine.chip.get()));
  bool loaded = false;
  try {
    loaded = player->load(std::string(SongFiles::SongName), files);
  } catch (const std::exception&) {
    // Some damaged songs make the loader ask for impossible amounts of memory.
  }
  if (loaded && !files.songOverrun()) {
    engine.player = std::move(player);
    return SongLoad::Ready;
  }
  return files.bankMissed() ? SongLoad::NoBank : SongLoad::NotPlayable;
}

bool SongRender::renderTick(std::vector<std::int16_t>& samples) {
  Engine& engine = *engine_;
  if (!engine.player || engine.ended) return false;
  // The tick on which the song ends still sounds: it lets the last notes go.
  engine.ended = !engine.player->update();
  double ticks = engine.player->getrefresh();
  if (!(ticks >= SlowestTicks)) ticks = SlowestTicks;
  ticks = std::min(ticks, FastestTicks);
  engine.framesOwed += SampleRate / ticks;
  const int frames = static_cast<int>(engine.framesOwed);
  engine.framesOwed -= frames;
  const std::size_t at = samples.size();
  samples.resize(at + static_cast<std::size_t>(frames) * Channels);
  engine.chip->update(samples.data() + at, frames);
  return true;
}

}  // namespace melvane
