// SPDX-License-Identifier: MIT
// A song turned into sound in memory: loaded by AdPlug's ROL player, each of its ticks made
// into 16-bit stereo samples at 44,100 Hz by one of AdPlug's OPL emulators. The player process
// sends this to the sound device; the fuzz target and the benchmarks use it directly.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace melvane {

inline constexpr int SampleRate = 44100;
inline constexpr int Channels = 2;

// The OPL emulators of AdPlug 2.3.3: Nuked OPL3 (CNemuopl), DOSBox's by Woody (CWemuopl),
// MAME's (CEmuopl), Ken Silverman's (CKemuopl) and Tatsuyuki Satoh's first one (CTemuopl).
enum class OplEmulator { Nuked, Woody, Mame, Ken, Tatsuyuki };

// Nuked models the chip exactly and costs about 1.5 % of one core at this rate, well within
// what a preview may take; src/sound/README.md has the comparison.
inline constexpr OplEmulator ChosenEmulator = OplEmulator::Nuked;

enum class SongLoad { Ready, NotPlayable, NoBank };

class SongRender {
 public:
  explicit SongRender(OplEmulator emulator = ChosenEmulator);
  ~SongRender();
  SongRender(const SongRender&) = delete;
  SongRender& operator=(const SongRender&) = delete;

  // Loads a song from its bytes, with the bytes of the instrument bank (empty: there is none).
  SongLoad load(std::string song, std::string bank);

  // Appends the samples (left and right in turn) of the song's next tick; false, appending
  // nothing, once the song has ended or when none is loaded.
  bool renderTick(std::vector<std::int16_t>& samples);

 private:
  struct Engine;
  std::unique_ptr<Engine> engine_;
};

}  // namespace melvane
