// SPDX-License-Identifier: MIT
// "t" in the preview: how long the tagged songs play in all, measured by a stand-in player,
// which tells for each song given the length its file holds, in milliseconds, and notes each
// song it measures. A name holding "BAD" has no length, "CRASH" ends the player on it, "WAIT"
// is told only once the test lets it, and "CHANGE" is written to while it is measured (once).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "files/name_lookup.h"
#include "preview/sound_preview.h"
#include "sound/song_player.h"
#include "support/preview_fixtures.h"
#include "support/song_fixtures.h"
#include "support/temp_dir.h"

namespace melvane {

namespace {

using namespace std::chrono_literals;

// What the preview said, as text to compare: row 24 and how it stands; "nothing" for nothing.
std::string said(const std::optional<PreviewStatus>& status) {
  if (!status) return "nothing";
  std::string text = "\"";
  text += status->line;
  text += '"';
  if (status->bell) text += " with the bell";
  if (status->untilKey) text += " until the next key";
  if (!status->lacking.empty()) text.append(" and row 25 \"").append(status->lacking) += '"';
  return text;
}

// Row 24's answer to "t", which stands until the next key.
std::string told(const std::string& line) {
  return said(PreviewStatus{line, false, "", true});
}

const std::string Nothing = "nothing";

class TaggedLengthTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!soundBuiltIn()) GTEST_SKIP() << "built without sound";
    dir_.write("STANDARD.BNK", "bank");
  }

  // The stand-in player, in the test's directory. Playing, it plays a song while its file is
  // there.
  static std::string standIn(const testing::TempDir& dir) {
    std::string player =
        dir.write("player",
                  "#!/bin/sh\n"
                  "d=$(dirname \"$0\")\n"
                  "if [ \"$1\" != --measure ]; then\n"
                  "  while [ -e \"$1\" ]; do sleep 0.01; done; exit 0\n"
                  "fi\n"
                  "shift 2\n"
                  "i=0\n"
                  "for s in \"$@\"; do\n"
                  "  basename \"$s\" .ROL >> \"$d/measured\"\n"
                  "  case \"$s\" in\n"
                  "    *CRASH*) kill -SEGV $$ ;;\n"
                  "    *VICTIM*|*DOOMED*)\n"
                  "      if [ ! -e \"$d/spared\" ] || [ \"${s#*DOOMED}\" != \"$s\" ]; then\n"
                  "        echo $$ > \"$d/victim.new\"; mv \"$d/victim.new\" \"$d/victim\"\n"
                  "        while :; do sleep 0.01; done\n"
                  "      fi\n"
                  "      echo \"measured $i $(cat \"$s\")\" >&3 ;;\n"
                  "    *BAD*) echo \"unmeasured $i\" >&3 ;;\n"
                  "    *WAIT*) while [ ! -e \"$d/go\" ]; do sleep 0.01; done\n"
                  "            echo \"measured $i $(cat \"$s\")\" >&3 ;;\n"
                  "    *CHANGE*) l=$(head -n 1 \"$s\")\n"
                  "              [ -e \"$d/changed\" ] || { echo >> \"$s\"; : > \"$d/changed\"; }\n"
                  "              echo \"measured $i $l\" >&3 ;;\n"
                  "    *) echo \"measured $i $(cat \"$s\")\" >&3 ;;\n"
                  "  esac\n"
                  "  i=$((i + 1))\n"
                  "done\n")
            .string();
    ::chmod(player.c_str(), 0700);
    return player;
  }

  // Songs of these names and lengths in milliseconds, tagged where the tag is 'x'.
  ListedSongs songs(const std::vector<std::tuple<std::string, int, char>>& list) {
    ListedSongs result;
    for (const auto& [name, length, tag] : list) {
      dir_.write(name + ".ROL", std::to_string(length));
      result.songs.emplace_back(name, tag == 'x');
    }
    return result;
  }

  // The songs measured so far, one name a line; forgotten after each look.
  std::string measured() {
    std::ifstream in(dir_.path() / "measured");
    std::string names;
    for (std::string name; std::getline(in, name);) names += name + ' ';
    std::filesystem::remove(dir_.path() / "measured");
    return names;
  }

  // The answer of "t", at once or as the news of the player measuring.
  std::optional<PreviewStatus> answer(const SongList& list) {
    if (auto atOnce = preview_.measureTagged(list)) return atOnce;
    return awaitNews([](const PreviewStatus& news) { return !news.line.starts_with("Meas"); });
  }

  template <typename Wanted>
  std::optional<PreviewStatus> awaitNews(Wanted wanted) {
    for (int i = 0; i < 500; ++i) {
      if (auto news = preview_.news(); news && wanted(*news)) return news;
      std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
  }

  testing::TempDir dir_;
  testing::WorkingDirectory in_{dir_.path()};
  DosDrive drive_;
  WaitClock::time_point now_ = WaitClock::time_point() + 1000h;
  SoundPreview preview_{{.drive = drive_,
                         .searchPath = "",
                         .bank = [this] { return existingHostFile("STANDARD.BNK", drive_); }},
                        standIn(dir_),
                        [this] { return now_; }};
};

TEST_F(TaggedLengthTest, TheTaggedSongsLengthsInAll) {
  const struct {
    const char* name;
    std::vector<std::tuple<std::string, int, char>> songs;
    std::string line;
    std::string measured;
  } cases[] = {
      {"some cannot be played",
       {{"ONE", 61'000, 'x'}, {"BAD", 0, 'x'}, {"SKIP", 5'000, '-'}, {"TWO", 100'999, 'x'}},
       "3 songs tagged, 2:41 in all, 1 cannot be played",
       "ONE BAD TWO "},
      {"one song",
       {{"ONE", 1'500, 'x'}, {"TWO", 2'000, '-'}},
       "1 song tagged, 0:01 in all",
       "ONE "},
      {"from an hour on",
       {{"HALF1", 1'800'000, 'x'}, {"HALF2", 1'801'999, 'x'}},
       "2 songs tagged, 1:00:01 in all",
       "HALF1 HALF2 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ListedSongs list = songs(c.songs);
    EXPECT_EQ(said(answer(list)), told(c.line));
    EXPECT_EQ(measured(), c.measured);
    EXPECT_TRUE(noChildProcess());
    EXPECT_TRUE(preview_.watch().readable.empty()) << "nothing wakes once it is told";
    EXPECT_EQ(preview_.watch().until, std::nullopt);
    EXPECT_EQ(said(preview_.news()), Nothing);
    EXPECT_EQ(said(preview_.keyCame()), said(PreviewStatus{}))
        << "the next key takes the answer away";
    EXPECT_EQ(said(preview_.keyCame()), Nothing) << "once";
  }
  ListedSongs none = songs({{"ONE", 1'000, '-'}});
  EXPECT_EQ(said(preview_.measureTagged(none)), told("No song tagged")) << "at once";
  EXPECT_EQ(measured(), "");
}

TEST_F(TaggedLengthTest, LengthsFoundAreKeptWhileTheSongAndItsBankAreUnchanged) {
  const ListedSongs list = songs({{"ONE", 61'000, 'x'}, {"TWO", 2'000, 'x'}, {"BAD", 0, 'x'}});
  EXPECT_EQ(said(answer(list)), told("3 songs tagged, 1:03 in all, 1 cannot be played"));
  EXPECT_EQ(measured(), "ONE TWO BAD ");
  EXPECT_EQ(said(preview_.measureTagged(list)),
            told("3 songs tagged, 1:03 in all, 1 cannot be played"))
      << "at once, without a player";
  EXPECT_EQ(measured(), "");
  EXPECT_TRUE(noChildProcess());

  dir_.write("TWO.ROL", "12000");
  EXPECT_EQ(said(answer(list)), told("3 songs tagged, 1:13 in all, 1 cannot be played"));
  EXPECT_EQ(measured(), "TWO ") << "only the song written since";
  dir_.write("STANDARD.BNK", "another bank");
  EXPECT_EQ(said(answer(list)), told("3 songs tagged, 1:13 in all, 1 cannot be played"));
  EXPECT_EQ(measured(), "ONE TWO BAD ") << "all of them with another bank";
  std::filesystem::remove(dir_.path() / "ONE.ROL");
  EXPECT_EQ(said(preview_.measureTagged(list)),
            told("3 songs tagged, 0:12 in all, 2 cannot be played"))
      << "a song gone cannot be played";
  std::filesystem::remove(dir_.path() / "STANDARD.BNK");
  EXPECT_EQ(said(preview_.measureTagged(list)),
            told("3 songs tagged, 0:00 in all, 3 cannot be played"))
      << "without a bank none can";
  EXPECT_EQ(measured(), "");
}

TEST_F(TaggedLengthTest, RowTwentyFourTellsTheMeasuringAfterAMomentAndAKeyEndsIt) {
  const ListedSongs list = songs({{"ONE", 1'000, 'x'}, {"WAIT", 2'000, 'x'}, {"TWO", 3'000, 'x'}});
  const WaitClock::time_point start = now_;
  EXPECT_EQ(said(preview_.measureTagged(list)), Nothing);
  EXPECT_FALSE(preview_.watch().readable.empty()) << "the measuring player's channel";
  EXPECT_EQ(preview_.watch().until, start + 200ms) << "and the moment the row tells of it";
  // Before that the row tells nothing, however far it has come.
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(said(preview_.news()), Nothing);
    std::this_thread::sleep_for(5ms);
  }
  now_ += 200ms;
  EXPECT_EQ(said(awaitNews(
                [](const PreviewStatus& news) { return news.line == "Measuring 1 of 3 songs"; })),
            told("Measuring 1 of 3 songs"));
  // The channel rests for a moment after the read that emptied it, and then wakes alone.
  const auto resting = preview_.watch().until;
  EXPECT_TRUE(!resting || *resting <= now_ + 100ms) << "no more than its rest";
  std::this_thread::sleep_for(110ms);
  EXPECT_EQ(said(preview_.news()), Nothing);
  EXPECT_EQ(preview_.watch().until, std::nullopt) << "then only the channel wakes";
  EXPECT_EQ(said(preview_.keyCame()), said(PreviewStatus{}))
      << "a key ends it, and the row is blank";
  EXPECT_TRUE(noChildProcess());
  EXPECT_TRUE(preview_.watch().readable.empty());
  EXPECT_EQ(said(preview_.news()), Nothing);
  EXPECT_EQ(measured(), "ONE WAIT ");

  dir_.write("go", "");
  EXPECT_EQ(said(answer(list)), told("3 songs tagged, 0:06 in all"));
  EXPECT_EQ(measured(), "WAIT TWO ") << "what was found before the key is kept";
}

TEST_F(TaggedLengthTest, HalfThatCannotBePlayedAndAPlayerThatCrashes) {
  std::vector<std::tuple<std::string, int, char>> list;
  for (int i = 0; i < 20; ++i) {
    list.emplace_back((i % 2 == 0 ? "SONG" : "BAD") + std::to_string(i), 10'000, 'x');
  }
  std::get<0>(list[7]) = "CRASH7";
  const ListedSongs tagged = songs(list);
  EXPECT_EQ(said(answer(tagged)), told("20 songs tagged, 1:40 in all, 10 cannot be played"));
  std::string expected;
  for (const auto& song : list) expected += std::get<0>(song) + ' ';
  EXPECT_EQ(measured(), expected) << "the songs after the crash measured by another player";
  EXPECT_TRUE(noChildProcess());
  EXPECT_EQ(said(preview_.measureTagged(tagged)),
            told("20 songs tagged, 1:40 in all, 10 cannot be played"))
      << "the song that crashed it is kept as one that cannot be played";
}

TEST_F(TaggedLengthTest, ASongWrittenWhileItIsMeasuredIsMeasuredAgainNextTime) {
  const ListedSongs list = songs({{"ONE", 1'000, 'x'}, {"CHANGE", 5'000, 'x'}});
  EXPECT_EQ(said(answer(list)), told("2 songs tagged, 0:01 in all, 1 cannot be played"));
  EXPECT_EQ(measured(), "ONE CHANGE ");
  EXPECT_EQ(said(answer(list)), told("2 songs tagged, 0:06 in all"));
  EXPECT_EQ(measured(), "CHANGE ") << "measured again";
}

// A song is the same file only while its change time is too: one rewritten in place with the
// same size and its written time set back is measured again.
TEST_F(TaggedLengthTest, ASongRewrittenWithItsSizeAndTimeKeptIsMeasuredAgain) {
  const ListedSongs list = songs({{"ONE", 61'000, 'x'}});
  EXPECT_EQ(said(answer(list)), told("1 song tagged, 1:01 in all"));
  EXPECT_EQ(measured(), "ONE ");
  const std::string path = (dir_.path() / "ONE.ROL").string();
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  std::this_thread::sleep_for(20ms);  // the change time moves on by more than its grain
  {
    std::ofstream rewritten(path, std::ios::in | std::ios::out | std::ios::binary);
    rewritten << "62000";
  }
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  ASSERT_EQ(after.st_ino, before.st_ino);
  ASSERT_EQ(after.st_size, before.st_size);
  ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(said(answer(list)), told("1 song tagged, 1:02 in all"));
  EXPECT_EQ(measured(), "ONE ") << "measured again";
}

// A measuring player killed from outside (as a system short of memory kills) is no fault of
// the song it was on: another player measures it and the rest. Only a song on which two
// players were killed counts as one that cannot be played.
TEST_F(TaggedLengthTest, AMeasuringPlayerKilledFromOutsideIsStartedAgain) {
  const ListedSongs list = songs(
      {{"ONE", 1'000, 'x'}, {"VICTIM", 2'000, 'x'}, {"DOOMED", 4'000, 'x'}, {"TWO", 3'000, 'x'}});
  // The answer, each measuring player killed as soon as it is on VICTIM or DOOMED; how many.
  const auto answerKilling = [&](int& killed) {
    killed = 0;
    std::optional<PreviewStatus> answered = preview_.measureTagged(list);
    for (int i = 0; i < 1000 && !answered; ++i) {
      if (dir_.exists("victim")) {
        const pid_t victim = std::stoi(dir_.read("victim"));
        std::filesystem::remove(dir_.path() / "victim");
        dir_.write("spared", "");  // VICTIM is measured by the next player; DOOMED never
        EXPECT_EQ(::kill(victim, SIGKILL), 0);
        ++killed;
      }
      if (auto news = preview_.news(); news && !news->line.starts_with("Meas")) answered = news;
      std::this_thread::sleep_for(10ms);
    }
    return answered;
  };
  int killed = 0;
  EXPECT_EQ(said(answerKilling(killed)), told("4 songs tagged, 0:06 in all, 1 cannot be played"));
  EXPECT_EQ(killed, 3) << "VICTIM once, DOOMED twice";
  EXPECT_EQ(measured(), "ONE VICTIM VICTIM DOOMED DOOMED TWO ");
  EXPECT_TRUE(noChildProcess());
  EXPECT_EQ(said(answerKilling(killed)), told("4 songs tagged, 0:06 in all, 1 cannot be played"));
  EXPECT_EQ(killed, 2);
  EXPECT_EQ(measured(), "DOOMED DOOMED ") << "what was killed twice is not kept: measured anew";
}

// With a song playing and songs measured, the wait watches both channels at once and wakes
// only when one of them has something, or row 24's time changes: no periodic look.
TEST_F(TaggedLengthTest, MeasuringWhileASongPlaysWakesNothingPeriodically) {
  const ListedSongs list = songs({{"ONE", 61'000, 'x'}, {"WAIT", 2'000, 'x'}});
  SoundPreview preview({.drive = drive_,
                        .searchPath = "",
                        .bank = [this] { return existingHostFile("STANDARD.BNK", drive_); }},
                       standIn(dir_));
  ASSERT_EQ(preview.toggle("ONE"), (PreviewStatus{"Playing ONE  0:00  (p stops)", false}));
  EXPECT_EQ(said(preview.measureTagged(list)), Nothing);
  const auto begun = WaitClock::now();
  int wakeUps = 0;
  while (WaitClock::now() - begun < 1500ms) {
    const Watch watch = preview.watch();
    EXPECT_EQ(watch.readable.size(), 2U);
    sleepOn(watch, 1500ms);
    ++wakeUps;
    preview.news();
  }
  // ONE told, a rest after that read, "Measuring 1 of 2 songs" at 0.2 s, the second at 1 s; a
  // look every 10 ms would be 150.
  EXPECT_LE(wakeUps, 10);
  preview.stop();
  EXPECT_TRUE(noChildProcess());
}

TEST_F(TaggedLengthTest, ASongPlayingPlaysOnAndHasTheRowBackAfterTheNextKey) {
  const ListedSongs list = songs({{"ONE", 61'000, 'x'}, {"TWO", 2'000, 'x'}});
  ASSERT_EQ(preview_.toggle("ONE"), (PreviewStatus{"Playing ONE  0:00  (p stops)", false}));
  EXPECT_EQ(said(preview_.measureTagged(list)), Nothing);
  const Watch both = preview_.watch();
  EXPECT_EQ(both.readable.size(), 2U) << "the song's channel and the measuring's, at once";
  EXPECT_EQ(both.until, now_ + 200ms) << "no periodic look: the moment row 24 tells of it";
  EXPECT_EQ(said(answer(list)), told("2 songs tagged, 1:03 in all"));
  now_ += 1s;
  EXPECT_EQ(said(preview_.news()), Nothing) << "the answer stands as the song plays on";
  EXPECT_EQ(said(preview_.keyCame()), said(PreviewStatus{"Playing ONE  0:01  (p stops)", false}));
  EXPECT_EQ(preview_.watch().until, now_ + 1s) << "the song alone";
  preview_.stop();
  EXPECT_TRUE(noChildProcess());
}

// The built player over 1,000 tagged songs of which half cannot be played, with no sound device
// to be had: the other half are measured, and counted apart.
TEST(TaggedLengthRealPlayer, HalfOfAThousandSongsCannotBePlayed) {
  if (!soundBuiltIn()) GTEST_SKIP() << "built without sound";
  testing::TempDir dir;
  dir.write("STANDARD.BNK", testing::instrumentBank());
  ListedSongs list;
  for (int i = 0; i < 1000; ++i) {
    std::string name = std::to_string(10000 + i);
    name.front() = 'S';  // S0000 to S0999
    dir.write(name + ".ROL", i % 2 == 0 ? testing::shortSong() : testing::garbageSong());
    list.songs.emplace_back(name, true);
  }
  ::setenv("ALSA_CONFIG_PATH", (dir.path() / "none.conf").c_str(), 1);
  const testing::WorkingDirectory in(dir.path());
  const DosDrive drive;
  SoundPreview preview({.drive = drive,
                        .searchPath = "",
                        .bank = [&] { return existingHostFile("STANDARD.BNK", drive); }},
                       MELVANE_PLAYER);
  std::optional<PreviewStatus> answer = preview.measureTagged(list);
  for (int wakes = 0; !answer && wakes < 100'000; ++wakes) {
    const Watch watch = preview.watch();
    ASSERT_FALSE(watch.readable.empty());
    sleepOn(watch, 100ms);
    if (auto news = preview.news(); news && !news->line.starts_with("Measuring")) answer = news;
  }
  ::unsetenv("ALSA_CONFIG_PATH");
  // 500 songs of 1.624 s.
  EXPECT_EQ(said(answer), told("1000 songs tagged, 13:32 in all, 500 cannot be played"));
  EXPECT_EQ(said(preview.measureTagged(list)), said(answer)) << "at once the second time";
}

}  // namespace
}  // namespace melvane
