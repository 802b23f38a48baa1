// SPDX-License-Identifier: MIT
// The example songs in examples/songs: exactly what the generator makes from the note list, and
// each of them music that plays for 10 to 60 seconds. The generator refuses a list it cannot
// make sense of, naming the line.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/rol_encoding.h"
#include "support/temp_dir.h"

#if MELVANE_WITH_SOUND
#include "sound/song_render.h"
#endif

extern char** environ;

namespace melvane {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

const fs::path Examples = MELVANE_EXAMPLES;
const fs::path NoteList = Examples / "generator" / "songs.txt";
const fs::path Songs = Examples / "songs";

struct Generated {
  int status = -1;
  std::string errors;
};

// Runs the generator on a note list into a directory, with what it writes on standard error.
Generated makeSongs(const fs::path& notes, const fs::path& directory, const TempDir& scratch) {
  const std::string errors = (scratch.path() / "errors").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::string program = MELVANE_MAKE_SONGS;
  std::string list = notes.string();
  std::string out = directory.string();
  char* argv[] = {program.data(), list.data(), out.data(), nullptr};
  pid_t pid = 0;
  Generated run;
  if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  run.errors = scratch.read("errors");
  return run;
}

std::string bytesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ExampleSongs, AreExactlyWhatTheGeneratorMakesOfTheNoteList) {
  TempDir scratch;
  const fs::path made = scratch.path() / "songs";
  const Generated run = makeSongs(NoteList, made, scratch);
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");

  const std::vector<std::string> names = testing::entriesOf(made);
  EXPECT_EQ(testing::entriesOf(Songs), names)
      << "examples/songs should hold the generator's files and nothing else";
  ASSERT_GE(names.size(), 6U);  // five songs at least, and the bank
  EXPECT_TRUE(fs::exists(made / "STANDARD.BNK"));
  for (const std::string& name : names) {
    EXPECT_TRUE(bytesOf(made / name) == bytesOf(Songs / name))
        << name << " differs from what the generator makes: regenerate it (CONTRIBUTING.md)";
  }
}

// What the generator says of a list it cannot make: one line, on standard error, naming the
// line of the list at fault; and it writes no song.
TEST(ExampleSongs, TheGeneratorRefusesAFaultyListNamingItsLine) {
  const std::string Instrument =
      "instrument TONE\nmodulator multiple 1 level 40 fm 1\n"
      "carrier multiple 1 attack 15 hold 1 release 5\n";
  const std::string Song = "song TUNE.ROL\nmeter 4\n";
  struct Case {
    const char* what;
    std::string list;
    const char* error;
  };
  const Case cases[] = {
      {"a bar too short", Instrument + Song + "voice TONE\n  C4:q D4 E4 | F4:q |\n  G4:w |\n",
       "line 7: this bar does not fill its measure"},
      {"an instrument not in the bank", Instrument + Song + "voice HORN\n  C4:w |\n",
       "line 6: no instrument HORN in the bank"},
      {"a note that is not one", Instrument + Song + "voice TONE\n  C4:q J4 |\n",
       "line 7: 'J4' is not a note"},
      {"a length that is not one", Instrument + Song + "voice TONE\n  C4:x |\n",
       "line 7: 'x' is not a length"},
      {"a phrase used before it is made", Instrument + Song + "voice TONE\n  $theme |\n",
       "line 7: no phrase 'theme' before this"},
      {"a bracket left open", Instrument + Song + "voice TONE\n  ( C4:q D4\n",
       "line 7: a '(' never closed"},
      {"a song name DOS would not know", Instrument + "song Tune.rol\n",
       "line 4: 'Tune.rol' is not a DOS song name"},
      {"an operator field out of range", "instrument TONE\nmodulator level 64\n",
       "line 2: '64' is not a number from 0 to 63"},
      {"a name given twice", Instrument + Instrument, "line 4: a second instrument TONE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir scratch;
    const fs::path list = scratch.write("songs.txt", c.list);
    const Generated run = makeSongs(list, scratch.path() / "out", scratch);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "make_songs: " + list.string() + ": " + c.error + "\n");
    EXPECT_FALSE(fs::exists(scratch.path() / "out" / "TUNE.ROL"));
  }
}

// Players find an instrument by halving the bank's name list, which must therefore be sorted
// (case aside) whatever the order the instruments were given in.
TEST(ExampleSongs, TheBanksNameListIsSortedAndEachNamePointsAtItsRecord) {
  std::vector<rol::Instrument> instruments;
  for (const char* name : {"reed", "BASS", "Pipe", "harp", "BELL"}) {
    rol::Instrument instrument;
    instrument.name = name;
    instrument.carrier.multiple = static_cast<int>(instruments.size());  // tells records apart
    instruments.push_back(instrument);
  }
  const std::string bank = rol::encodeBank(instruments);
  constexpr std::size_t NameList = 28;
  constexpr std::size_t Data = NameList + 12 * 5;
  constexpr std::size_t Record = 30;
  ASSERT_EQ(bank.size(), Data + Record * 5);
  std::vector<std::string> listed;
  for (std::size_t i = 0; i < 5; ++i) {
    const std::size_t entry = NameList + 12 * i;
    const int index = static_cast<unsigned char>(bank[entry]) | bank[entry + 1] << 8;
    const std::string name = bank.substr(entry + 3, 9).c_str();
    listed.push_back(name);
    ASSERT_LT(index, 5);
    EXPECT_EQ(instruments[static_cast<std::size_t>(index)].name, name);
    // The carrier's multiple: the second byte of its 13, after the 2 of the record's head and
    // the modulator's 13.
    EXPECT_EQ(bank[Data + Record * static_cast<std::size_t>(index) + 2 + 13 + 1], index);
  }
  EXPECT_EQ(listed, (std::vector<std::string>{"BASS", "BELL", "harp", "Pipe", "reed"}));
}

#if MELVANE_WITH_SOUND
// Each song, rendered as the player renders it: it loads with the bank, lasts 10 to 60
// seconds, and sounds all through, no second of it silent until its last notes die away.
TEST(ExampleSongs, EachPlaysForTenToSixtySecondsAndSoundsAllThrough) {
  const std::string bank = bytesOf(Songs / "STANDARD.BNK");
  for (const std::string& name : testing::entriesOf(Songs)) {
    if (fs::path(name).extension() != ".ROL") continue;
    SCOPED_TRACE(name);
    SongRender render;
    ASSERT_EQ(render.load(bytesOf(Songs / name), bank), SongLoad::Ready);
    std::vector<std::int16_t> samples;
    while (render.renderTick(samples)) {
    }
    const double seconds = static_cast<double>(samples.size()) / (SampleRate * Channels);
    EXPECT_GE(seconds, 10.0);
    EXPECT_LE(seconds, 60.0);

    constexpr std::size_t Second = SampleRate * Channels;
    double loudest = 0;
    double quietest = 1e9;
    for (std::size_t start = 0; start + 2 * Second <= samples.size(); start += Second / 2) {
      double sum = 0;
      for (std::size_t i = start; i < start + Second; ++i) {
        const auto sample = static_cast<double>(samples[i]);
        sum += sample * sample;
      }
      const double rms = std::sqrt(sum / Second);
      loudest = std::max(loudest, rms);
      quietest = std::min(quietest, rms);
    }
    EXPECT_GT(loudest, 1000.0) << "never louder than -30 dB";
    EXPECT_GT(quietest, 100.0) << "a second of silence before the end";
  }
}
#else
TEST(ExampleSongs, EachPlaysForTenToSixtySecondsAndSoundsAllThrough) {
  GTEST_SKIP() << "built without sound: AdPlug is not there to render the songs";
}
#endif

}  // namespace
}  // namespace melvane
