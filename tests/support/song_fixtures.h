// SPDX-License-Identifier: MIT
// Songs and an instrument bank for the tests, the fuzz target and the benchmark: an AdLib
// Visual Composer song whose voice 0 plays a few notes in the instrument SINE, and an AdLib bank
// holding SINE (rol_encoding.h writes their bytes).
#pragma once

#include <string>
#include <vector>

#include "support/rol_encoding.h"

namespace melvane::testing {

// The songs' pace: 4 ticks a beat at 120 beats a minute.
inline constexpr int SongTicksPerSecond = 8;

// A song of `notes` notes of `ticksPerNote` ticks each, C E G C' over and over, on voice 0;
// the other voices are silent. It lasts notes * ticksPerNote ticks. Percussive songs have 11
// voices (the last five are drums), melodic ones 9.
inline std::string rolSong(int notes, int ticksPerNote = 3, bool percussive = false) {
  rol::Song song;
  song.percussive = percussive;
  if (notes > 0) {
    constexpr int Scale[] = {60, 64, 67, 72};
    rol::Voice voice;
    for (int i = 0; i < notes; ++i) voice.notes.push_back({Scale[i % 4], ticksPerNote});
    voice.instruments.push_back({0, "SINE"});
    voice.volumes.push_back({0, 1.0F});
    voice.pitches.push_back({0, 1.0F});
    song.voices.push_back(voice);
  }
  return rol::encodeSong(song);
}

// About 1.5 seconds: 4 notes of 3 ticks.
inline std::string shortSong() {
  return rolSong(4);
}

// A song of one voice for each instrument named, each of `notes` notes of 3 ticks; the bank of
// instrumentBank() holds SINE alone.
inline std::string songOfInstruments(const std::vector<std::string>& names, int notes = 4) {
  rol::Song song;
  for (const std::string& name : names) {
    rol::Voice voice;
    for (int i = 0; i < notes; ++i) voice.notes.push_back({60 + i % 12, 3});
    voice.instruments.push_back({0, name});
    voice.volumes.push_back({0, 1.0F});
    voice.pitches.push_back({0, 1.0F});
    song.voices.push_back(voice);
  }
  return rol::encodeSong(song);
}

// A bank of one instrument, SINE: a carrier at full level that holds while the key is down,
// under a modulator turned all the way down.
inline std::string instrumentBank() {
  rol::Instrument sine;
  sine.name = "SINE";
  sine.modulator = {.multiple = 1,
                    .attack = 15,
                    .sustaining = 1,
                    .release = 4,
                    .outputLevel = 63,
                    .frequencyModulation = 1};
  sine.carrier = {.multiple = 1, .attack = 15, .sustaining = 1, .release = 6};
  return rol::encodeBank({sine});
}

// Not a song: bytes of no known layout, beginning with a version no song has.
inline std::string garbageSong() {
  std::string bytes;
  for (int i = 0; i < 512; ++i) bytes += static_cast<char>((i * 37 + 11) & 0xFF);
  return bytes;
}

// A song cut off inside its header: the version is right, the rest missing.
inline std::string truncatedSong() {
  return shortSong().substr(0, 60);
}

}  // namespace melvane::testing
