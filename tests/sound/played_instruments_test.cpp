// SPDX-License-Identifier: MIT
// Which instruments a song plays a note with, and so which of those its bank lacks make it
// sound wrong: an instrument a voice only names, before its notes are over or after, is never
// heard, whatever the bank holds.
#include "sound/played_instruments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sound/bank_lookup.h"
#include "support/rol_encoding.h"

namespace melvane {
namespace {

using Names = std::vector<std::string>;

rol::Voice voice(std::vector<rol::Note> notes, std::vector<rol::InstrumentAt> instruments) {
  return {.notes = std::move(notes),
          .instruments = std::move(instruments),
          .volumes = {},
          .pitches = {}};
}

std::string songOf(std::vector<rol::Voice> voices, bool percussive = false) {
  rol::Song song;
  song.percussive = percussive;
  song.voices = std::move(voices);
  return rol::encodeSong(song);
}

TEST(PlayedInstruments, OnlyWhatANoteIsPlayedWith) {
  const struct {
    const char* what;
    std::string song;
    Names played;
  } cases[] = {
      {"a voice with notes", songOf({voice({{60, 4}}, {{0, "PIANO1"}})}), {"PIANO1"}},
      {"a voice without notes names it", songOf({voice({}, {{0, "PIANO1"}})}), {}},
      {"a voice of rests alone", songOf({voice({{0, 4}, {0, 2}}, {{0, "PIANO1"}})}), {}},
      {"changed to during a rest, played with after it",
       songOf({voice({{0, 4}, {60, 2}}, {{2, "PIANO1"}})}),
       {"PIANO1"}},
      {"changed to on the tick a note begins",
       songOf({voice({{60, 4}, {62, 2}}, {{0, "BASS"}, {4, "PIANO1"}})}),
       {"BASS", "PIANO1"}},
      {"changed to while a note sounds",
       songOf({voice({{60, 4}}, {{0, "BASS"}, {2, "PIANO1"}})}),
       {"BASS", "PIANO1"}},
      {"changed away from before any note",
       songOf({voice({{0, 4}, {60, 2}}, {{0, "PIANO1"}, {1, "BASS"}})}),
       {"BASS"}},
      {"named after the voice's last note",
       songOf({voice({{60, 4}}, {{0, "BASS"}, {6, "SNARE"}})}),
       {"BASS"}},
      {"on the tick the last note has ended",
       songOf({voice({{60, 4}}, {{0, "BASS"}, {4, "SNARE"}})}),
       {"BASS"}},
      {"a second event on the same tick never comes",
       songOf({voice({{60, 8}}, {{0, "BASS"}, {0, "SNARE"}})}),
       {"BASS"}},
      {"an event before the one before holds up those after it",
       songOf({voice({{60, 8}}, {{4, "BASS"}, {2, "SNARE"}, {6, "PIANO1"}})}),
       {"BASS"}},
      {"a note with no instrument yet plays with none", songOf({voice({{60, 4}}, {})}), {}},
      {"each once, letters in either case one name",
       songOf({voice({{60, 4}}, {{0, "Piano1"}}), voice({{60, 4}}, {{0, "PIANO1"}})}),
       {"Piano1"}},
      {"a drum of a percussive song",
       songOf({{}, {}, {}, {}, {}, {}, {}, {}, {}, {}, voice({{60, 2}}, {{0, "HIHAT"}})}, true),
       {"HIHAT"}},
      {"cut short: no song", songOf({voice({{60, 4}}, {{0, "PIANO1"}})}).substr(0, 300), {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(instrumentsPlayed(c.song), c.played) << c.what;
  }
}

// What row 25 names: only the lacking instruments a note is played with, in the song's order.
TEST(PlayedInstruments, OnlyTheLackingOnesPlayedSoundWrong) {
  const std::string bank = rol::encodeBank({{.name = "SINE", .modulator = {}, .carrier = {}}});
  const struct {
    const char* what;
    std::string song;
    Names used;  // as the player lists them
    Names wrong;
  } cases[] = {
      {"named by a voice without notes",
       songOf({voice({}, {{0, "PIANO1"}}), voice({{60, 4}}, {{0, "SINE"}})}),
       {"PIANO1", "SINE"},
       {}},
      {"named by a voice without notes, played by another in other letters",
       songOf({voice({}, {{0, "PIANO1"}}), voice({{60, 4}}, {{0, "piano1"}})}),
       {"PIANO1", "piano1"},
       {"PIANO1"}},
      {"lacking and played, in the song's order",
       songOf({voice({{60, 4}}, {{0, "SNARE"}}), voice({{0, 4}}, {{0, "TOM"}}),
               voice({{60, 4}}, {{0, "SINE"}, {2, "PIANO1"}})}),
       {"SNARE", "TOM", "SINE", "PIANO1"},
       {"SNARE", "PIANO1"}},
      {"a control byte in a played name",
       songOf({voice({{60, 4}}, {{0, "P\x01N\x1B"}})}),
       {"P\x01N\x1B"},
       {"P\x01N\x1B"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(instrumentsSoundingWrong(c.used, c.song, bank), c.wrong) << c.what;
  }
}

}  // namespace
}  // namespace melvane
