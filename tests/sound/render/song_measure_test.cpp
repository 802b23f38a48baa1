// SPDX-License-Identifier: MIT
// The player measuring songs (melvane-player --measure): no sound device is opened, and each
// song's length is the one its playing tells, found by the same meter on the same bytes; a song
// that cannot be played, is gone, or never ends has none. Measured through the program's side,
// SongPlayer::measure, over the example songs and generated ones.
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "sound/song_meter.h"
#include "sound/song_player.h"
#include "support/song_fixtures.h"
#include "support/temp_dir.h"

namespace melvane {
namespace {

using Lengths = std::vector<std::optional<std::chrono::milliseconds>>;

std::string bytesOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the meter finds in-process for the song's bytes with the bank's.
std::optional<std::chrono::milliseconds> meterLength(const std::string& song,
                                                     const std::string& bank) {
  SongMeter meter(song, bank);
  while (!meter.advance(SongMeter::MostTicks)) {
  }
  return meter.length();
}

// Measures the songs with the built player, waiting on its channel as the browser's key wait
// does; bounded only so that a fault fails the test instead of hanging it.
Lengths measuredByPlayer(const std::string& bank, const std::vector<std::string>& songs,
                         std::optional<PlayStatus>* end = nullptr) {
  SongPlayer player(MELVANE_PLAYER);
  EXPECT_EQ(player.measure(bank, songs), PlayStatus::Playing);
  std::optional<PlayStatus> ended;
  for (int wakes = 0; wakes < 10'000 && !ended; ++wakes) {
    pollfd channel{player.channel(), POLLIN, 0};
    ::poll(&channel, 1, 20'000);
    ended = player.reap();
  }
  if (end != nullptr) *end = ended;
  EXPECT_TRUE(ended.has_value()) << "the player ends";
  return player.measured();
}

class SongMeasureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No device at all: measuring never opens one.
    ::setenv("ALSA_CONFIG_PATH", "/nonexistent/asound.conf", 1);
  }
  void TearDown() override { ::unsetenv("ALSA_CONFIG_PATH"); }

  testing::TempDir dir_;
};

TEST_F(SongMeasureTest, TheExampleSongsAreMeasuredAsTheyPlay) {
  const std::filesystem::path examples = MELVANE_EXAMPLES "/songs";
  const std::string bank = (examples / "STANDARD.BNK").string();
  std::vector<std::string> songs;
  Lengths expected;
  for (const auto& entry : std::filesystem::directory_iterator(examples)) {
    if (entry.path().extension() != ".ROL") continue;
    songs.push_back(entry.path().string());
    expected.push_back(meterLength(bytesOf(entry.path()), bytesOf(bank)));
    ASSERT_TRUE(expected.back().has_value()) << entry.path();
  }
  ASSERT_FALSE(songs.empty());
  std::optional<PlayStatus> end;
  EXPECT_EQ(measuredByPlayer(bank, songs, &end), expected);
  EXPECT_EQ(end, PlayStatus::Finished) << "without a sound device";
}

TEST_F(SongMeasureTest, WhatCannotBePlayedHasNoLengthAndTheRestAreMeasured) {
  using testing::instrumentBank;
  const std::string bank = dir_.write("STANDARD.BNK", instrumentBank()).string();
  // Two notes of 30,000 ticks, two hours and more: AdPlug's count of the song's ticks never
  // passes its last note, so it plays on past the meter's limit, and has no length.
  const std::string endless = testing::rolSong(2, 30000);
  const struct {
    const char* name;
    std::string bytes;  // none written when empty
    bool length;
  } songs[] = {
      {"SHORT.ROL", testing::shortSong(), true},
      {"GARBAGE.ROL", testing::garbageSong(), false},
      {"ENDLESS.ROL", endless, false},
      {"CUT.ROL", testing::truncatedSong(), false},
      {"LACKING.ROL", testing::songOfInstruments({"PIANO1", "SINE", "SNARE"}), true},
      {"GONE.ROL", "", false},
      {"LONGER.ROL", testing::rolSong(60, 2), true},
  };
  std::vector<std::string> paths;
  Lengths expected;
  for (const auto& song : songs) {
    paths.push_back((dir_.path() / song.name).string());
    if (!song.bytes.empty()) dir_.write(song.name, song.bytes);
    expected.push_back(song.length ? meterLength(song.bytes, instrumentBank()) : std::nullopt);
    if (song.length) {
      EXPECT_TRUE(expected.back().has_value()) << song.name;
    }
  }
  // The song's ticks and the one its end sounds on, 8 a second, to the frame.
  EXPECT_NEAR(expected[0]->count(), (4 * 3 + 1) * 1000.0 / 8, 1);
  EXPECT_FALSE(meterLength(endless, instrumentBank()).has_value()) << "measured in-process";
  EXPECT_EQ(measuredByPlayer(bank, paths), expected);
  // Without a bank no song can be played.
  EXPECT_EQ(measuredByPlayer("", {paths[0], paths[6]}), (Lengths{std::nullopt, std::nullopt}));
}

// A song whose voices each bring an instrument on every tick, 32,767 of them of their own names
// (AdPlug keeps an instrument's number in 16 bits, and more crash its loader): the loader looks
// each one up among those already loaded, one by one, and takes seconds over it (about eight,
// four voices so filled, in an optimised build). It lasts about an hour.
std::string songOfManyInstruments(int voices) {
  rol::Song song;
  for (int v = 0; v < voices; ++v) {
    rol::Voice voice;
    voice.notes.push_back({60, 30000});
    for (int tick = 0; tick < 32767; ++tick) {
      char name[9];
      std::snprintf(name, sizeof name, "I%06d", tick);
      voice.instruments.push_back({tick, name});
    }
    voice.volumes.push_back({0, 1.0F});
    voice.pitches.push_back({0, 1.0F});
    song.voices.push_back(voice);
  }
  return rol::encodeSong(song);
}

// No song holds the measuring past its limit of 2 s: it has no length, and the songs after it
// are measured all the same. Unlimited, the slow song would be measured (about an hour long).
TEST_F(SongMeasureTest, ASongThatHoldsTheMeterPastItsLimitHasNoLength) {
  using testing::instrumentBank;
  const std::string bank = dir_.write("STANDARD.BNK", instrumentBank()).string();
  const std::string slow = dir_.write("SLOW.ROL", songOfManyInstruments(4)).string();
  const std::string quick = dir_.write("QUICK.ROL", testing::shortSong()).string();
  std::optional<PlayStatus> end;
  const Lengths lengths = measuredByPlayer(bank, {slow, quick, slow, quick}, &end);
  EXPECT_EQ(lengths, (Lengths{std::nullopt, meterLength(testing::shortSong(), instrumentBank()),
                              std::nullopt, meterLength(testing::shortSong(), instrumentBank())}));
  EXPECT_EQ(end, PlayStatus::Finished);
}

}  // namespace
}  // namespace melvane
