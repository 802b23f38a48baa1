// SPDX-License-Identifier: MIT
// make_songs NOTES DIR: writes the example songs (NAME.ROL) and their instrument bank
// (STANDARD.BNK) described in the note list NOTES (songs.txt beside this file says how it is
// written) into the directory DIR. The same list always gives the same bytes.
#include <charconv>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/rol_encoding.h"

namespace {

namespace rol = melvane::rol;

// A quarter note is a beat of 24 ticks: sixteenths, eighths and triplets all come out whole.
constexpr int TicksPerBeat = 24;
// A note is let go this many ticks before the next begins, unless its voice says otherwise,
// so that the next one strikes anew.
constexpr int DefaultGap = 2;

// What went wrong, and on which line of the list.
class ListError : public std::runtime_error {
 public:
  ListError(int line, const std::string& what)
      : std::runtime_error("line " + std::to_string(line) + ": " + what) {}
};

// A stretch of music as read: notes (number 0 is a rest) and changes of instrument or volume,
// at ticks counted from its start.
struct Passage {
  struct Sound {
    int start = 0;
    int number = 0;
    int ticks = 0;
  };
  std::vector<Sound> sounds;
  std::vector<rol::InstrumentAt> instruments;
  std::vector<rol::FactorAt> volumes;
  int ticks = 0;

  void append(const Passage& other) {
    for (Sound sound : other.sounds) {
      sound.start += ticks;
      sounds.push_back(sound);
    }
    for (rol::InstrumentAt event : other.instruments) {
      event.tick += ticks;
      instruments.push_back(event);
    }
    for (rol::FactorAt event : other.volumes) {
      event.tick += ticks;
      volumes.push_back(event);
    }
    ticks += other.ticks;
  }
};

struct VoiceText {
  int line = 0;
  std::string instrument;
  float volume = 1.0F;
  int transpose = 0;
  int gap = DefaultGap;
  Passage music;
};

struct SongText {
  int line = 0;
  std::string file;
  float tempo = 120.0F;
  int beatsPerMeasure = 4;
  std::vector<VoiceText> voices;
};

int number(std::string_view text, int line, int low, int high) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    throw ListError(line, "'" + std::string(text) + "' is not a number from " +
                              std::to_string(low) + " to " + std::to_string(high));
  }
  return value;
}

float factor(std::string_view text, int line, float low, float high) {
  float value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    throw ListError(line, "'" + std::string(text) + "' is not a number from " +
                              std::to_string(low) + " to " + std::to_string(high));
  }
  return value;
}

// w h q e s t (whole, half, quarter, eighth, sixteenth, eighth of a triplet), each dotted with
// '.' if need be, joined by '+': "q+e" lasts three eighths.
int duration(std::string_view text, int line) {
  int ticks = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    int length = 0;
    switch (text[at]) {
      case 'w':
        length = 4 * TicksPerBeat;
        break;
      case 'h':
        length = 2 * TicksPerBeat;
        break;
      case 'q':
        length = TicksPerBeat;
        break;
      case 'e':
        length = TicksPerBeat / 2;
        break;
      case 's':
        length = TicksPerBeat / 4;
        break;
      case 't':
        length = TicksPerBeat / 3;
        break;
      default:
        throw ListError(line, "'" + std::string(text) + "' is not a length");
    }
    ++at;
    if (at < text.size() && text[at] == '.') {
      length += length / 2;
      ++at;
    }
    ticks += length;
    if (at < text.size()) {
      if (text[at] != '+' || at + 1 == text.size()) {
        throw ListError(line, "'" + std::string(text) + "' is not a length");
      }
      ++at;
    }
  }
  if (ticks == 0) throw ListError(line, "a length is missing");
  return ticks;
}

// C4 is middle C (stored as 60); '#' raises, 'b' lowers a semitone.
int pitch(std::string_view text, int line) {
  constexpr std::string_view Letters = "CDEFGAB";
  constexpr int Semitones[] = {0, 2, 4, 5, 7, 9, 11};
  const std::size_t letter = text.empty() ? std::string_view::npos : Letters.find(text[0]);
  if (letter == std::string_view::npos) {
    throw ListError(line, "'" + std::string(text) + "' is not a note");
  }
  int semitone = Semitones[letter];
  std::size_t at = 1;
  if (at < text.size() && (text[at] == '#' || text[at] == 'b')) {
    semitone += text[at] == '#' ? 1 : -1;
    ++at;
  }
  // AdPlug plays stored numbers 12 to 107.
  const int octave = number(text.substr(at), line, 0, 7);
  const int stored = 12 * (octave + 1) + semitone;
  if (stored < 12 || stored > 107) throw ListError(line, "'" + std::string(text) + "' is too low");
  return stored;
}

// The note list's music: notes ("F#4:e", the length kept for the notes that follow until
// another is given), rests ("r:h"), bar lines ("|"), phrases defined before ("$name"), each
// of these repeated with "*N"; groups in brackets, "( ... )*N"; and changes of instrument
// ("ins=NAME") and volume ("vol=0.5").
class MusicReader {
 public:
  MusicReader(const std::map<std::string, Passage>& phrases, int beatsPerMeasure)
      : phrases_(phrases), measure_(beatsPerMeasure * TicksPerBeat) {}

  void read(std::string_view token, int line, Passage& whole) {
    Passage& music = groups_.empty() ? whole : groups_.back();
    if (token == "|") {
      // Bar lines stand a whole number of measures apart; what comes before the first may be
      // a pickup.
      if (!groups_.empty()) throw ListError(line, "a bar line inside brackets");
      if (lastBar_ && (music.ticks - *lastBar_) % measure_ != 0) {
        throw ListError(line, "this bar does not fill its measure");
      }
      lastBar_ = music.ticks;
      return;
    }
    if (token == "(") {
      groups_.emplace_back();
      return;
    }
    if (token.starts_with("ins=")) {
      music.instruments.push_back({music.ticks, std::string(token.substr(4))});
      return;
    }
    if (token.starts_with("vol=")) {
      music.volumes.push_back({music.ticks, factor(token.substr(4), line, 0.0F, 1.0F)});
      return;
    }
    int times = 1;
    if (const std::size_t star = token.find('*'); star != std::string_view::npos) {
      times = number(token.substr(star + 1), line, 1, 64);
      token = token.substr(0, star);
    }
    Passage once;
    if (token == ")") {
      if (groups_.empty()) throw ListError(line, "a ')' without its '('");
      once = std::move(groups_.back());
      groups_.pop_back();
    } else if (token.starts_with('$')) {
      const auto phrase = phrases_.find(std::string(token.substr(1)));
      if (phrase == phrases_.end()) {
        throw ListError(line, "no phrase '" + std::string(token.substr(1)) + "' before this");
      }
      once = phrase->second;
    } else {
      std::string_view name = token;
      if (const std::size_t colon = token.find(':'); colon != std::string_view::npos) {
        length_ = duration(token.substr(colon + 1), line);
        name = token.substr(0, colon);
      }
      once.sounds.push_back({0, name == "r" ? 0 : pitch(name, line), length_});
      once.ticks = length_;
    }
    Passage& target = groups_.empty() ? whole : groups_.back();
    for (int i = 0; i < times; ++i) target.append(once);
  }

  // At the end of a voice or phrase.
  void finish(int line) const {
    if (!groups_.empty()) throw ListError(line, "a '(' never closed");
  }

 private:
  const std::map<std::string, Passage>& phrases_;
  int measure_;
  int length_ = TicksPerBeat;
  std::optional<int> lastBar_;
  std::vector<Passage> groups_;
};

struct NoteList {
  std::vector<rol::Instrument> instruments;
  std::vector<SongText> songs;
};

std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (true) {
    at = line.find_first_not_of(" \t", at);
    if (at == std::string_view::npos) break;
    const std::size_t end = line.find_first_of(" \t", at);
    out.push_back(line.substr(at, end - at));
    at = end;
  }
  return out;
}

// "modulator" or "carrier" followed by name-value pairs; the fields not given are 0.
rol::Operator readOperator(const std::vector<std::string_view>& word, int line, int& wave) {
  rol::Operator op;
  struct Field {
    std::string_view name;
    int rol::Operator::*member;
    int high;
  };
  constexpr Field Fields[] = {
      {"ksl", &rol::Operator::keyScaleLevel, 3},     {"multiple", &rol::Operator::multiple, 15},
      {"feedback", &rol::Operator::feedback, 7},     {"attack", &rol::Operator::attack, 15},
      {"sustain", &rol::Operator::sustainLevel, 15}, {"hold", &rol::Operator::sustaining, 1},
      {"decay", &rol::Operator::decay, 15},          {"release", &rol::Operator::release, 15},
      {"level", &rol::Operator::outputLevel, 63},    {"tremolo", &rol::Operator::tremolo, 1},
      {"vibrato", &rol::Operator::vibrato, 1},       {"ksr", &rol::Operator::keyScaleRate, 1},
      {"fm", &rol::Operator::frequencyModulation, 1}};
  if (word.size() % 2 != 1) throw ListError(line, "a name without a value");
  for (std::size_t i = 1; i < word.size(); i += 2) {
    if (word[i] == "wave") {
      wave = number(word[i + 1], line, 0, 3);
      continue;
    }
    bool known = false;
    for (const Field& field : Fields) {
      if (word[i] == field.name) {
        op.*field.member = number(word[i + 1], line, 0, field.high);
        known = true;
      }
    }
    if (!known) throw ListError(line, "no operator field '" + std::string(word[i]) + "'");
  }
  return op;
}

bool isDosSongName(std::string_view name) {
  const std::size_t dot = name.find('.');
  if (dot == 0 || dot > 8 || name.substr(dot) != ".ROL") return false;
  for (const char c : name.substr(0, dot)) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

NoteList readNoteList(std::istream& in) {
  NoteList list;
  std::map<std::string, Passage> phrases;
  std::optional<MusicReader> reader;
  Passage* music = nullptr;  // where the lines of notes go: the phrase or voice being read
  std::string text;
  int lastLine = 0;
  for (int line = 1; std::getline(in, text); ++line) {
    lastLine = line;
    // A comment begins with a word that begins with '#' (in a note, '#' is a sharp).
    for (std::size_t at = text.find('#'); at != std::string::npos; at = text.find('#', at + 1)) {
      if (at == 0 || text[at - 1] == ' ' || text[at - 1] == '\t') {
        text.resize(at);
        break;
      }
    }
    const std::vector<std::string_view> word = words(text);
    if (word.empty()) continue;
    const std::string_view key = word[0];
    const auto argument = [&](std::size_t i) {
      if (i >= word.size()) throw ListError(line, "'" + std::string(key) + "' needs more");
      return word[i];
    };
    SongText* song = list.songs.empty() ? nullptr : &list.songs.back();
    const bool musicLine = key != "instrument" && key != "modulator" && key != "carrier" &&
                           key != "song" && key != "tempo" && key != "meter" && key != "phrase" &&
                           key != "voice";
    if (!musicLine && reader) {
      reader->finish(line);
      reader.reset();
      music = nullptr;
    }
    if (key == "instrument") {
      const std::string name(argument(1));
      if (name.empty() || name.size() > 8) throw ListError(line, "names have 1 to 8 letters");
      for (const rol::Instrument& other : list.instruments) {
        if (other.name == name) throw ListError(line, "a second instrument " + name);
      }
      list.instruments.push_back({});
      list.instruments.back().name = name;
    } else if (key == "modulator" || key == "carrier") {
      if (list.instruments.empty()) throw ListError(line, "no instrument before this");
      rol::Instrument& instrument = list.instruments.back();
      if (key == "modulator") {
        instrument.modulator = readOperator(word, line, instrument.modulatorWave);
      } else {
        instrument.carrier = readOperator(word, line, instrument.carrierWave);
      }
    } else if (key == "song") {
      const std::string file(argument(1));
      if (!isDosSongName(file)) throw ListError(line, "'" + file + "' is not a DOS song name");
      list.songs.push_back({});
      list.songs.back().line = line;
      list.songs.back().file = file;
      phrases.clear();
    } else if (key == "tempo" || key == "meter") {
      if (song == nullptr || !song->voices.empty() || !phrases.empty()) {
        throw ListError(line, "'" + std::string(key) + "' belongs before a song's music");
      }
      if (key == "tempo") song->tempo = static_cast<float>(number(argument(1), line, 20, 300));
      if (key == "meter") song->beatsPerMeasure = number(argument(1), line, 1, 12);
    } else if (key == "phrase" || key == "voice") {
      if (song == nullptr) throw ListError(line, "no song before this");
      reader.emplace(phrases, song->beatsPerMeasure);
      if (key == "phrase") {
        Passage& phrase = phrases[std::string(argument(1))];
        if (!phrase.sounds.empty()) throw ListError(line, "a second phrase of that name");
        music = &phrase;
        continue;
      }
      VoiceText voice;
      voice.line = line;
      voice.instrument = argument(1);
      for (std::size_t i = 2; i < word.size(); i += 2) {
        const std::string_view value = argument(i + 1);
        if (word[i] == "volume") {
          voice.volume = factor(value, line, 0.0F, 1.0F);
        } else if (word[i] == "transpose") {
          voice.transpose = number(value, line, -48, 48);
        } else if (word[i] == "gap") {
          voice.gap = number(value, line, 0, TicksPerBeat);
        } else {
          throw ListError(line, "no voice setting '" + std::string(word[i]) + "'");
        }
      }
      song->voices.push_back(voice);
      music = &song->voices.back().music;
    } else {
      if (music == nullptr) throw ListError(line, "'" + std::string(key) + "' is not known here");
      for (const std::string_view token : word) reader->read(token, line, *music);
    }
  }
  if (reader) reader->finish(lastLine);
  return list;
}

// An event of a voice; a second of the same kind at the same tick takes the first one's place,
// as players act on one a tick.
template <typename Event>
void putEvent(std::vector<Event>& events, const Event& event) {
  if (!events.empty() && events.back().tick == event.tick) {
    events.back() = event;
  } else {
    events.push_back(event);
  }
}

// A voice as stored: each note let go `gap` ticks early (a rest in its place), the first
// instrument and volume at tick 0.
rol::Voice storedVoice(const VoiceText& text, const std::vector<rol::Instrument>& bank) {
  rol::Voice voice;
  voice.instruments.push_back({0, text.instrument});
  for (const rol::InstrumentAt& change : text.music.instruments) {
    putEvent(voice.instruments, change);
  }
  for (const rol::InstrumentAt& event : voice.instruments) {
    bool known = false;
    for (const rol::Instrument& instrument : bank) known = known || instrument.name == event.name;
    if (!known) throw ListError(text.line, "no instrument " + event.name + " in the bank");
  }
  voice.volumes.push_back({0, text.volume});
  for (rol::FactorAt change : text.music.volumes) {
    change.factor *= text.volume;
    putEvent(voice.volumes, change);
  }
  voice.pitches.push_back({0, 1.0F});
  for (const Passage::Sound& sound : text.music.sounds) {
    const bool rest = sound.number == 0;
    const int number = rest ? 0 : sound.number + text.transpose;
    if (!rest && (number < 12 || number > 107)) {
      throw ListError(text.line, "a note transposed out of reach");
    }
    const int gap = rest || sound.ticks <= text.gap ? 0 : text.gap;
    voice.notes.push_back({number, sound.ticks - gap});
    if (gap > 0) voice.notes.push_back({0, gap});
  }
  return voice;
}

rol::Song storedSong(const SongText& text, const std::vector<rol::Instrument>& bank) {
  if (text.voices.empty() || text.voices.size() > 9) {
    throw ListError(text.line, "a song has 1 to 9 voices");
  }
  rol::Song song;
  song.ticksPerBeat = TicksPerBeat;
  song.beatsPerMeasure = text.beatsPerMeasure;
  song.beatsPerMinute = text.tempo;
  for (const VoiceText& voice : text.voices) {
    if (voice.music.ticks > 32767) throw ListError(voice.line, "a voice too long to store");
    song.voices.push_back(storedVoice(voice, bank));
  }
  return song;
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: make_songs NOTES DIR\n", stderr);
    return 2;
  }
  const std::string notes = argv[1];
  try {
    std::ifstream in(notes);
    if (!in) throw std::runtime_error("cannot read the note list");
    const NoteList list = readNoteList(in);
    // Everything made before anything is written: a faulty list leaves the directory as it was.
    std::vector<std::pair<std::string, std::string>> files;
    for (const SongText& song : list.songs) {
      files.emplace_back(song.file, rol::encodeSong(storedSong(song, list.instruments)));
    }
    files.emplace_back("STANDARD.BNK", rol::encodeBank(list.instruments));
    const std::filesystem::path directory = argv[2];
    std::filesystem::create_directories(directory);
    for (const auto& [name, bytes] : files) writeFile(directory / name, bytes);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "make_songs: %s: %s\n", notes.c_str(), failure.what());
    return 1;
  }
  return 0;
}
