// SPDX-License-Identifier: MIT
// The bytes of an AdLib Visual Composer song (version 4.0) and of an AdLib instrument bank
// (version 1.0), from plain descriptions of them. The tests' fixtures and the generator of the
// example songs (examples/generator) both write through it. All numbers are little-endian.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace melvane::rol {

// A note of a voice: its number as stored, which is 12 above the note AdPlug plays (so 60 is
// middle C, as in MIDI), or 0 for a rest; and how many ticks it lasts.
struct Note {
  int number = 0;
  int ticks = 0;
};

// An event at a tick: an instrument from the bank, by name, or a volume or pitch factor.
struct InstrumentAt {
  int tick = 0;
  std::string name;
};
struct FactorAt {
  int tick = 0;
  float factor = 1.0F;
};

struct Voice {
  std::vector<Note> notes;
  std::vector<InstrumentAt> instruments;
  std::vector<FactorAt> volumes;
  std::vector<FactorAt> pitches;
};

struct Song {
  int ticksPerBeat = 4;
  int beatsPerMeasure = 4;
  float beatsPerMinute = 120.0F;
  // Percussive songs have 11 voices (the last five are drums), melodic ones 9.
  bool percussive = false;
  // Voices not given are silent.
  std::vector<Voice> voices;
};

// One operator of an instrument, field by field as a bank stores it.
struct Operator {
  int keyScaleLevel = 0;  // 0..3
  int multiple = 0;       // 0..15 (0 is half the note's frequency)
  int feedback = 0;       // 0..7, read from the modulator only
  int attack = 0;         // rates 0..15
  int sustainLevel = 0;   // 0 (loudest) .. 15
  int sustaining = 0;     // 1: holds the sustain level while the key is down
  int decay = 0;
  int release = 0;
  int outputLevel = 0;  // attenuation, 0..63
  int tremolo = 0;
  int vibrato = 0;
  int keyScaleRate = 0;
  int frequencyModulation = 0;  // on the modulator: 1 modulates the carrier, 0 adds to it
};

struct Instrument {
  std::string name;  // at most 8 characters
  Operator modulator;
  Operator carrier;
  int modulatorWave = 0;  // 0..3
  int carrierWave = 0;
};

namespace bytes {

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

inline void putOperator(std::string& out, const Operator& op) {
  for (const int field : {op.keyScaleLevel, op.multiple, op.feedback, op.attack, op.sustainLevel,
                          op.sustaining, op.decay, op.release, op.outputLevel, op.tremolo,
                          op.vibrato, op.keyScaleRate, op.frequencyModulation}) {
    out += static_cast<char>(field);
  }
}

}  // namespace bytes

inline int ticksOf(const Voice& voice) {
  int ticks = 0;
  for (const Note& note : voice.notes) ticks += note.ticks;
  return ticks;
}

inline std::string encodeSong(const Song& song) {
  using namespace bytes;
  std::string out;
  put16(out, 0);  // version 4.0, stored minor first
  put16(out, 4);
  putField(out, "\\roll\\default", 40);
  put16(out, song.ticksPerBeat);
  put16(out, song.beatsPerMeasure);
  put16(out, 48);  // the editor's scales
  put16(out, 56);
  out += '\0';
  out += song.percussive ? '\0' : '\1';
  putField(out, "", 90 + 38);
  putField(out, "Tempo", 15);
  putFloat(out, song.beatsPerMinute);
  put16(out, 1);  // one tempo event: the basic tempo from tick 0
  put16(out, 0);
  putFloat(out, 1.0F);

  const Voice silent;
  const std::size_t voices = song.percussive ? 11 : 9;
  for (std::size_t index = 0; index < voices; ++index) {
    const Voice& voice = index < song.voices.size() ? song.voices[index] : silent;
    const std::string number = std::to_string(index);
    putField(out, "Voix " + number, 15);
    put16(out, ticksOf(voice));
    for (const Note& note : voice.notes) {
      put16(out, note.number);
      put16(out, note.ticks);
    }
    putField(out, "Timbre " + number, 15);
    put16(out, static_cast<int>(voice.instruments.size()));
    for (const InstrumentAt& event : voice.instruments) {
      put16(out, event.tick);
      putField(out, event.name, 9);
      putField(out, "", 3);
    }
    putField(out, "Volume " + number, 15);
    put16(out, static_cast<int>(voice.volumes.size()));
    for (const FactorAt& event : voice.volumes) {
      put16(out, event.tick);
      putFloat(out, event.factor);
    }
    putField(out, "Pitch " + number, 15);
    put16(out, static_cast<int>(voice.pitches.size()));
    for (const FactorAt& event : voice.pitches) {
      put16(out, event.tick);
      putFloat(out, event.factor);
    }
  }
  return out;
}

// The bank's name list is sorted by name, ignoring case, as players look names up by halving
// it; the records follow in the order given, all melodic.
inline std::string encodeBank(const std::vector<Instrument>& instruments) {
  using namespace bytes;
  constexpr int NameList = 28;
  constexpr int NameEntry = 12;
  const int count = static_cast<int>(instruments.size());
  std::string out;
  out += '\1';  // version 1.0
  out += '\0';
  putField(out, "ADLIB-", 6);
  put16(out, count);  // entries used
  put16(out, count);  // entries in all
  put32(out, NameList);
  put32(out, static_cast<std::uint32_t>(NameList + NameEntry * count));
  putField(out, "", 8);

  const auto folded = [](std::string_view name) {
    std::string lower(name);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
  };
  std::vector<int> order(instruments.size());
  for (int i = 0; i < count; ++i) order[static_cast<std::size_t>(i)] = i;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return folded(instruments[static_cast<std::size_t>(a)].name) <
           folded(instruments[static_cast<std::size_t>(b)].name);
  });
  for (const int index : order) {
    put16(out, index);
    out += '\1';  // in use
    putField(out, instruments[static_cast<std::size_t>(index)].name, 9);
  }
  for (const Instrument& instrument : instruments) {
    out += '\0';  // melodic
    out += '\0';  // voice number (percussive only)
    putOperator(out, instrument.modulator);
    putOperator(out, instrument.carrier);
    out += static_cast<char>(instrument.modulatorWave);
    out += static_cast<char>(instrument.carrierWave);
  }
  return out;
}

}  // namespace melvane::rol
