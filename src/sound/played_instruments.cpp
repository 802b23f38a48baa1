// SPDX-License-Identifier: MIT
#include "sound/played_instruments.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace melvane {

namespace {

// Where AdPlug reads a song (version 4.0), all numbers little-endian.
constexpr std::size_t ModeAt = 53;  // 0: percussive, 11 voices; else melodic, 9
constexpr std::size_t TempoEventsAt = 201;
constexpr std::size_t TempoEventSize = 6;
constexpr std::size_t SectionName = 15;  // before each part of a voice
constexpr std::size_t NameField = 9;
constexpr std::size_t LongestName = 8;  // the player ends a name at its ninth byte
constexpr std::size_t AfterName = 3;
constexpr std::size_t FactorEventSize = 6;  // a volume or pitch event
constexpr int MelodicVoices = 9;
constexpr int PercussiveVoices = 11;
// The player counts ticks in 16 bits: tick t is t modulo this, as a signed number.
constexpr std::int64_t TickCycle = 65536;
constexpr std::int16_t NeverEnds = 32767;  // a last note there: the count never passes it

// The song's bytes read in order; reading past the end makes it no song.
class Reader {
 public:
  explicit Reader(std::string_view bytes) noexcept : bytes_(bytes) {}

  bool whole() const noexcept { return whole_; }
  void skip(std::size_t count) noexcept {
    if (count > bytes_.size() - at_) {
      whole_ = false;
      at_ = bytes_.size();
      return;
    }
    at_ += count;
  }
  void seek(std::size_t at) noexcept {
    at_ = 0;
    skip(at);
  }
  std::uint8_t byte() noexcept {
    if (at_ >= bytes_.size()) {
      whole_ = false;
      return 0;
    }
    return static_cast<std::uint8_t>(bytes_[at_++]);
  }
  std::uint16_t word() noexcept {
    const std::uint8_t low = byte();
    return static_cast<std::uint16_t>(low | byte() << 8);
  }
  std::int16_t signedWord() noexcept { return static_cast<std::int16_t>(word()); }
  std::string name() noexcept {
    const std::size_t from = std::min(at_, bytes_.size());
    skip(NameField);
    const std::string_view field = bytes_.substr(from, LongestName);
    return std::string(field.substr(0, field.find('\0')));
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
  bool whole_ = true;
};

struct Note {
  std::int16_t number = 0;  // 0: a rest
  std::int16_t duration = 0;
};

struct Change {
  std::int16_t time = 0;
  std::string name;
};

struct Voice {
  std::vector<Note> notes;
  std::vector<Change> changes;
};

// As the player reads a voice: its notes until they reach the time its last note is said to
// end (an empty voice has none), then its instrument events; its volume and pitch events are
// passed over.
Voice readVoice(Reader& in, std::int16_t& lastNote) {
  Voice voice;
  in.skip(SectionName);
  const std::int16_t end = in.signedWord();
  if (end != 0) {
    std::int16_t total = 0;
    do {
      Note note;
      note.number = in.signedWord();
      note.duration = in.signedWord();
      voice.notes.push_back(note);
      total = static_cast<std::int16_t>(total + note.duration);
    } while (total < end && in.whole());
    lastNote = std::max(lastNote, end);
  }
  in.skip(SectionName);
  const std::uint16_t changes = in.word();
  for (std::uint16_t i = 0; i < changes && in.whole(); ++i) {
    Change change;
    change.time = in.signedWord();
    change.name = in.name();
    in.skip(AfterName);
    voice.changes.push_back(std::move(change));
  }
  for (int part = 0; part < 2; ++part) {
    in.skip(SectionName);
    const std::uint16_t events = in.word();
    in.skip(std::size_t{events} * FactorEventSize);
  }
  return voice;
}

bool sameLetters(std::string_view a, std::string_view b) noexcept {
  const auto lowered = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&](char x, char y) { return lowered(x) == lowered(y); });
}

// The first tick from `from` on whose 16-bit count is `time`.
std::int64_t firstTickOf(std::int16_t time, std::int64_t from) noexcept {
  return from + ((time - from) % TickCycle + TickCycle) % TickCycle;
}

// What one voice plays with, as the player walks it: on each tick the instrument event due, if
// any, then the note, which lasts its duration (at least a tick). Where the tick count comes
// round to 0 the player does not move on to the next note but begins the same one again.
class VoiceWalk {
 public:
  VoiceWalk(const Voice& voice, std::vector<std::string>& played) : voice_(voice), played_(played) {
    if (!voice.changes.empty()) due_ = firstTickOf(voice.changes.front().time, 0);
  }

  // songEnd: the first tick the song does not play; none when it never ends.
  void walk(std::optional<std::int64_t> songEnd) {
    std::int64_t start = 0;
    std::size_t note = 0;
    while (note < voice_.notes.size() && (!songEnd || start < *songEnd)) {
      const Note& playing = voice_.notes[note];
      const bool sounds = playing.number != 0;
      const std::int64_t next = start + std::max<std::int64_t>(playing.duration, 1);
      changeUpTo(start, sounds);
      if (sounds && current_ != nullptr) play(*current_);
      changeUpTo((songEnd ? std::min(next, *songEnd) : next) - 1, sounds);
      if (next % TickCycle != 0) ++note;
      start = next;
    }
  }

 private:
  // Every instrument event due up to the tick; with a note sounding, what it changes to plays.
  void changeUpTo(std::int64_t tick, bool sounding) {
    while (change_ < voice_.changes.size() && due_ <= tick) {
      current_ = &voice_.changes[change_].name;
      if (sounding) play(*current_);
      if (++change_ < voice_.changes.size()) {
        due_ = firstTickOf(voice_.changes[change_].time, due_ + 1);
      }
    }
  }

  void play(const std::string& name) {
    const bool told = std::any_of(played_.begin(), played_.end(), [&](const std::string& other) {
      return sameLetters(other, name);
    });
    if (!told) played_.push_back(name);
  }

  const Voice& voice_;
  std::vector<std::string>& played_;
  std::size_t change_ = 0;
  std::int64_t due_ = 0;  // the tick the next instrument event comes on
  const std::string* current_ = nullptr;
};

}  // namespace

std::vector<std::string> instrumentsPlayed(std::string_view song) {
  Reader in(song);
  in.seek(ModeAt);
  const int voiceCount = in.byte() == 0 ? PercussiveVoices : MelodicVoices;
  in.seek(TempoEventsAt);
  const std::uint16_t tempoEvents = in.word();
  in.skip(std::size_t{tempoEvents} * TempoEventSize);
  std::vector<Voice> voices;
  std::int16_t lastNote = 0;
  for (int i = 0; i < voiceCount && in.whole(); ++i) voices.push_back(readVoice(in, lastNote));
  if (!in.whole()) return {};
  // The player plays the tick of the last note's end, and stops once its count has passed it.
  std::optional<std::int64_t> songEnd;
  if (lastNote != NeverEnds) songEnd = std::int64_t{lastNote} + 1;
  std::vector<std::string> played;
  for (const Voice& voice : voices) VoiceWalk(voice, played).walk(songEnd);
  return played;
}

}  // namespace melvane
