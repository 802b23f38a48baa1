// SPDX-License-Identifier: MIT
// "a" in the preview: the tagged songs played in turn by a stand-in player, which plays a song
// for as long as its file is there and refuses every song whose name holds "BAD" as a song it
// cannot load; the next song follows as the tags stand when one ends.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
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
#include "support/temp_dir.h"

namespace melvane {

void PrintTo(const PreviewStatus& status, std::ostream* out) {
  *out << '"' << status.line << '"' << (status.bell ? " with the bell" : "")
       << (status.untilKey ? " until the next key" : "");
}

namespace {

using namespace std::chrono_literals;

std::string row(const char* name, const char* place) {
  return std::string("Playing ") + name + "  0:00  (" + place + ", p stops)";
}

class TaggedRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!soundBuiltIn()) GTEST_SKIP() << "built without sound";
    dir_.write("STANDARD.BNK", "bank");
  }

  // The stand-in player, written in the test's directory; its path.
  static std::string standIn(const testing::TempDir& dir) {
    std::string player = dir.write("player",
                                   "#!/bin/sh\n"
                                   "case \"$1\" in *BAD*) exit 65 ;; esac\n"
                                   "while [ -e \"$1\" ]; do sleep 0.01; done\n")
                             .string();
    ::chmod(player.c_str(), 0700);
    return player;
  }

  // The songs of that list, each a file beside the bank, tagged where the tag is 'x'.
  ListedSongs songs(const std::vector<std::pair<std::string, char>>& list) {
    ListedSongs result;
    for (const auto& [name, tag] : list) {
      dir_.write(name + ".ROL", "song");
      result.songs.emplace_back(name, tag == 'x');
    }
    return result;
  }

  // Ends the song playing: the stand-in plays it while its file is there.
  void end(const std::string& name) { std::filesystem::remove(dir_.path() / (name + ".ROL")); }

  std::optional<PreviewStatus> awaitNews() {
    for (int i = 0; i < 500; ++i) {
      if (auto news = preview_.news()) return news;
      std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
  }

  testing::TempDir dir_;
  testing::WorkingDirectory in_{dir_.path()};
  DosDrive drive_;
  SoundPreview preview_{{.drive = drive_,
                         .searchPath = "",
                         .bank = [this] { return existingHostFile("STANDARD.BNK", drive_); }},
                        standIn(dir_)};
};

TEST_F(TaggedRunTest, TheTaggedSongsPlayInTurnAndWhatCannotPlayIsPassedOver) {
  ListedSongs list = songs({{"ONE", 'x'}, {"BAD", 'x'}, {"SKIP", '-'}, {"TWO", 'x'}});
  EXPECT_EQ(preview_.playTagged(list, 0), (PreviewStatus{row("ONE", "1 of 3"), false}));
  end("ONE");
  // The refused song is seen to start, and its refusal takes the run on to the next.
  EXPECT_EQ(awaitNews(), (PreviewStatus{row("BAD", "2 of 3"), false}));
  EXPECT_EQ(awaitNews(), (PreviewStatus{row("TWO", "3 of 3"), false}));
  end("TWO");
  EXPECT_EQ(awaitNews(), PreviewStatus{}) << "after the last tagged song the row is blank";
  EXPECT_TRUE(noChildProcess());
  EXPECT_EQ(preview_.watch().until, std::nullopt) << "nothing wakes once the run is over";
}

TEST_F(TaggedRunTest, TheNextSongIsTheFirstTaggedAfterTheOneThatEndedAsTheTagsStand) {
  ListedSongs list = songs({{"ONE", 'x'}, {"TWO", 'x'}, {"THREE", '-'}, {"FOUR", 'x'}});
  // From the cursor's song when it is tagged; the others before it come after none.
  EXPECT_EQ(preview_.playTagged(list, 1), (PreviewStatus{row("TWO", "2 of 3"), false}));
  list.songs[3].second = false;
  list.songs[2].second = true;
  list.songs[0].second = false;
  EXPECT_EQ(preview_.tagsChanged(), (PreviewStatus{row("TWO", "1 of 2"), false}));
  EXPECT_EQ(preview_.tagsChanged(), std::nullopt) << "told once";
  end("TWO");
  EXPECT_EQ(awaitNews(), (PreviewStatus{row("THREE", "2 of 2"), false}));
  end("THREE");
  EXPECT_EQ(awaitNews(), PreviewStatus{});
}

// A song untagged while the run plays it reads as a song played alone; the run still goes on
// to the first tagged song after it, whose place is shown again.
TEST_F(TaggedRunTest, ASongUntaggedWhileItPlaysReadsAsOnePlayedAlone) {
  const std::string alone = "  0:00  (p stops)";
  ListedSongs list = songs({{"ONE", 'x'}, {"TWO", 'x'}, {"THREE", '-'}, {"FOUR", 'x'}});
  ASSERT_EQ(preview_.playTagged(list, 0), (PreviewStatus{row("ONE", "1 of 3"), false}));
  list.songs[0].second = false;
  EXPECT_EQ(preview_.tagsChanged(), (PreviewStatus{"Playing ONE" + alone, false}))
      << "no \"0 of 2\" and no other song's place";
  list.songs[0].second = true;
  EXPECT_EQ(preview_.tagsChanged(), (PreviewStatus{row("ONE", "1 of 3"), false}))
      << "tagged again, its place again";
  list.songs[0].second = false;
  EXPECT_EQ(preview_.tagsChanged(), (PreviewStatus{"Playing ONE" + alone, false}));
  end("ONE");
  EXPECT_EQ(awaitNews(), (PreviewStatus{row("TWO", "1 of 2"), false})) << "the run goes on";

  // With every tag taken off: no "0 of 0", and after it the run is over.
  list.songs[1].second = false;
  list.songs[3].second = false;
  EXPECT_EQ(preview_.tagsChanged(), (PreviewStatus{"Playing TWO" + alone, false}));
  list.songs[3].second = true;
  EXPECT_EQ(preview_.tagsChanged(), std::nullopt)
      << "another song's tag gives the song playing no place: the row stays";
  end("TWO");
  EXPECT_EQ(awaitNews(), (PreviewStatus{row("FOUR", "1 of 1"), false}));
  list.songs[3].second = false;
  EXPECT_EQ(preview_.tagsChanged(), (PreviewStatus{"Playing FOUR" + alone, false}));
  end("FOUR");
  EXPECT_EQ(awaitNews(), PreviewStatus{}) << "no tagged song after it: the run ends";
  EXPECT_TRUE(noChildProcess());
}

TEST_F(TaggedRunTest, WhenNoSongCanBePlayedTheLastRefusalStands) {
  ListedSongs list = songs({{"BAD1", 'x'}, {"BAD2", 'x'}});
  EXPECT_EQ(preview_.playTagged(list, 0), (PreviewStatus{row("BAD1", "1 of 2"), false}));
  EXPECT_EQ(awaitNews(), (PreviewStatus{row("BAD2", "2 of 2"), false}));
  EXPECT_EQ(awaitNews(), (PreviewStatus{"Cannot play BAD2: not a playable ROL song", true}));
  EXPECT_TRUE(noChildProcess());

  // Refused before any player starts: told at once.
  std::filesystem::remove(dir_.path() / "STANDARD.BNK");
  ListedSongs good = songs({{"ONE", 'x'}, {"TWO", 'x'}});
  EXPECT_EQ(preview_.playTagged(good, 0),
            (PreviewStatus{"Cannot play TWO: no instrument bank (STANDARD.BNK)", true}));
  EXPECT_TRUE(noChildProcess());
}

TEST_F(TaggedRunTest, PStopsTheRunAndPlaysASongAloneAndAStartsAnew) {
  ListedSongs list = songs({{"ONE", 'x'}, {"TWO", 'x'}, {"THREE", 'x'}});
  ASSERT_EQ(preview_.playTagged(list, 0), (PreviewStatus{row("ONE", "1 of 3"), false}));
  EXPECT_EQ(preview_.toggle("TWO"), (PreviewStatus{"Playing TWO  0:00  (p stops)", false}))
      << "p on another song plays it alone";
  EXPECT_EQ(preview_.tagsChanged(), std::nullopt) << "no run counts";
  end("TWO");
  EXPECT_EQ(awaitNews(), PreviewStatus{}) << "and nothing follows it";
  EXPECT_TRUE(noChildProcess());

  ASSERT_EQ(preview_.playTagged(list, 2), (PreviewStatus{row("THREE", "3 of 3"), false}));
  EXPECT_EQ(preview_.playTagged(list, 0), (PreviewStatus{row("ONE", "1 of 3"), false}))
      << "a again starts a new run";
  EXPECT_EQ(preview_.toggle("ONE"), PreviewStatus{}) << "p on the song playing stops the run";
  EXPECT_TRUE(noChildProcess());
  EXPECT_EQ(preview_.news(), std::nullopt);
}

}  // namespace
}  // namespace melvane
