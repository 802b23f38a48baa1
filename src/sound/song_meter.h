// SPDX-License-Identifier: MIT
// How long a song sounds, measured by running its own copy of AdPlug's ROL player on a silent
// chip, tick by tick at the pace SongRender plays it: the length is the one heard, to the frame.
// It runs a slice at a time between the ticks played, so that measuring a long song never holds
// up the sound; a song whose end lies beyond what is worth measuring has no length.
#pragma once

#include <adplug/silentopl.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sound/rol_loader.h"

namespace melvane {

class SongMeter {
 public:
  // Past this many ticks a song's length is not told. AdPlug ends a song on the tick its 16-bit
  // tick count passes the time of the song's last note; in 65,536 ticks the count takes each of
  // its values once and then comes round, so a song that has not ended by then never ends.
  static constexpr std::int64_t MostTicks = std::int64_t{1} << 16;

  // mostTicks: where measuring gives up (MostTicks but in tests).
  SongMeter(std::string song, std::string bank, std::int64_t mostTicks = MostTicks);
  ~SongMeter();
  SongMeter(const SongMeter&) = delete;
  SongMeter& operator=(const SongMeter&) = delete;

  // Runs at most `ticks` more of the song's ticks; true once measuring is over, with or without
  // a length.
  bool advance(std::int64_t ticks);
  // The length, once measured; none while measuring, and none for a song that did not load or
  // runs past mostTicks.
  std::optional<std::chrono::milliseconds> length() const noexcept;
  // The instruments the song names, as AdPlug's player lists them: in the song's order, each
  // once; none for a song that did not load.
  const std::vector<std::string>& instruments() const noexcept { return instruments_; }

 private:
  CSilentopl chip_;
  std::unique_ptr<CPlayer> player_;
  TickPace pace_;
  std::int64_t mostTicks_;
  std::int64_t ticks_ = 0;
  std::int64_t frames_ = 0;
  bool over_ = false;
  std::optional<std::chrono::milliseconds> length_;
  std::vector<std::string> instruments_;
};

}  // namespace melvane
