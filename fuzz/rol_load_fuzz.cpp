// SPDX-License-Identifier: MIT
// A song of arbitrary bytes loaded and played for a moment the way the player process does it
// (SongRender, with a bank made by the tests' generator), without the sound device.
//
// Checked: bytes that do not begin with a ROL song's version (0.4) are never taken for a song;
// a song taken renders whole stereo frames, between one and a second's worth (the slowest tick
// the renderer allows) a tick; once it has ended it renders nothing more.
//
// AdPlug itself is not built with the sanitizers: a fault inside it shows only when it crashes.
// That is why the program plays songs in a child process. Nor is it built for coverage, so
// libFuzzer would see only this side of the load; what each tick sounds like (how long, how
// loud, how high) is counted as coverage of its own, and guides the inputs into the player.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "sound/song_render.h"
#include "support/song_fixtures.h"

namespace melvane {
namespace {

using fuzz::require;

// Enough to go through the first events of every voice without rendering long.
constexpr int MostTicks = 16;
constexpr std::size_t MostFrames = SampleRate / 10;

// libFuzzer reads these beside the edges of the instrumented code. For each tick, one counter
// of 17 for its length, one for its loudest sample and one for its sign changes (the pitch),
// each a power of two.
constexpr std::size_t Buckets = 17;
constexpr std::size_t Features = 3;
__attribute__((used, section("__libfuzzer_extra_counters")))
std::uint8_t tickCounters[MostTicks * Features * Buckets];

std::size_t bucketOf(std::size_t value) noexcept {
  return std::min<std::size_t>(std::bit_width(value), Buckets - 1);
}

void countTick(int tick, const std::int16_t* samples, std::size_t count) {
  int loudest = 0;
  std::size_t changes = 0;
  for (std::size_t i = 0; i < count; i += Channels) {
    loudest = std::max(loudest, samples[i] < 0 ? -samples[i] : +samples[i]);
    if (i >= Channels && (samples[i] < 0) != (samples[i - Channels] < 0)) ++changes;
  }
  std::uint8_t* counters = tickCounters + static_cast<std::size_t>(tick) * Features * Buckets;
  ++counters[bucketOf(count / Channels)];
  ++counters[Buckets + bucketOf(static_cast<std::size_t>(loudest))];
  ++counters[2 * Buckets + bucketOf(changes)];
}

void checkSong(std::string_view bytes) {
  static const std::string bank = testing::instrumentBank();
  SongRender render;
  const SongLoad loaded = render.load(std::string(bytes), bank);
  const bool versioned = bytes.substr(0, 4) == std::string_view("\0\0\4\0", 4);
  require(versioned || loaded == SongLoad::NotPlayable, "bytes of no ROL version taken for a song");
  require(loaded != SongLoad::NoBank, "the bank is there, yet missed");
  if (loaded != SongLoad::Ready) {
    std::vector<std::int16_t> none;
    require(!render.renderTick(none) && none.empty(), "a song not loaded renders");
    return;
  }
  std::vector<std::int16_t> samples;
  std::size_t frames = 0;
  bool more = true;
  for (int tick = 0; more && tick < MostTicks && frames < MostFrames; ++tick) {
    const std::size_t before = samples.size();
    more = render.renderTick(samples);
    const std::size_t added = samples.size() - before;
    require(added % Channels == 0, "a tick renders part of a frame");
    if (!more) {
      require(added == 0, "the end of the song renders");
      break;
    }
    require(added >= Channels && added <= std::size_t{SampleRate} * Channels,
            "a tick renders less than a frame or more than a second");
    frames += added / Channels;
    countTick(tick, samples.data() + before, added);
  }
  if (!more) {
    const std::size_t before = samples.size();
    require(!render.renderTick(samples) && samples.size() == before, "an ended song renders again");
  }
}

}  // namespace
}  // namespace melvane

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  melvane::checkSong(melvane::fuzz::textOf(data, size));
  return 0;
}
