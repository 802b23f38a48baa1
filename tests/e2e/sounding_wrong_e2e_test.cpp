// SPDX-License-Identifier: MIT
// What the program tells of the song playing, played by the built player at the pace of a sound
// card: row 25 names only the lacking instruments a note is played with, each byte as its
// glyph; row 24 gives a run's place only while the song playing is tagged; and a file of the
// bank's name that can be no bank is passed over on the way to one that is.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "harness/fault_run.h"
#include "harness/keys.h"
#include "harness/scratch_directory.h"
#include "sound/bank_lookup.h"
#include "support/song_fixtures.h"
#include "support/sound_capture.h"

namespace melvane::e2e {
namespace {

using namespace std::chrono_literals;

constexpr bool SoundBuiltIn = MELVANE_WITH_SOUND != 0;
constexpr int StatusRow = 24;
constexpr int LackingRow = 25;

class SoundingWrong : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!SoundBuiltIn) GTEST_SKIP() << "built without sound";
  }

  // The program among the songs, its sound drained at the real rate; the shared banks looked
  // for in this test's own data directory, never in the machine's.
  StartOptions pacedAtRealTime() {
    listener_.reset();
    const std::string fifo = "sound" + std::to_string(++runs_) + ".fifo";
    listener_.emplace((sound_.path() / fifo).string(), 1.0);
    StartOptions options = startIn(songs_.path());
    options.environment.emplace_back(
        "ALSA_CONFIG_PATH",
        sound_.write("asound.conf", testing::alsaConfig(testing::captureDevice(listener_->path())))
            .string());
    options.environment.emplace_back("XDG_DATA_HOME", (data_.path() / "user").string());
    options.environment.emplace_back("XDG_DATA_DIRS", (data_.path() / "none").string());
    return options;
  }

  ::testing::AssertionResult rowStarts(PtySession& session, int row, std::string_view start,
                                       std::string_view end = {}) {
    return session.waitFor(
        [&] {
          const std::string text = session.screen().rowText(row);
          return text.starts_with(start) && text.ends_with(end);
        },
        kDefaultTimeout,
        "row " + std::to_string(row) + ": " + std::string(start) + "..." + std::string(end));
  }

  ScratchDirectory songs_;
  ScratchDirectory sound_;
  ScratchDirectory data_;
  std::optional<testing::PacedListener> listener_;
  int runs_ = 0;
};

rol::Voice voiceOf(const std::string& instrument, int notes) {
  rol::Voice voice;
  for (int i = 0; i < notes; ++i) voice.notes.push_back({60 + i % 12, 3});
  voice.instruments.push_back({0, instrument});
  return voice;
}

// PIANO1 is named by a voice that plays no note, and sounds nowhere: it is left out. "P", byte 1
// and "N" is played and lacking: its control byte shows as the glyph code page 437 has for it.
TEST_F(SoundingWrong, RowTwentyFiveNamesOnlyWhatANoteIsPlayedWith) {
  rol::Song song;
  song.voices = {voiceOf("SINE", 8), voiceOf("PIANO1", 0), voiceOf("P\x01N", 8)};
  songs_.write("SONG0001.ROL", rol::encodeSong(song));
  songs_.write("STANDARD.BNK", testing::instrumentBank());
  PtySession session(pacedAtRealTime());
  ASSERT_TRUE(session.waitForRowText(1, "SONG0001"));
  session.send("p");
  ASSERT_TRUE(rowStarts(session, LackingRow, "Not in the bank: P"));
  EXPECT_EQ(session.screen().rowText(LackingRow), "Not in the bank: P\u263AN");
  EXPECT_EQ(session.screen().cell(LackingRow, 19).character, U'\u263A');
  EXPECT_EQ(session.screen().bells(), 0);
  session.send(keys::kEsc);
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
}

// The song an "a" run plays, untagged while it plays, reads as one played alone; the run goes
// on to the next tagged song, whose place is shown.
TEST_F(SoundingWrong, ASongUntaggedWhileTheRunPlaysItHasNoPlace) {
  songs_.write("SONG0001.ROL", testing::rolSong(8));  // 24 ticks, 3 seconds
  songs_.write("SONG0002.ROL", testing::rolSong(4));
  songs_.write("SONG0003.ROL", testing::rolSong(4));
  songs_.write("STANDARD.BNK", testing::instrumentBank());
  PtySession session(pacedAtRealTime());
  ASSERT_TRUE(session.waitForRowText(1, "SONG0001"));
  // SONG0001 and SONG0003 tagged, the run started on SONG0001.
  session.send(std::string(keys::kSpace) + std::string(keys::kRight) + std::string(keys::kSpace) +
               std::string(keys::kLeft) + std::string(keys::kLeft) + "a");
  ASSERT_TRUE(rowStarts(session, StatusRow, "Playing SONG0001  ", "  (1 of 2, p stops)"));
  session.send(keys::kSpace);  // untags SONG0001, the cursor goes on to SONG0002
  ASSERT_TRUE(rowStarts(session, StatusRow, "Playing SONG0001  ", "  (p stops)"));
  EXPECT_EQ(session.screen().rowText(StatusRow).find(" of "), std::string::npos);
  ASSERT_TRUE(rowStarts(session, StatusRow, "Playing SONG0003  ", "  (1 of 1, p stops)"))
      << "the run goes on to the next tagged song";
  ASSERT_TRUE(session.waitFor([&] { return session.screen().rowText(StatusRow).empty(); },
                              kDefaultTimeout, "the run's end"));
  EXPECT_EQ(session.screen().bells(), 0);
  session.send(keys::kEsc);
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
}

// An empty, an over-large and a cut-short STANDARD.BNK beside the songs are passed over for the
// good bank in the user's data directory; with none usable, the refusal is the one for no bank.
TEST_F(SoundingWrong, AFileThatIsNoBankIsPassedOverForOneThatIs) {
  std::string cutShort = testing::instrumentBank();
  cutShort[8] = 5;  // five names announced, one there
  const struct {
    const char* what;
    std::string bytes;
  } noBanks[] = {
      {"empty", ""},
      {"over-large", std::string(LargestBank + 1, '\0')},
      {"cut short", cutShort},
  };
  songs_.write("SONG0001.ROL", testing::shortSong());
  data_.write("user/melvane/STANDARD.BNK", testing::instrumentBank());
  for (const auto& noBank : noBanks) {
    SCOPED_TRACE(noBank.what);
    songs_.write("STANDARD.BNK", noBank.bytes);
    PtySession session(pacedAtRealTime());
    ASSERT_TRUE(session.waitForRowText(1, "SONG0001"));
    session.send("p");
    ASSERT_TRUE(rowStarts(session, StatusRow, "Playing SONG0001  "));
    ASSERT_TRUE(session.waitFor([&] { return listener_->bytes() > 0; }, kDefaultTimeout, "sound"));
    EXPECT_EQ(session.screen().rowText(LackingRow), "") << "the good bank lacks nothing";
    EXPECT_EQ(session.screen().bells(), 0);
    session.send(keys::kEsc);
    EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
  }

  std::filesystem::remove(data_.path() / "user/melvane/STANDARD.BNK");
  PtySession session(pacedAtRealTime());
  ASSERT_TRUE(session.waitForRowText(1, "SONG0001"));
  session.send("p");
  ASSERT_TRUE(
      session.waitForRowText(StatusRow, "Cannot play SONG0001: no instrument bank (STANDARD.BNK)"));
  session.send(keys::kEsc);
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
}

}  // namespace
}  // namespace melvane::e2e
