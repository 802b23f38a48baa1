// SPDX-License-Identifier: MIT
// Songs and an instrument bank made byte by byte, for the tests, the fuzz target and the
// benchmark: an AdLib Visual Composer song (version 4.0) whose voice 0
// plays a few notes in the instrument SINE, and an AdLib bank (version 1.0) holding SINE.
// All numbers are little-endian.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace melvane::testing {

// The songs' pace: 4 ticks a beat at 120 beats a minute.
inline constexpr int SongTicksPerSecond = 8;

namespace fixture_bytes {

inline void put16(std::string& out, int value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

inline void put32(std::string& out, std::uint32_t value) {
  put16(out, static_cast<int>(value & 0xFFFFU));
  put16(out, static_cast<int>(value >> 16));
}

inline void putFloat(std::string& out, float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  put32(out, bits);
}

// A text in a field of `size` bytes, padded with NULs.
inline void putField(std::string& out, std::string_view text, std::size_t size) {
  std::string field(text.substr(0, size));
  field.resize(size, '\0');
  out += field;
}

}  // namespace fixture_bytes

// A song of `notes` notes of `ticksPerNote` ticks each, C E G C' over and over, on voice 0;
// the other voices are silent. It lasts notes * ticksPerNote ticks. Percussive songs have 11
// voices (the last five are drums), melodic ones 9.
inline std::string rolSong(int notes, int ticksPerNote = 3, bool percussive = false) {
  using namespace fixture_bytes;
  std::string song;
  put16(song, 0);  // version 4.0, stored minor first
  put16(song, 4);
  putField(song, "\\roll\\default", 40);
  put16(song, 4);   // ticks a beat
  put16(song, 4);   // beats a measure
  put16(song, 48);  // the editor's scales
  put16(song, 56);
  song += '\0';
  song += percussive ? '\0' : '\1';
  putField(song, "", 90 + 38);
  putField(song, "Tempo", 15);
  putFloat(song, 120.0F);
  put16(song, 1);  // one tempo event: the basic tempo from tick 0
  put16(song, 0);
  putFloat(song, 1.0F);

  constexpr int Scale[] = {60, 64, 67, 72};  // stored 12 above the note played
  for (int voice = 0; voice < (percussive ? 11 : 9); ++voice) {
    const bool sounds = voice == 0 && notes > 0;
    const std::string number = std::to_string(voice);
    putField(song, "Voix " + number, 15);
    put16(song, sounds ? notes * ticksPerNote : 0);
    for (int i = 0; sounds && i < notes; ++i) {
      put16(song, Scale[i % 4]);
      put16(song, ticksPerNote);
    }
    putField(song, "Timbre " + number, 15);
    put16(song, sounds ? 1 : 0);
    if (sounds) {
      put16(song, 0);
      putField(song, "SINE", 9);
      putField(song, "", 3);
    }
    putField(song, "Volume " + number, 15);
    put16(song, sounds ? 1 : 0);
    if (sounds) {
      put16(song, 0);
      putFloat(song, 1.0F);
    }
    putField(song, "Pitch " + number, 15);
    put16(song, sounds ? 1 : 0);
    if (sounds) {
      put16(song, 0);
      putFloat(song, 1.0F);
    }
  }
  return song;
}

// About 1.5 seconds: 4 notes of 3 ticks.
inline std::string shortSong() {
  return rolSong(4);
}

// A bank of one instrument, SINE: a carrier at full level that holds while the key is down,
// under a modulator turned all the way down.
inline std::string instrumentBank() {
  using namespace fixture_bytes;
  constexpr int NameList = 28;
  constexpr int Data = NameList + 12;
  std::string bank;
  bank += '\1';  // version 1.0
  bank += '\0';
  putField(bank, "ADLIB-", 6);
  put16(bank, 1);  // entries used
  put16(bank, 1);  // entries in all
  put32(bank, NameList);
  put32(bank, Data);
  putField(bank, "", 8);
  put16(bank, 0);  // SINE is record 0, in use
  bank += '\1';
  putField(bank, "SINE", 9);
  bank += '\0';  // melodic
  bank += '\0';  // voice number (percussive only)
  // Each operator: key scaling level, multiple, feedback, attack, sustain level, sustaining,
  // decay, release, output level (attenuation), tremolo, vibrato, key scaling rate, FM.
  constexpr unsigned char Modulator[13] = {0, 1, 0, 15, 0, 1, 0, 4, 63, 0, 0, 0, 1};
  constexpr unsigned char Carrier[13] = {0, 1, 0, 15, 0, 1, 0, 6, 0, 0, 0, 0, 0};
  bank.append(reinterpret_cast<const char*>(Modulator), sizeof Modulator);
  bank.append(reinterpret_cast<const char*>(Carrier), sizeof Carrier);
  bank += '\0';  // sine waves
  bank += '\0';
  return bank;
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
