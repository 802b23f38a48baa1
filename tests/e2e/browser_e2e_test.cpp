// SPDX-License-Identifier: MIT
// The browser on a real terminal with 200 songs: its pages, colours, keys, tags and help screen.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "browser/help_screens.h"
#include "harness/fault_run.h"
#include "harness/keys.h"
#include "harness/pty_session.h"
#include "harness/scratch_directory.h"
#include "harness/texts.h"

namespace melvane::e2e {
namespace {

// Runs the program on a pseudo-terminal and compares the emulated screen with a model of the song
// grid worked out here. songAt ties a page, row and column to a song number, and pageRow and
// showsBrowser build the expected text and colours from it. The tests send keys and then poll the
// screen until it matches the expected view, so each step starts from where the one before it
// ended. The BrowserOf200Songs fixture has page 1 on show before a test begins, while the Ctrl+C
// test starts a new session with seven songs for each case.
constexpr int kSongs = 200;

struct Colours {
  int foreground;
  int background;
  bool operator==(const Colours&) const = default;
};
// Also the colours expected of the title in column 80 and of a help screen opened over an untagged
// cell.
constexpr Colours kUntagged{kLightGrey, kBlack};
constexpr Colours kTagged{kBrightWhite, kMagenta};
constexpr Colours kHighlight{kLightGrey, kBlue};

Colours coloursAt(const ScreenEmulator& screen, int row, int col) {
  const Cell cell = screen.cell(row, col);
  return {cell.foreground, cell.background};
}

// A cell of the grid: page, row and column as the browser counts them.
struct Place {
  // All three count from 1. songAt does not check row and column, so callers keep to rows 1 to 23
  // and columns 1 to 5; column 6 would silently give the first song of the next row.
  int page;
  int row;
  int col;
  bool operator==(const Place&) const = default;
};

// The song number (1 to kSongs) that a cell holds, or 0 for an empty cell.
int songAt(Place place) {
  // A page holds 23 rows of 5, which is 115 songs. Page 2, row 17, column 5 gives 115 + 80 + 5 =
  // 200, the last song, and row 18, column 1 gives 201 and so counts as empty.
  const int song = (place.page - 1) * 115 + (place.row - 1) * 5 + place.col;
  return song <= kSongs ? song : 0;
}

// Four digits make each name of this grid exactly eight characters, the width that showsBrowser
// checks for colour. The leading zeros also keep the names in number order when they are sorted.
std::string songName(int song) {
  char name[32];
  std::snprintf(name, sizeof name, "SONG%04d", song);
  return name;
}

// Each column is 14 wide: an eight-character name and six blanks.
int screenColumn(int col) {
  return (col - 1) * 14 + 1;
}

// What a screen row of the page shows: the names from columns 1, 15, 29, 43 and 57 and the title
// written downwards in column 80.
std::string pageRow(int page, int row) {
  std::string text;
  // The row limit is part of the loop condition, so rows below the grid get no names but still
  // pass through the title and trimming steps.
  for (int col = 1; row <= 23 && col <= 5; ++col) {
    if (const int song = songAt({page, row, col}); song != 0) {
      // Pads up to the column before the name. A name ends at least six columns before the next
      // one starts, so resize never cuts text off.
      text.resize(static_cast<std::size_t>(screenColumn(col) - 1), ' ');
      text += songName(song);
    }
  }
  if (row <= static_cast<int>(kTitle.size())) {
    text.resize(79, ' ');
    text += kTitle[static_cast<std::size_t>(row - 1)];
  }
  // Blanks at the end are dropped to match rowText. For an empty row find_last_not_of gives npos,
  // and npos + 1 wraps round to 0, so the erase starts at 0 and changes nothing.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The page of the cursor is the page on show. The tagged set holds song numbers from both pages,
// so a view also states which tags must have outlived a page turn.
struct BrowserView {
  Place cursor;
  std::set<int> tagged;
};

::testing::AssertionResult showsBrowser(const ScreenEmulator& screen, const BrowserView& view) {
  const int page = view.cursor.page;
  // Goes through every row of the terminal, so the rows below the grid must be blank too. Text is
  // compared before colours, which makes a wrong page show up as a text mismatch and not as a
  // puzzling colour.
  for (int row = 1; row <= screen.rows(); ++row) {
    if (screen.rowText(row) != pageRow(page, row)) {
      return ::testing::AssertionFailure()
             << "row " << row << " should show \"" << pageRow(page, row) << "\" of page " << page;
    }
  }
  for (int row = 1; row <= 23; ++row) {
    for (int col = 1; col <= 5; ++col) {
      const int song = songAt({page, row, col});
      // The colours of empty cells are left unchecked, as are the gaps between names.
      if (song == 0) continue;
      // The cursor is tested before the tags, because the highlight covers the tag colours of the
      // cell it stands on.
      const Colours wanted = Place{page, row, col} == view.cursor ? kHighlight
                             : view.tagged.contains(song)         ? kTagged
                                                                  : kUntagged;
      // Every character of the name is checked, so a highlight that is too short or was only
      // partly removed is caught.
      for (int i = 0; i < 8; ++i) {
        const Colours shown = coloursAt(screen, row, screenColumn(col) + i);
        if (shown != wanted) {
          return ::testing::AssertionFailure()
                 << songName(song) << " is " << shown.foreground << " on " << shown.background
                 << ", should be " << wanted.foreground << " on " << wanted.background;
        }
      }
    }
  }
  for (int row = 1; row <= static_cast<int>(kTitle.size()); ++row) {
    if (coloursAt(screen, row, 80) != kUntagged) {
      return ::testing::AssertionFailure() << "the title on row " << row << " is not 7 on 0";
    }
  }
  return ::testing::AssertionSuccess();
}

// The in-browser help, its lines (as the program has them) from row 1 and blank rows below, on a
// screen cleared in the given colours.
::testing::AssertionResult showsHelp(const ScreenEmulator& screen, Colours colours) {
  const std::vector<std::string> lines = browserHelpLines();
  for (int row = 1; row <= screen.rows(); ++row) {
    const auto line = static_cast<std::size_t>(row - 1);
    // Rows past the last help line must be blank, which shows that nothing of the grid is left
    // under the help.
    const std::string wanted = line < lines.size() ? lines[line] : "";
    if (screen.rowText(row) != wanted) {
      return ::testing::AssertionFailure() << "row " << row << " should show \"" << wanted << "\"";
    }
  }
  for (int row = 1; row <= screen.rows(); ++row) {
    for (int col = 1; col <= screen.cols(); ++col) {
      const Cell cell = screen.cell(row, col);
      // A blank shows no foreground, so only its background has to match. The foreground counts
      // where there is a character to see.
      if (cell.background != colours.background ||
          (cell.character != U' ' && cell.foreground != colours.foreground)) {
        return ::testing::AssertionFailure()
               << "row " << row << ", col " << col << " is " << cell.foreground << " on "
               << cell.background << ", should be " << colours.foreground << " on "
               << colours.background;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult waitUntilShown(
    PtySession& session,
    const std::function<::testing::AssertionResult(const ScreenEmulator&)>& check,
    std::string_view what) {
  ::testing::AssertionResult waited = session.waitFor(
      [&] { return static_cast<bool>(check(session.screen())); }, kDefaultTimeout, what);
  // The wait only learns yes or no, so after a timeout the check runs once more to add which row
  // or cell was wrong on the last screen.
  if (!waited) waited << "\n" << check(session.screen()).message();
  return waited;
}

::testing::AssertionResult waitForBrowser(PtySession& session, const BrowserView& view) {
  return waitUntilShown(
      session, [&](const ScreenEmulator& screen) { return showsBrowser(screen, view); },
      "page " + std::to_string(view.cursor.page) + " of the browser");
}

// Builds one string of repeated key presses, so that they reach the program in a single burst.
std::string repeated(std::string_view key, int times) {
  std::string keys;
  for (int i = 0; i < times; ++i) keys += key;
  return keys;
}

class BrowserOf200Songs : public ::testing::Test {
 protected:
  // The songs have to be on disk before the session starts, which is why the session is an
  // optional filled in here. If the first page does not appear, the fatal ASSERT keeps the test
  // body from running.
  void SetUp() override {
    directory_.writeSongFiles(kSongs);
    StartOptions options;
    options.directory = directory_.path();
    session_.emplace(options);
    ASSERT_TRUE(waitForBrowser(*session_, {{1, 1, 1}, {}}));
  }

  // Declared before the session, so it is destroyed after it and the running program keeps its
  // directory.
  ScratchDirectory directory_;
  std::optional<PtySession> session_;
};

TEST_F(BrowserOf200Songs, FirstPageShowsFiveColumnsTheTitleAndTheHighlight) {
  const ScreenEmulator& screen = session_->screen();
  // The fifth name fills columns 57 to 64, and fifteen blanks reach column 79, which puts the
  // title's first letter in column 80.
  EXPECT_EQ(screen.rowText(1), "SONG0001      SONG0002      SONG0003      SONG0004      SONG0005" +
                                   std::string(15, ' ') + "M");
  EXPECT_EQ(screen.rowText(23), "SONG0111      SONG0112      SONG0113      SONG0114      SONG0115");
  for (int row = 1; row <= 16; ++row) {
    EXPECT_EQ(screen.cell(row, 80).character, static_cast<char32_t>(kTitle[row - 1])) << row;
  }
  EXPECT_EQ(screen.rowText(24), "");
  EXPECT_EQ(coloursAt(screen, 1, 1), kHighlight) << "light grey on blue";
  EXPECT_EQ(coloursAt(screen, 1, 15), kUntagged) << "light grey on black";
}

TEST_F(BrowserOf200Songs, WritesNothingWhileNoKeyIsPressed) {
  using Clock = std::chrono::steady_clock;
  // Let the last bytes of the first page arrive, should the terminal have split them.
  for (const auto until = Clock::now() + 2s; Clock::now() < until;) {
    // The output counts as settled once a 50 ms pump brings nothing new. The two-second limit
    // keeps a program that writes without pause from holding the loop, and the check that follows
    // then fails.
    const std::size_t before = session_->screen().received().size();
    session_->pump(50ms);
    if (session_->screen().received().size() == before) break;
  }
  const std::size_t before = session_->screen().received().size();
  for (const auto until = Clock::now() + 300ms; Clock::now() < until;) {
    // Pumps for whatever is left of the 300 ms, so the whole span is watched even if one pump
    // returns early.
    session_->pump(std::chrono::duration_cast<Duration>(until - Clock::now()));
  }
  EXPECT_EQ(session_->screen().received().size(), before)
      << "received while idle: " << session_->screen().received().substr(before);
}

// Each step's keys are sent at once; the browser handles them in order. A refused move leaves the
// view as it was, so the step after it shows that the key was taken and changed nothing.
struct Step {
  const char* what;
  std::string keys;
  Place cursor;
};

TEST_F(BrowserOf200Songs, CursorKeysMoveAndTurnPages) {
  // The steps form one walk, each beginning where the last one ended, so a row cannot be moved or
  // taken out without reworking those after it. Page 2 holds 85 names in 17 full rows, which is
  // why Down stops at row 17.
  const Step steps[] = {
      {"Down to the last row", repeated(keys::kDown, 22), {1, 23, 1}},
      {"Down at row 23 turns to page 2", std::string(keys::kDown), {2, 1, 1}},
      {"Up at row 1 turns back to page 1", std::string(keys::kUp), {1, 23, 1}},
      {"Home", std::string(keys::kHome), {1, 1, 1}},
      {"End", std::string(keys::kEnd), {1, 23, 1}},
      {"Right", std::string(keys::kRight), {1, 23, 2}},
      {"Down turns to page 2 in the same column", std::string(keys::kDown), {2, 1, 2}},
      {"End on the last page aims at row 18, which holds no name",
       std::string(keys::kEnd),
       {2, 1, 2}},
      {"Down within page 2", repeated(keys::kDown, 16), {2, 17, 2}},
      {"Down onto a row without names is refused", std::string(keys::kDown), {2, 17, 2}},
      {"Home on page 2", std::string(keys::kHome), {2, 1, 2}},
      {"Left", std::string(keys::kLeft), {2, 1, 1}},
      {"Left at row 1, column 1 turns back to row 23, column 5",
       std::string(keys::kLeft),
       {1, 23, 5}},
      {"Right at row 23, column 5 turns to page 2, column 1", std::string(keys::kRight), {2, 1, 1}},
      {"Up, Home and Up on page 1 row 1, which changes nothing",
       std::string(keys::kUp) + std::string(keys::kHome) + std::string(keys::kUp),
       {1, 1, 1}},
      {"Right", std::string(keys::kRight), {1, 1, 2}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    session_->send(step.keys);
    // Fatal on purpose, since every later step would start from the wrong cell.
    ASSERT_TRUE(waitForBrowser(*session_, {step.cursor, {}}));
  }

  session_->send("?");
  ASSERT_TRUE(waitUntilShown(
      *session_, [](const ScreenEmulator& screen) { return showsHelp(screen, kUntagged); },
      "the help screen in the colours of the untagged cell under the cursor"));
  // Both keys go out together. If the closing "?" also opened the help again, Right would be spent
  // there and the cursor would not reach column 3.
  session_->send(std::string("?").append(keys::kRight));
  SCOPED_TRACE("\"?\" closes the help without opening it again");
  EXPECT_TRUE(waitForBrowser(*session_, {{1, 1, 3}, {}}));
}

TEST_F(BrowserOf200Songs, SpaceTagsTheHelpKeepsThemAndEscWritesNothing) {
  // Taken while the program is running, to be compared with the listing after it has ended.
  const std::vector<std::string> filesBefore = entriesOf(directory_.path());
  struct TagStep {
    const char* what;
    std::string keys;
    BrowserView view;
  };
  // The numbers follow from songAt. End goes from row 1, column 4 to row 23, column 4, Right goes
  // to column 5, and Space there tags 110 + 5 = 115 and moves on to page 2, where the next Space
  // tags 116.
  const TagStep steps[] = {
      {"Space tags and moves right", std::string(keys::kSpace), {{1, 1, 2}, {1}}},
      {"two more", repeated(keys::kSpace, 2), {{1, 1, 4}, {1, 2, 3}}},
      {"Space again untags",
       std::string(keys::kLeft) + std::string(keys::kSpace),
       {{1, 1, 4}, {1, 2}}},
      {"Space at row 23, column 5 tags and turns the page",
       std::string(keys::kEnd) + std::string(keys::kRight) + std::string(keys::kSpace),
       {{2, 1, 1}, {1, 2, 115}}},
      {"a tag on page 2", std::string(keys::kSpace), {{2, 1, 2}, {1, 2, 115, 116}}},
      {"the highlight hides the tag under the cursor",
       std::string(keys::kLeft),
       {{2, 1, 1}, {1, 2, 115, 116}}},
  };
  for (const TagStep& step : steps) {
    SCOPED_TRACE(step.what);
    session_->send(step.keys);
    ASSERT_TRUE(waitForBrowser(*session_, step.view));
  }

  // The cursor stands on song 116, which is tagged. The grid shows it highlighted, but the help
  // takes the tag colours that lie beneath the highlight.
  session_->send("?");
  ASSERT_TRUE(waitUntilShown(
      *session_, [](const ScreenEmulator& screen) { return showsHelp(screen, kTagged); },
      "the help screen in the colours of the tagged cell under the cursor"));

  // In the browser Enter goes on to writing the playlist, so the help has to use up this key and
  // not pass it on.
  session_->send(keys::kEnter);
  {
    SCOPED_TRACE("Enter closes the help and does nothing else");
    ASSERT_TRUE(waitForBrowser(*session_, {{2, 1, 1}, {1, 2, 115, 116}}));
  }
  session_->send(keys::kUp);
  {
    SCOPED_TRACE("the tags of page 1 are kept");
    ASSERT_TRUE(waitForBrowser(*session_, {{1, 23, 1}, {1, 2, 115, 116}}));
  }

  session_->send(keys::kEsc);
  // Waiting for the end comes first, because the terminal's state and the directory listing mean
  // something only after the program has finished with both.
  EXPECT_EQ(session_->waitForExit(), ExitStatus::exited(0));
  EXPECT_TRUE(session_->terminalGivenBack());
  EXPECT_EQ(entriesOf(directory_.path()), filesBefore) << "Esc writes no file";
}

// The sequences an xterm-style terminal sends for these keys. A modifier adds a second number: 5
// for Ctrl and 3 for Alt.
constexpr std::string_view kPgUp = "\x1b[5~";
constexpr std::string_view kPgDn = "\x1b[6~";

TEST_F(BrowserOf200Songs, PgDnAndPgUpTurnThePageToTheSameCell) {
  // From row 20, column 4 the same cell of page 2 would be song 115 + 95 + 4 = 214, past the last
  // one, so the cursor lands on song 200 at row 17, column 5. PgUp then keeps that cell and does
  // not return to row 20.
  const Step steps[] = {
      {"to row 3, column 2", repeated(keys::kDown, 2) + std::string(keys::kRight), {1, 3, 2}},
      {"PgDn to the same cell of page 2", std::string(kPgDn), {2, 3, 2}},
      {"PgDn on the last page is refused", std::string(kPgDn), {2, 3, 2}},
      {"PgUp to the same cell of page 1", std::string(kPgUp), {1, 3, 2}},
      {"PgUp on page 1 is refused", std::string(kPgUp), {1, 3, 2}},
      {"Ctrl+PgDn and Alt+PgDn turn no page", "\x1b[6;5~\x1b[6;3~", {1, 3, 2}},
      {"to row 20, column 4", repeated(keys::kDown, 17) + repeated(keys::kRight, 2), {1, 20, 4}},
      {"PgDn onto an empty cell goes to page 2's last name", std::string(kPgDn), {2, 17, 5}},
      {"PgUp from there", std::string(kPgUp), {1, 17, 5}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    session_->send(step.keys);
    ASSERT_TRUE(waitForBrowser(*session_, {step.cursor, {}}));
  }
}

// Ctrl+C in the browser, in the find line and at the help: the program ends by SIGINT, the
// terminal given back, no playlist written.
TEST(CtrlC, EndsTheBrowserFindLineAndHelpAsSigint) {
  const struct {
    const char* where;
    // Each case starts with a Space, so a song is tagged and there would be something to write
    // when Ctrl+C comes.
    std::string before;
    const char* shown;  // what the screen shows when Ctrl+C comes
  } cases[] = {
      {"the browser", " ", "SONG0001"},
      {"the find line", " /SONG", "Find: SONG"},
      {"the help", " ?", "Command line: /? Help"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    ScratchDirectory directory;
    directory.writeSongFiles(7);
    const std::vector<std::string> filesBefore = entriesOf(directory.path());
    StartOptions options;
    options.directory = directory.path();
    PtySession session(options);
    // The last of the seven names is awaited, so the grid has been drawn before keys are sent.
    ASSERT_TRUE(session.waitForText("SONG0007"));
    session.send(c.before);
    // Makes sure the find line or the help is open before Ctrl+C goes out, or the key could be
    // handled by the browser itself.
    ASSERT_TRUE(session.waitForText(c.shown));
    session.send(keys::kCtrlC);
    // The program has to die by the signal, not exit with a status of its own, so that a calling
    // shell can see it was interrupted. Esc, by contrast, ends with status 0.
    EXPECT_EQ(session.waitForExit(), ExitStatus::killedBy(SIGINT));
    EXPECT_TRUE(session.terminalGivenBack());
    EXPECT_EQ(entriesOf(directory.path()), filesBefore) << "nothing written";
  }
}

}  // namespace
}  // namespace melvane::e2e
