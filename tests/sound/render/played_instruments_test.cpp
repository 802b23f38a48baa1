// SPDX-License-Identifier: MIT
// The instruments a song plays a note with, held against AdPlug's own playing of it: on a chip
// that keeps what is written to it, each instrument of the bank leaves its own mark in the
// voice's registers, and every tick on which a voice's key is down tells which one it sounds
// with. Over songs made at random: rests, notes of no length, instrument events out of order,
// at the same tick, after the last note, in other letter case.
#include <adplug/opl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "sound/played_instruments.h"
#include "sound/rol_loader.h"
#include "support/rol_encoding.h"

namespace melvane {
namespace {

// The registers as last written.
class KeptOpl final : public Copl {
 public:
  void write(int reg, int val) override {
    if (reg >= 0 && reg < static_cast<int>(registers_.size())) {
      registers_[static_cast<std::size_t>(reg)] = static_cast<std::uint8_t>(val);
    }
  }
  void init() override { registers_.fill(0); }
  std::uint8_t at(int reg) const { return registers_[static_cast<std::size_t>(reg)]; }

 private:
  std::array<std::uint8_t, 256> registers_{};
};

// The bank's instruments, each marked by its modulator's frequency multiple (1 to 4); a voice
// whose multiple is 0 has had no instrument.
const std::vector<std::string> Names = {"INSA", "INSB", "INSC", "INSD"};

std::string markedBank() {
  std::vector<rol::Instrument> instruments;
  for (std::size_t i = 0; i < Names.size(); ++i) {
    rol::Instrument instrument;
    instrument.name = Names[i];
    instrument.modulator.multiple = static_cast<int>(i) + 1;
    instruments.push_back(instrument);
  }
  return rol::encodeBank(instruments);
}

std::string upper(std::string name) {
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

// The instruments AdPlug sounds a note with, tick by tick, on the melodic song's nine voices.
std::set<std::string> soundedByAdPlug(const std::string& song, const std::string& bank) {
  constexpr std::array<int, 9> ModulatorOf = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};
  KeptOpl chip;
  LoadedSong loaded = loadRolSong(chip, song, bank);
  std::set<std::string> sounded;
  if (!loaded.player) return sounded;
  for (int tick = 0; tick < 70'000; ++tick) {
    const bool more = loaded.player->update();
    for (int voice = 0; voice < 9; ++voice) {
      const bool keyDown = (chip.at(0xB0 + voice) & 0x20) != 0;
      const int multiple = chip.at(0x20 + ModulatorOf[static_cast<std::size_t>(voice)]) & 0x0F;
      if (keyDown && multiple > 0) sounded.insert(Names[static_cast<std::size_t>(multiple) - 1]);
    }
    if (!more) break;
  }
  return sounded;
}

std::set<std::string> playedByUs(const std::string& song) {
  std::set<std::string> played;
  for (const std::string& name : instrumentsPlayed(song)) played.insert(upper(name));
  return played;
}

rol::Song randomSong(std::mt19937& random) {
  const auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  rol::Song song;
  song.percussive = false;
  const int voices = pick(1, 9);
  for (int v = 0; v < voices; ++v) {
    rol::Voice voice;
    const int notes = pick(0, 8);
    int ticks = 0;
    for (int n = 0; n < notes; ++n) {
      const int number = pick(0, 2) == 0 ? 0 : pick(48, 72);  // a rest a time in three
      // Now and then a note of no length, but never the last: the voice's end is its sum.
      const int length = n + 1 < notes && pick(0, 7) == 0 ? 0 : pick(1, 5);
      voice.notes.push_back({number, length});
      ticks += length;
    }
    const int changes = pick(0, 4);
    int at = 0;
    for (int c = 0; c < changes; ++c) {
      // Mostly in order; sometimes at the same tick as the one before, or before it.
      const int how = pick(0, 9);
      at = how == 0 ? at : how == 1 ? std::max(0, at - pick(1, 3)) : at + pick(0, 4);
      std::string name = Names[static_cast<std::size_t>(pick(0, 3))];
      if (pick(0, 5) == 0) name[1] = static_cast<char>(std::tolower(name[1]));
      voice.instruments.push_back({std::min(at, ticks + 2), name});
    }
    song.voices.push_back(voice);
  }
  return song;
}

TEST(PlayedInstruments, AsAdPlugSoundsThemOverRandomSongs) {
  const std::string bank = markedBank();
  std::mt19937 random(20270103);
  int sounding = 0;
  for (int i = 0; i < 1500; ++i) {
    const rol::Song song = randomSong(random);
    const std::string bytes = rol::encodeSong(song);
    const std::set<std::string> adplug = soundedByAdPlug(bytes, bank);
    sounding += adplug.empty() ? 0 : 1;
    ASSERT_EQ(playedByUs(bytes), adplug) << "song " << i;
  }
  EXPECT_GT(sounding, 1000) << "most songs sound some instrument";
}

// A song that never ends (a voice's last note at tick 32,767, which the 16-bit count never
// passes) and a voice whose notes reach tick 65,536, where the count comes round to 0: there the
// player begins the same note again instead of the next. The one-tick note before the rest so
// sounds once more, with the instrument whose event's time is 0 again.
TEST(PlayedInstruments, WhereTheTickCountComesRound) {
  rol::Song song;
  song.percussive = false;
  rol::Voice endless;
  endless.notes = {{60, 32767}};
  rol::Voice round;
  // The player adds the stored durations up in 16 bits and reads notes until their sum reaches
  // the voice's end (here 95,536 come round to 30,000): the rests' 65,535 ticks sum below it.
  round.notes = {{0, 20000}, {0, 20000}, {0, 20000}, {0, 5535}, {60, 1}, {0, 30000}};
  round.instruments = {{0, "INSA"}, {0, "INSB"}};  // tick 0, then tick 65,536
  song.voices = {endless, round};
  const std::string bytes = rol::encodeSong(song);
  const std::set<std::string> both = {"INSA", "INSB"};
  EXPECT_EQ(soundedByAdPlug(bytes, markedBank()), both);
  EXPECT_EQ(playedByUs(bytes), both);
}

}  // namespace
}  // namespace melvane
