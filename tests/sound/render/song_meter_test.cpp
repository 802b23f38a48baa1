// SPDX-License-Identifier: MIT
#include "sound/song_meter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sound/song_render.h"
#include "support/song_fixtures.h"

namespace melvane {
namespace {

using testing::garbageSong;
using testing::instrumentBank;
using testing::rolSong;
using testing::truncatedSong;

// What SongRender plays of the song, in milliseconds.
std::int64_t renderedLength(const std::string& song) {
  SongRender render;
  EXPECT_EQ(render.load(song, instrumentBank()), SongLoad::Ready);
  std::vector<std::int16_t> samples;
  std::int64_t frames = 0;
  while (render.renderTick(samples)) {
    frames += static_cast<std::int64_t>(samples.size() / Channels);
    samples.clear();
  }
  return frames * 1000 / SampleRate;
}

std::optional<std::chrono::milliseconds> measured(const std::string& song, std::int64_t slice) {
  SongMeter meter(song, instrumentBank());
  while (!meter.advance(slice)) {
  }
  return meter.length();
}

TEST(SongMeter, TheLengthIsWhatIsPlayedWhateverTheSlices) {
  struct Case {
    int notes;
    int ticksPerNote;
    bool percussive;
  };
  for (const Case& c :
       {Case{1, 1, false}, Case{4, 3, false}, Case{40, 7, true}, Case{60, 2, false}}) {
    const std::string song = rolSong(c.notes, c.ticksPerNote, c.percussive);
    const std::int64_t heard = renderedLength(song);
    // The song's ticks and the one its end sounds on, 8 a second.
    EXPECT_NEAR(heard, (c.notes * c.ticksPerNote + 1) * 1000.0 / testing::SongTicksPerSecond, 1);
    for (const std::int64_t slice : {std::int64_t{1}, std::int64_t{5}, SongMeter::MostTicks}) {
      const auto length = measured(song, slice);
      ASSERT_TRUE(length.has_value()) << c.notes << " notes, slices of " << slice;
      EXPECT_EQ(length->count(), heard) << c.notes << " notes, slices of " << slice;
    }
  }
}

TEST(SongMeter, ASongThatDoesNotLoadHasNoLength) {
  for (const std::string& song : {garbageSong(), truncatedSong(), std::string()}) {
    SongMeter meter(song, instrumentBank());
    EXPECT_TRUE(meter.advance(1));
    EXPECT_FALSE(meter.length().has_value());
  }
}

// No song the ROL format can hold runs as long as the meter measures (a voice holds at most
// 65,535 ticks), so the cap is proved on a lower one: past it the song has no length, rather
// than the length of what was measured.
TEST(SongMeter, ASongLongerThanItMeasuresHasNoLength) {
  const std::string song = rolSong(40, 7);  // 281 ticks with the one its end sounds on
  for (const std::int64_t cap : {std::int64_t{1}, std::int64_t{100}, std::int64_t{280}}) {
    SongMeter meter(song, instrumentBank(), cap);
    std::int64_t slices = 0;
    while (!meter.advance(3)) ++slices;
    EXPECT_EQ(slices, (cap + 2) / 3 - 1) << "gives up at the cap of " << cap;
    EXPECT_FALSE(meter.length().has_value()) << "a cap of " << cap;
  }
  SongMeter whole(song, instrumentBank(), 281);
  EXPECT_TRUE(whole.advance(SongMeter::MostTicks));
  ASSERT_TRUE(whole.length().has_value()) << "a song that ends on the cap's tick is measured";
  EXPECT_EQ(whole.length()->count(), renderedLength(song));
}

TEST(SongMeter, NothingIsToldWhileItMeasures) {
  SongMeter meter(rolSong(100, 4), instrumentBank());
  EXPECT_FALSE(meter.advance(10));
  EXPECT_FALSE(meter.length().has_value());
  EXPECT_TRUE(meter.advance(SongMeter::MostTicks));
  EXPECT_TRUE(meter.length().has_value());
}

}  // namespace
}  // namespace melvane
