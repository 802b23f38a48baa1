// SPDX-License-Identifier: MIT
// The browser's preview made real: a name of the grid becomes the song, found by the file
// services' rules, played with the bank the caller finds, and what the player does becomes the
// text of rows 24 and 25. The sound goes to a
// file through ALSA's configuration (see support/sound_capture.h).
#include "preview/sound_preview.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "browser/browse.h"
#include "files/name_lookup.h"
#include "support/preview_fixtures.h"
#include "support/scripted_terminal.h"
#include "support/song_fixtures.h"
#include "support/sound_capture.h"
#include "support/temp_dir.h"

namespace melvane {
namespace {

using namespace std::chrono_literals;

const PreviewStatus Playing{"Playing WALTZ  0:00  (p stops)", false};

// A clock that moves only when the test moves it.
struct TestTime {
  WaitClock::time_point now = WaitClock::time_point() + std::chrono::hours(1000);
  SoundPreview::Now clock() {
    return [this] { return now; };
  }
};

// The children of this thread that have not been reaped.
std::vector<pid_t> childProcesses() {
  std::ifstream list("/proc/self/task/" + std::to_string(::gettid()) + "/children");
  std::vector<pid_t> children;
  for (pid_t child = 0; list >> child;) children.push_back(child);
  return children;
}

class SoundPreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* config = std::getenv("ALSA_CONFIG_PATH")) previousConfig_ = config;
    const std::string capture = (sound_.path() / "sound.raw").string();
    ::setenv(
        "ALSA_CONFIG_PATH",
        sound_.write("asound.conf", testing::alsaConfig(testing::captureDevice(capture))).c_str(),
        1);
  }
  void TearDown() override {
    if (previousConfig_) {
      ::setenv("ALSA_CONFIG_PATH", previousConfig_->c_str(), 1);
    } else {
      ::unsetenv("ALSA_CONFIG_PATH");
    }
  }

  // WALTZ and its bank, and a stand-in player that plays for a minute and tells nothing (as for
  // a song whose length cannot be computed); its path.
  std::string waltzAndASilentPlayer() {
    songs_.write("WALTZ.ROL", testing::shortSong());
    songs_.write("STANDARD.BNK", testing::instrumentBank());
    const std::string player = sound_.write("player", "#!/bin/sh\nexec sleep 60\n").string();
    ::chmod(player.c_str(), 0700);
    return player;
  }

  // The preview of the songs at searchPath, with the bank beside them.
  SoundPreview previewOf(
      const std::string& searchPath, std::string player,
      SoundPreview::Now now = [] { return WaitClock::now(); }) {
    auto bank = [this, searchPath] {
      return existingHostFile(searchPath + "STANDARD.BNK", drive_);
    };
    return SoundPreview({.drive = drive_, .searchPath = searchPath, .bank = bank},
                        std::move(player), std::move(now));
  }

  // The next news, or nothing within a few seconds.
  std::optional<PreviewStatus> awaitNews(SoundPreview& preview) {
    for (int i = 0; i < 500; ++i) {
      if (auto news = preview.news()) return news;
      std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
  }

  // Into a FIFO no one reads: the player is held in mid-song.
  void holdThePlayer() {
    held_.emplace((sound_.path() / "held.fifo").string());
    ::setenv("ALSA_CONFIG_PATH",
             sound_.write("held.conf", testing::alsaConfig(testing::captureDevice(held_->path())))
                 .c_str(),
             1);
  }

  testing::TempDir songs_;
  testing::TempDir sound_;
  testing::WorkingDirectory in_{songs_.path()};
  DosDrive drive_;
  std::optional<testing::Fifo> held_;

 private:
  std::optional<std::string> previousConfig_;
};

TEST_F(SoundPreviewTest, PlaysTheSongBesideItsBankToItsEnd) {
  if (!soundBuiltIn()) GTEST_SKIP() << "built without sound";
  songs_.write("SONGS/waltz.rol", testing::shortSong());
  songs_.write("SONGS/standard.bnk", testing::instrumentBank());
  TestTime time;  // standing still: the row changes only with the song's length and its end
  SoundPreview preview = previewOf("SONGS\\", MELVANE_PLAYER, time.clock());
  EXPECT_EQ(preview.toggle("WALTZ"), Playing);
  EXPECT_EQ(childProcesses().size(), 1U);
  // The song's length may be told first, then its end.
  std::optional<PreviewStatus> news = awaitNews(preview);
  if (news == PreviewStatus{"Playing WALTZ  0:00 / 0:01  (p stops)", false}) {
    news = awaitNews(preview);
  }
  EXPECT_EQ(news, PreviewStatus{}) << "played to its end: the row is cleared";
  EXPECT_TRUE(noChildProcess());
  EXPECT_NEAR(static_cast<double>(sound_.read("sound.raw").size()), testing::bytesOfSong(12),
              testing::BytesPerSecond / 10.0);
  EXPECT_EQ(preview.news(), std::nullopt) << "told once";
}

TEST_F(SoundPreviewTest, TheSameSongStopsAndAnotherTakesItsPlace) {
  if (!soundBuiltIn()) GTEST_SKIP() << "built without sound";
  holdThePlayer();
  songs_.write("WALTZ.ROL", testing::rolSong(80));
  songs_.write("TANGO.ROL", testing::rolSong(80));
  songs_.write("STANDARD.BNK", testing::instrumentBank());
  SoundPreview preview = previewOf("", MELVANE_PLAYER);
  ASSERT_EQ(preview.toggle("WALTZ"), Playing);
  const std::vector<pid_t> first = childProcesses();
  ASSERT_EQ(first.size(), 1U);
  EXPECT_EQ(preview.toggle("TANGO"), (PreviewStatus{"Playing TANGO  0:00  (p stops)", false}));
  const std::vector<pid_t> second = childProcesses();
  ASSERT_EQ(second.size(), 1U) << "the first reaped";
  EXPECT_NE(second, first);
  EXPECT_EQ(preview.toggle("TANGO"), PreviewStatus{}) << "the same song again stops it";
  EXPECT_TRUE(noChildProcess());
  EXPECT_EQ(preview.news(), std::nullopt);
  ASSERT_EQ(preview.toggle("TANGO"), (PreviewStatus{"Playing TANGO  0:00  (p stops)", false}));
  preview.stop();
  EXPECT_TRUE(noChildProcess());
}

std::string rowOf(const char* time) {
  return std::string("Playing WALTZ  ") + time + "  (p stops)";
}

// Row 24 as the clock goes: the seconds played, the length once the player has told it, the
// time stopped as a job not counted, and a wake-up for the next second only while a song plays.
TEST_F(SoundPreviewTest, TheRowCountsTheSecondsPlayedAndShowsTheLength) {
  if (!soundBuiltIn()) GTEST_SKIP() << "built without sound";
  holdThePlayer();
  songs_.write("WALTZ.ROL", testing::rolSong(80));  // 30.125 s
  songs_.write("STANDARD.BNK", testing::instrumentBank());
  TestTime time;
  SoundPreview preview = previewOf("", MELVANE_PLAYER, time.clock());
  const auto start = time.now;
  EXPECT_TRUE(preview.watch().readable.empty()) << "nothing watched while nothing plays";
  EXPECT_EQ(preview.watch().until, std::nullopt);
  EXPECT_EQ(preview.toggle("WALTZ"), (PreviewStatus{rowOf("0:00"), false}))
      << "the time alone until the length is known";
  EXPECT_FALSE(preview.watch().readable.empty());
  EXPECT_EQ(preview.watch().until, start + 1s);
  // The length follows, told on the player's channel.
  EXPECT_EQ(awaitNews(preview), (PreviewStatus{rowOf("0:00 / 0:30"), false}));
  EXPECT_EQ(preview.news(), std::nullopt) << "told once";

  struct Look {
    std::chrono::milliseconds at;  // from the start, on the test's clock
    std::optional<const char*> row;
    std::chrono::milliseconds next;
  };
  for (const Look& look : {Look{999ms, std::nullopt, 1000ms}, Look{1000ms, "0:01 / 0:30", 2000ms},
                           Look{1500ms, std::nullopt, 2000ms}}) {
    time.now = start + look.at;
    const auto news = preview.news();
    EXPECT_EQ(news ? news->line : "", look.row ? rowOf(*look.row) : "") << look.at.count();
    EXPECT_EQ(preview.watch().until, start + look.next) << look.at.count();
  }
  // Stopped as a job for ten seconds: the time goes on from where it was.
  preview.beforeStop();
  time.now += 10s;
  preview.afterContinue();
  EXPECT_EQ(preview.news(), std::nullopt);
  EXPECT_EQ(preview.watch().until, start + 12s);
  time.now = start + 12s;
  EXPECT_EQ(preview.news(), (PreviewStatus{rowOf("0:02 / 0:30"), false}));
  // A player behind the clock has not played more than the song.
  time.now += 1h;
  EXPECT_EQ(preview.news(), (PreviewStatus{rowOf("0:30 / 0:30"), false}));

  preview.stop();
  EXPECT_TRUE(preview.watch().readable.empty());
  EXPECT_EQ(preview.watch().until, std::nullopt) << "no wake-up once nothing plays";
}

// A player that tells no length (as for a song whose length cannot be computed): the time
// played alone, never a length.
TEST_F(SoundPreviewTest, WithoutALengthTheTimeShowsAlone) {
  if (!soundBuiltIn()) GTEST_SKIP() << "built without sound";
  const std::string player = waltzAndASilentPlayer();
  TestTime time;
  SoundPreview preview = previewOf("", player, time.clock());
  EXPECT_EQ(preview.toggle("WALTZ"), (PreviewStatus{rowOf("0:00"), false}));
  const auto start = time.now;
  time.now = start + 65s;
  EXPECT_EQ(preview.news(), (PreviewStatus{rowOf("1:05"), false}));
  EXPECT_EQ(preview.watch().until, start + 66s);
  time.now = start + 6005s;
  EXPECT_EQ(preview.news(), (PreviewStatus{rowOf("100:05"), false})) << "minutes of any width";
  preview.stop();
  EXPECT_TRUE(noChildProcess());
}

// Row 25 names the instruments the player tells the bank lacks while the song plays, and is
// blank again once it is stopped.
TEST_F(SoundPreviewTest, RowTwentyFiveNamesWhatTheBankLacksWhileTheSongPlays) {
  if (!soundBuiltIn()) GTEST_SKIP() << "built without sound";
  songs_.write("WALTZ.ROL", testing::shortSong());
  songs_.write("STANDARD.BNK", testing::instrumentBank());
  const std::string player =
      sound_
          .write("player",
                 "#!/bin/sh\nprintf 'missing 5049414E4F31\\nmissing 534E415245\\n' >&3\n"
                 "exec sleep 60\n")
          .string();
  ::chmod(player.c_str(), 0700);
  TestTime time;
  SoundPreview preview = previewOf("", player, time.clock());
  EXPECT_EQ(preview.toggle("WALTZ"), (PreviewStatus{rowOf("0:00"), false}));
  EXPECT_EQ(awaitNews(preview),
            (PreviewStatus{rowOf("0:00"), false, "Not in the bank: PIANO1, SNARE"}));
  EXPECT_EQ(preview.news(), std::nullopt) << "told once";
  EXPECT_EQ(preview.toggle("WALTZ"), PreviewStatus{}) << "stopped: both rows blank";
  EXPECT_TRUE(noChildProcess());
}

// The browser's key wait with the real preview: a wake-up at the next second while a song
// plays, none before "p" nor once "p" has stopped it.
TEST_F(SoundPreviewTest, TheBrowsersWaitWakesForTheTimeOnlyWhileASongPlays) {
  if (!soundBuiltIn()) GTEST_SKIP() << "built without sound";
  const std::string player = waltzAndASilentPlayer();
  TestTime time;
  SoundPreview preview = previewOf("", player, time.clock());
  PageGrid grid;
  grid.at(1, 1, 1).name = "WALTZ";
  // Each key wait that finds no key sleeps on what the preview names: the script wakes each
  // one at once, and ends in the last.
  testing::ScriptedTerminal terminal;
  terminal.wakeIdle();
  terminal.type(characterKey('p'));
  terminal.wakeIdle();
  terminal.type(characterKey('p'));
  terminal.idlePollsLeft = 0;
  Console console(terminal);
  EXPECT_THROW(browse(console, grid, preview), testing::ScriptEnded);
  ASSERT_EQ(terminal.watches.size(), 3U);
  EXPECT_EQ(terminal.watches[0].until, std::nullopt) << "before p";
  EXPECT_TRUE(terminal.watches[0].readable.empty());
  EXPECT_EQ(terminal.watches[1].until, time.now + 1s) << "while the song plays";
  EXPECT_FALSE(terminal.watches[1].readable.empty());
  EXPECT_EQ(terminal.watches[2].until, std::nullopt) << "after p stopped it";
  EXPECT_TRUE(terminal.watches[2].readable.empty());
  EXPECT_TRUE(noChildProcess());
}

struct RefusalCase {
  const char* what;
  const char* bank;  // the bank's name beside the song; none when nullptr
  const char* song;  // the song's name; none when nullptr
  PreviewStatus status;
};

// Refused at once, before any process is started.
TEST_F(SoundPreviewTest, WhatIsMissingIsSaidAtOnceWithoutAPlayer) {
  if (!soundBuiltIn()) GTEST_SKIP() << "built without sound";
  const RefusalCase cases[] = {
      {"no bank",
       nullptr,
       "WALTZ.ROL",
       {"Cannot play WALTZ: no instrument bank (STANDARD.BNK)", true}},
      {"a bank of another name",
       "OTHER.BNK",
       "WALTZ.ROL",
       {"Cannot play WALTZ: no instrument bank (STANDARD.BNK)", true}},
      {"the song gone since the search",
       "STANDARD.BNK",
       nullptr,
       {"Cannot play WALTZ: not a playable ROL song", true}},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir songs;
    const testing::WorkingDirectory in(songs.path());
    if (c.bank != nullptr) songs.write(c.bank, testing::instrumentBank());
    if (c.song != nullptr) songs.write(c.song, testing::shortSong());
    SoundPreview preview = previewOf("", MELVANE_PLAYER);
    EXPECT_EQ(preview.toggle("WALTZ"), c.status);
    EXPECT_TRUE(noChildProcess());
    EXPECT_EQ(preview.news(), std::nullopt);
  }
}

// Out of descriptors, no player can be started: the refusal names why, in the system's words,
// and the next song plays once there are descriptors again.
TEST_F(SoundPreviewTest, APlayerThatCannotBeStartedIsRefusedWithTheSystemsReason) {
  if (!soundBuiltIn()) GTEST_SKIP() << "built without sound";
  const std::string player = waltzAndASilentPlayer();
  SoundPreview preview = previewOf("", player);
  // A refusal first, the same way through the preview, while descriptors can be had (the
  // sanitizers' first look at each call makes a pipe).
  EXPECT_EQ(preview.toggle("GONE"),
            (PreviewStatus{"Cannot play GONE: not a playable ROL song", true}));
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  // The lowest descriptor free is the last one a process may open: no pipe can be made.
  const int lowest = ::dup(0);
  ASSERT_GE(lowest, 0);
  ::close(lowest);
  rlimit few = before;
  few.rlim_cur = static_cast<rlim_t>(lowest) + 1;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
  const PreviewStatus refused = preview.toggle("WALTZ");
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
  EXPECT_EQ(refused, (PreviewStatus{"Cannot play WALTZ: cannot start the player: " +
                                        std::string(std::strerror(EMFILE)),
                                    true}));
  EXPECT_TRUE(noChildProcess());
  EXPECT_EQ(preview.toggle("WALTZ"), (PreviewStatus{"Playing WALTZ  0:00  (p stops)", false}))
      << "the next one plays";
  preview.stop();
}

// A player that tells its records a byte at a time, as fast as it can, wakes the browser's wait
// no more than about ten times a second: each read that empties its channel lets the channel
// rest before the next. What it tells is still taken, to the last byte.
TEST_F(SoundPreviewTest, ADribblingPlayerWakesTheWaitAboutTenTimesASecond) {
  if (!soundBuiltIn()) GTEST_SKIP() << "built without sound";
  songs_.write("WALTZ.ROL", testing::shortSong());
  songs_.write("STANDARD.BNK", testing::instrumentBank());
  // "missing " and the name PIANO1, a byte every 10 ms, then a line that is no record, for ever.
  const std::string player = sound_
                                 .write("player",
                                        "#!/bin/sh\n"
                                        "for b in m i s s i n g ' ' 5 0 4 9 4 1 4 E 4 F 3 1; do\n"
                                        "  printf '%s' \"$b\" >&3; sleep 0.01\n"
                                        "done\n"
                                        "printf '\\n' >&3\n"
                                        "while :; do printf x >&3; sleep 0.01; done\n")
                                 .string();
  ::chmod(player.c_str(), 0700);
  SoundPreview preview = previewOf("", player);
  ASSERT_EQ(preview.toggle("WALTZ"), (PreviewStatus{"Playing WALTZ  0:00  (p stops)", false}));
  const auto begun = WaitClock::now();
  int wakeUps = 0;
  std::string lacking;
  while (WaitClock::now() - begun < 2s) {
    sleepOn(preview.watch(), 2s);
    ++wakeUps;
    if (const auto news = preview.news()) lacking = news->lacking;
  }
  // Two seconds: 20 rests, two seconds shown, and a margin for a busy machine.
  EXPECT_LE(wakeUps, 30) << "the channel woke the wait for every byte";
  EXPECT_EQ(lacking, "Not in the bank: PIANO1") << "the record taken, a byte at a time";
  preview.stop();
  EXPECT_TRUE(noChildProcess());
}

// No player beside the program nor in its libexec directory: said at once, nothing started.
TEST_F(SoundPreviewTest, WithoutAPlayerEverySongIsRefused) {
  songs_.write("WALTZ.ROL", testing::shortSong());
  songs_.write("STANDARD.BNK", testing::instrumentBank());
  SoundPreview preview = previewOf("", "");
  EXPECT_EQ(preview.toggle("WALTZ"),
            (PreviewStatus{"Cannot play WALTZ: built without sound", true}));
  EXPECT_TRUE(noChildProcess());
  EXPECT_EQ(preview.news(), std::nullopt);
}

TEST_F(SoundPreviewTest, WithoutSoundEverySongIsRefused) {
  if (soundBuiltIn()) GTEST_SKIP() << "built with sound";
  songs_.write("WALTZ.ROL", testing::shortSong());
  songs_.write("STANDARD.BNK", testing::instrumentBank());
  SoundPreview preview = previewOf("", MELVANE_PLAYER);
  EXPECT_EQ(preview.toggle("WALTZ"),
            (PreviewStatus{"Cannot play WALTZ: built without sound", true}));
  EXPECT_TRUE(noChildProcess());
}

}  // namespace
}  // namespace melvane
