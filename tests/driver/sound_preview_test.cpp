// SPDX-License-Identifier: MIT
// The browser's preview made real: a name of the grid becomes the song beside its bank, found by
// the file services' rules, and what the player does becomes row 24's text. The sound goes to a
// file through ALSA's configuration (see support/sound_capture.h).
#include "driver/sound_preview.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "support/song_fixtures.h"
#include "support/sound_capture.h"
#include "support/temp_dir.h"

namespace melvane {
namespace {

using namespace std::chrono_literals;

const PreviewStatus Playing{"Playing WALTZ  (p stops)", false};

// Whether this process has no child at all, not even one that has ended.
bool noChildProcess() {
  return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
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

  // The news once the song has ended, or nothing within a few seconds.
  std::optional<PreviewStatus> awaitNews(SoundPreview& preview) {
    for (int i = 0; i < 500; ++i) {
      if (auto news = preview.news()) return news;
      std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
  }

  testing::TempDir songs_;
  testing::TempDir sound_;
  testing::WorkingDirectory in_{songs_.path()};
  DosDrive drive_;

 private:
  std::optional<std::string> previousConfig_;
};

TEST_F(SoundPreviewTest, PlaysTheSongBesideItsBankToItsEnd) {
  if (!soundBuiltIn()) GTEST_SKIP() << "built without sound";
  songs_.write("SONGS/waltz.rol", testing::shortSong());
  songs_.write("SONGS/standard.bnk", testing::instrumentBank());
  SoundPreview preview(drive_, "SONGS\\", MELVANE_PLAYER);
  EXPECT_EQ(preview.toggle("WALTZ"), Playing);
  EXPECT_NE(preview.player(), 0);
  EXPECT_EQ(awaitNews(preview), PreviewStatus{}) << "played to its end: the row is cleared";
  EXPECT_EQ(preview.player(), 0);
  EXPECT_TRUE(noChildProcess());
  EXPECT_NEAR(static_cast<double>(sound_.read("sound.raw").size()), testing::bytesOfSong(12),
              testing::BytesPerSecond / 10.0);
  EXPECT_EQ(preview.news(), std::nullopt) << "told once";
}

TEST_F(SoundPreviewTest, TheSameSongStopsAndAnotherTakesItsPlace) {
  if (!soundBuiltIn()) GTEST_SKIP() << "built without sound";
  // Into a FIFO no one reads: the player waits there, in mid-song.
  const testing::Fifo fifo((sound_.path() / "held.fifo").string());
  ::setenv(
      "ALSA_CONFIG_PATH",
      sound_.write("held.conf", testing::alsaConfig(testing::captureDevice(fifo.path()))).c_str(),
      1);
  songs_.write("WALTZ.ROL", testing::rolSong(80));
  songs_.write("TANGO.ROL", testing::rolSong(80));
  songs_.write("STANDARD.BNK", testing::instrumentBank());
  SoundPreview preview(drive_, "", MELVANE_PLAYER);
  ASSERT_EQ(preview.toggle("WALTZ"), Playing);
  const pid_t first = preview.player();
  EXPECT_EQ(preview.toggle("TANGO"), (PreviewStatus{"Playing TANGO  (p stops)", false}));
  EXPECT_NE(preview.player(), first);
  EXPECT_EQ(::waitpid(first, nullptr, WNOHANG), -1) << "the first reaped";
  EXPECT_EQ(preview.toggle("TANGO"), PreviewStatus{}) << "the same song again stops it";
  EXPECT_TRUE(noChildProcess());
  EXPECT_EQ(preview.news(), std::nullopt);
  ASSERT_EQ(preview.toggle("TANGO"), (PreviewStatus{"Playing TANGO  (p stops)", false}));
  preview.stop();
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
    SoundPreview preview(drive_, "", MELVANE_PLAYER);
    EXPECT_EQ(preview.toggle("WALTZ"), c.status);
    EXPECT_TRUE(noChildProcess());
    EXPECT_EQ(preview.news(), std::nullopt);
  }
}

// No player beside the program nor in its libexec directory: said at once, nothing started.
TEST_F(SoundPreviewTest, WithoutAPlayerEverySongIsRefused) {
  songs_.write("WALTZ.ROL", testing::shortSong());
  songs_.write("STANDARD.BNK", testing::instrumentBank());
  SoundPreview preview(drive_, "", "");
  EXPECT_EQ(preview.toggle("WALTZ"),
            (PreviewStatus{"Cannot play WALTZ: built without sound", true}));
  EXPECT_EQ(preview.player(), 0);
  EXPECT_TRUE(noChildProcess());
  EXPECT_EQ(preview.news(), std::nullopt);
}

TEST_F(SoundPreviewTest, WithoutSoundEverySongIsRefused) {
  if (soundBuiltIn()) GTEST_SKIP() << "built with sound";
  songs_.write("WALTZ.ROL", testing::shortSong());
  songs_.write("STANDARD.BNK", testing::instrumentBank());
  SoundPreview preview(drive_, "", MELVANE_PLAYER);
  EXPECT_EQ(preview.toggle("WALTZ"),
            (PreviewStatus{"Cannot play WALTZ: built without sound", true}));
  EXPECT_TRUE(noChildProcess());
}

}  // namespace
}  // namespace melvane
