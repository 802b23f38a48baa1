// SPDX-License-Identifier: MIT
// "/" and "n" on a real terminal with 240 songs (three pages): the find line on row 24 with the
// cursor after its text, the cursor taken across pages to the song found, Enter keeping the
// place, Esc going back to where "/" was pressed, "n" round past the end, the bell where nothing
// is found; the playlist written shows that finding tagged nothing.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "harness/fault_run.h"
#include "harness/keys.h"
#include "harness/pty_session.h"
#include "harness/scratch_directory.h"
#include "harness/texts.h"
#include "support/song_names.h"

namespace melvane::e2e {
namespace {

constexpr int kSongs = 240;
constexpr int kStatusRow = 24;

std::string song(int k) {
  return testing::numberedName("SONG", k);
}

// The name under the highlight on rows 1 to 23, or "" when no cell is highlighted.
std::string highlighted(const ScreenEmulator& screen) {
  for (int row = 1; row <= 23; ++row) {
    for (int col = 1; col <= 57; col += 14) {
      if (screen.cell(row, col).background != kBlue) continue;
      return screen.rowText(row).substr(static_cast<std::size_t>(col - 1), 8);
    }
  }
  return "";
}

class Find : public ::testing::Test {
 protected:
  void SetUp() override { songs_.writeSongFiles(kSongs); }

  // Waits until the page that starts with `first` shows with `name` highlighted.
  ::testing::AssertionResult shows(PtySession& session, int first, int k) {
    return session.waitFor(
        [&] {
          return session.screen().rowText(1).starts_with(song(first)) &&
                 highlighted(session.screen()) == song(k);
        },
        kDefaultTimeout, (song(k) + " highlighted on the page of " + song(first)).c_str());
  }

  // Row 24 shows the find line, light grey on black, with the visible cursor after it.
  ::testing::AssertionResult findLine(PtySession& session, std::string_view text) {
    const std::string line = "Find: " + std::string(text);
    // The row's text as read, less its trailing blanks; the cursor's place tells them.
    const std::string shownText = line.substr(0, line.find_last_not_of(' ') + 1);
    if (auto shown = session.waitForRowText(kStatusRow, shownText); !shown) return shown;
    const Cell first = session.screen().cell(kStatusRow, 1);
    if (first.foreground != kLightGrey || first.background != kBlack) {
      return ::testing::AssertionFailure()
             << "row 24 in " << first.foreground << " on " << first.background;
    }
    const Position after{kStatusRow, static_cast<int>(line.size()) + 1};
    return session.waitFor(
        [&] { return session.screen().cursorVisible() && session.screen().cursor() == after; },
        kDefaultTimeout, "the visible cursor after the text");
  }

  ::testing::AssertionResult closed(PtySession& session) {
    return session.waitFor(
        [&] {
          return session.screen().rowText(kStatusRow).empty() && !session.screen().cursorVisible();
        },
        kDefaultTimeout, "row 24 blank and the cursor hidden");
  }

  ScratchDirectory songs_;
};

TEST_F(Find, EachCharacterTakesTheCursorAcrossPagesAndEnterKeepsIt) {
  PtySession session(startIn(songs_.path()));
  ASSERT_TRUE(shows(session, 1, 1));
  session.send("/");
  ASSERT_TRUE(findLine(session, ""));
  session.send("2");
  ASSERT_TRUE(findLine(session, "2"));
  EXPECT_TRUE(shows(session, 1, 2));
  session.send("3");
  EXPECT_TRUE(shows(session, 1, 23));
  session.send("1");
  EXPECT_TRUE(shows(session, 231, 231)) << "the third page";
  ASSERT_TRUE(findLine(session, "231"));
  session.send(keys::kBackspace);
  EXPECT_TRUE(shows(session, 1, 23)) << "back to the first page";
  ASSERT_TRUE(findLine(session, "23"));
  session.send("0");
  EXPECT_TRUE(shows(session, 116, 230));
  session.send(keys::kEnter);
  ASSERT_TRUE(closed(session));
  EXPECT_TRUE(shows(session, 116, 230)) << "Enter keeps the place";
  EXPECT_EQ(session.screen().bells(), 0);
  // The cursor is really there: Space tags that song, and it alone is written.
  session.send(std::string(keys::kSpace) + std::string(keys::kEnter));
  ASSERT_TRUE(session.waitForText(kWriterPrompt.substr(0, kWriterPrompt.size() - 1)));
  session.send("list" + std::string(keys::kEnter));
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
  EXPECT_EQ(songs_.read("LIST"), playlistLine(song(230)));
}

TEST_F(Find, EscGoesBackWhereSlashWasPressedAcrossAPageTurn) {
  PtySession session(startIn(songs_.path()));
  ASSERT_TRUE(shows(session, 1, 1));
  session.send(keys::kRight);
  ASSERT_TRUE(shows(session, 1, 2));
  session.send("/sonG0200");
  ASSERT_TRUE(findLine(session, "sonG0200"));
  EXPECT_TRUE(shows(session, 116, 200)) << "letters compared in capitals";
  session.send("x");
  ASSERT_TRUE(findLine(session, "sonG0200x"));
  EXPECT_TRUE(session.waitFor([&] { return session.screen().bells() == 1; }, kDefaultTimeout,
                              "the bell: no name holds it"));
  EXPECT_TRUE(shows(session, 116, 200)) << "the cursor stays where the last match put it";
  session.send(keys::kEsc);
  ASSERT_TRUE(closed(session));
  EXPECT_TRUE(shows(session, 1, 2));
  session.send(keys::kEsc);
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
}

TEST_F(Find, NGoesToTheNextRoundPastTheEnd) {
  PtySession session(startIn(songs_.path()));
  ASSERT_TRUE(shows(session, 1, 1));
  session.send("n");
  EXPECT_TRUE(session.waitFor([&] { return session.screen().bells() == 1; }, kDefaultTimeout,
                              "the bell: nothing found yet"));
  session.send("/24" + std::string(keys::kEnter));
  ASSERT_TRUE(closed(session));
  EXPECT_TRUE(shows(session, 1, 24));
  struct Step {
    int first;
    int k;
  };
  for (const Step step : {Step{116, 124}, Step{116, 224}, Step{231, 240}, Step{1, 24}}) {
    session.send("n");
    EXPECT_TRUE(shows(session, step.first, step.k));
  }
  EXPECT_EQ(session.screen().bells(), 1);
  EXPECT_EQ(session.screen().rowText(kStatusRow), "");
  session.send(keys::kEsc);
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
}

}  // namespace
}  // namespace melvane::e2e
