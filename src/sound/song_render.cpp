// SPDX-License-Identifier: MIT
#include "sound/song_render.h"

#include <adplug/adplug.h>
#include <adplug/emuopl.h>
#include <adplug/kemuopl.h>
#include <adplug/nemuopl.h>
#include <adplug/temuopl.h>
#include <adplug/wemuopl.h>

#include <utility>

#include "sound/rol_loader.h"

namespace melvane {

namespace {

// Turns a song into samples one tick at a time: the player's update() sets the chip's notes, then
// the chip renders as many frames as that tick lasts. The chip is made once and serves each song
// loaded after it, while player, pace and end flag are renewed by load(). Until a load has given a
// player, renderTick() yields nothing.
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
  // Declared before the player, so destroyed after it: the player is loaded onto this chip.
  std::unique_ptr<Copl> chip;
  std::unique_ptr<CPlayer> player;
  TickPace pace;
  bool ended = false;
};

SongRender::SongRender(OplEmulator emulator) : engine_(std::make_unique<Engine>()) {
  engine_->chip = makeChip(emulator);
}

SongRender::~SongRender() = default;

SongLoad SongRender::load(std::string song, std::string bank) {
  Engine& engine = *engine_;
  // The old song's player goes first: the new one sets up the same chip.
  engine.player.reset();
  engine.pace = {};
  engine.ended = false;
  LoadedSong loaded = loadRolSong(*engine.chip, std::move(song), std::move(bank));
  engine.player = std::move(loaded.player);
  return loaded.result;
}

bool SongRender::renderTick(std::vector<std::int16_t>& samples) {
  Engine& engine = *engine_;
  if (!engine.player || engine.ended) return false;
  // The tick on which the song ends still sounds: it lets the last notes go.
  engine.ended = !engine.player->update();
  // Asked after update(), since a tick may change the tempo and with it its own length.
  const int frames = engine.pace.framesOf(engine.player->getrefresh());
  const std::size_t at = samples.size();
  // 630 frames take 1,260 values. The pointer below is taken after this, as growing may move the
  // buffer.
  samples.resize(at + static_cast<std::size_t>(frames) * Channels);
  engine.chip->update(samples.data() + at, frames);
  return true;
}

}  // namespace melvane
