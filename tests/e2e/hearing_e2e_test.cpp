// SPDX-License-Identifier: MIT
// Hearing the playlist at the pace of a sound card: the program's ALSA "default" device writes
// into a FIFO that the test drains at the real rate of the sound, so that each song takes its
// real time. "a" plays the tagged songs in turn and row 24 counts the run through; row 25 names
// the instruments a song's bank lacks while it plays.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "harness/fault_run.h"
#include "harness/keys.h"
#include "harness/scratch_directory.h"
#include "support/song_fixtures.h"
#include "support/sound_capture.h"

namespace melvane::e2e {
namespace {

using namespace std::chrono_literals;

constexpr bool SoundBuiltIn = MELVANE_WITH_SOUND != 0;
constexpr int StatusRow = 24;
constexpr int LackingRow = 25;

// Whether row 24 reads that the song plays as the K-th of N songs of the run.
bool showsRunPlaying(std::string_view row, std::string_view name, std::string_view place) {
  return row.starts_with("Playing " + std::string(name) + "  ") &&
         row.ends_with("  (" + std::string(place) + ", p stops)");
}

class Hearing : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!SoundBuiltIn) GTEST_SKIP() << "built without sound";
  }

  // The program among the songs, its sound drained at the real rate.
  StartOptions pacedAtRealTime() {
    listener_.emplace((sound_.path() / "sound.fifo").string(), 1.0);
    StartOptions options = startIn(songs_.path());
    options.environment.emplace_back(
        "ALSA_CONFIG_PATH",
        sound_.write("asound.conf", testing::alsaConfig(testing::captureDevice(listener_->path())))
            .string());
    options.environment.emplace_back("XDG_DATA_HOME", (sound_.path() / "none").string());
    options.environment.emplace_back("XDG_DATA_DIRS", (sound_.path() / "none").string());
    return options;
  }

  ::testing::AssertionResult runShows(PtySession& session, std::string_view name,
                                      std::string_view place) {
    return session.waitFor(
        [&] { return showsRunPlaying(session.screen().rowText(StatusRow), name, place); },
        kDefaultTimeout, "row 24: " + std::string(name) + " as " + std::string(place));
  }

  ScratchDirectory songs_;
  ScratchDirectory sound_;
  std::optional<testing::PacedListener> listener_;
};

TEST_F(Hearing, ThreeTaggedSongsPlayInTurnAndTheRowCountsThem) {
  for (const char* name : {"SONG0001.ROL", "SONG0002.ROL", "SONG0003.ROL"}) {
    songs_.write(name, testing::rolSong(4));  // 12 ticks, about 1.6 seconds
  }
  songs_.write("SONG0004.ROL", testing::rolSong(4));
  songs_.write("STANDARD.BNK", testing::instrumentBank());
  PtySession session(pacedAtRealTime());
  ASSERT_TRUE(session.waitForRowText(1, "SONG0001"));
  // SONG0001, SONG0002 and SONG0004 tagged; the run starts from the cursor on SONG0001.
  session.send(std::string(keys::kSpace) + std::string(keys::kSpace) + std::string(keys::kRight) +
               std::string(keys::kSpace));
  session.send(std::string(keys::kLeft) + std::string(keys::kLeft) + std::string(keys::kLeft) +
               "a");
  ASSERT_TRUE(runShows(session, "SONG0001", "1 of 3"));
  ASSERT_TRUE(runShows(session, "SONG0002", "2 of 3"));
  ASSERT_TRUE(runShows(session, "SONG0004", "3 of 3")) << "the untagged SONG0003 passed over";
  ASSERT_TRUE(session.waitFor([&] { return session.screen().rowText(StatusRow).empty(); },
                              kDefaultTimeout, "row 24 blank after the run"));
  EXPECT_EQ(session.screen().bells(), 0);
  // One song follows the other too closely for the FIFO to be seen without a writer between.
  ASSERT_TRUE(
      session.waitFor([&] { return listener_->writersGone() >= 1 && !listener_->writerPresent(); },
                      kDefaultTimeout, "the last song's end"));
  EXPECT_NEAR(static_cast<double>(listener_->bytes()), 3 * testing::bytesOfSong(12),
              testing::BytesPerSecond / 5.0)
      << "the three songs heard whole";
  // The tags stand as they were: the playlist lists the three songs.
  session.send(keys::kEnter);
  session.send("run.dat\r");
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
  EXPECT_EQ(songs_.read("RUN.DAT"),
            "SONG0001      *SONG0001*\r\nSONG0002      *SONG0002*\r\nSONG0004      *SONG0004*\r\n");
}

// "t" measures the tagged songs without a sound: nothing reaches the device, row 24 tells their
// length in all until the next key, and the tags, the cursor and the playlist are as they were.
TEST_F(Hearing, TTellsHowLongTheTaggedSongsPlay) {
  for (const char* name : {"SONG0001.ROL", "SONG0002.ROL", "SONG0003.ROL"}) {
    songs_.write(name, testing::rolSong(4));  // 12 ticks, about 1.6 seconds
  }
  songs_.write("SONG0004.ROL", testing::garbageSong());
  songs_.write("SONG0005.ROL", testing::rolSong(4));
  songs_.write("STANDARD.BNK", testing::instrumentBank());
  PtySession session(pacedAtRealTime());
  ASSERT_TRUE(session.waitForRowText(1, "SONG0001"));
  session.send("t");
  ASSERT_TRUE(session.waitForRowText(StatusRow, "No song tagged"));
  // SONG0001 to SONG0004 tagged, the cursor left on SONG0005.
  session.send(std::string(keys::kSpace) + std::string(keys::kSpace) + std::string(keys::kSpace) +
               std::string(keys::kSpace));
  ASSERT_TRUE(session.waitFor([&] { return session.screen().rowText(StatusRow).empty(); },
                              kDefaultTimeout, "the answer gone with the next key"));
  session.send("t");
  ASSERT_TRUE(session.waitForRowText(StatusRow, "4 songs tagged, 0:04 in all, 1 cannot be played"));
  session.send("\x1b[1;5C");  // xterm's Ctrl+Right
  ASSERT_TRUE(session.waitFor([&] { return session.screen().rowText(StatusRow).empty(); },
                              kDefaultTimeout, "Ctrl+Right takes it away and asks nothing"));
  session.pump(300ms);
  EXPECT_EQ(session.screen().rowText(StatusRow), "");
  EXPECT_EQ(listener_->bytes(), 0U) << "nothing was played";
  EXPECT_EQ(session.screen().bells(), 0);
  session.send(std::string(keys::kSpace) + std::string(keys::kEnter));
  session.send("run.dat\r");
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
  EXPECT_EQ(songs_.read("RUN.DAT"),
            "SONG0001      *SONG0001*\r\nSONG0002      *SONG0002*\r\nSONG0003      *SONG0003*\r\n"
            "SONG0004      *SONG0004*\r\nSONG0005      *SONG0005*\r\n")
      << "the cursor stayed on SONG0005";
}

TEST_F(Hearing, RowTwentyFiveNamesTheInstrumentTheBankLacks) {
  songs_.write("SONG0001.ROL", testing::songOfInstruments({"SINE", "PIANO1", "sine"}, 8));
  songs_.write("SONG0002.ROL", testing::rolSong(8));
  songs_.write("STANDARD.BNK", testing::instrumentBank());
  PtySession session(pacedAtRealTime());
  ASSERT_TRUE(session.waitForRowText(1, "SONG0001"));
  EXPECT_EQ(session.screen().rowText(LackingRow), "") << "blank before any song";
  session.send("p");
  ASSERT_TRUE(session.waitForRowText(LackingRow, "Not in the bank: PIANO1"));
  for (int column = 1; column <= 23; ++column) {
    const Cell cell = session.screen().cell(LackingRow, column);
    EXPECT_EQ(cell.foreground, 7) << column;
    EXPECT_EQ(cell.background, 0) << column;
  }
  EXPECT_TRUE(session.screen().rowText(StatusRow).starts_with("Playing SONG0001  "));
  // Blank again when the song ends, and for a song whose bank lacks nothing.
  ASSERT_TRUE(session.waitFor([&] { return session.screen().rowText(StatusRow).empty(); },
                              kDefaultTimeout, "the song's end"));
  EXPECT_EQ(session.screen().rowText(LackingRow), "");
  session.send(std::string(keys::kRight) + "p");
  ASSERT_TRUE(session.waitFor(
      [&] { return session.screen().rowText(StatusRow).starts_with("Playing SONG0002"); },
      kDefaultTimeout, "the second song"));
  ASSERT_TRUE(session.waitFor([&] { return listener_->bytes() > 0; }, kDefaultTimeout, "sound"));
  session.pump(300ms);
  EXPECT_EQ(session.screen().rowText(LackingRow), "");
  EXPECT_EQ(session.screen().bells(), 0);
  session.send(keys::kEsc);
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
}

}  // namespace
}  // namespace melvane::e2e
