// SPDX-License-Identifier: MIT
// The program on a real terminal: how it starts, how it ends, and what it leaves behind.
#include <regex.h>
#include <signal.h>
#include <string.h>

#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "harness/detached_run.h"
#include "harness/fault_run.h"
#include "harness/keys.h"
#include "harness/pty_session.h"
#include "harness/scratch_directory.h"
#include "harness/texts.h"

namespace melvane::e2e {
namespace {

// A row of the browser's first page when it holds the given song files (at most five).
std::string pageRow(int row, const std::vector<std::string>& names) {
  std::string text;
  if (row == 1) {
    for (const std::string& name : names) {
      // Rounds the length up to the next multiple of 14, where the next column starts: 0 stays 0,
      // 8 becomes 14 and 22 becomes 28.
      text.resize((text.size() + 13) / 14 * 14, ' ');
      // Cuts the last four characters, the dot and the extension, which the browser does not show.
      text += name.substr(0, name.size() - 4);
    }
  }
  if (row <= static_cast<int>(kTitle.size())) {
    text.resize(79, ' ');
    text += kTitle[static_cast<std::size_t>(row - 1)];
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Compares every row the screen has, 24 or 25, so remains of a notice or of the running count make
// it fail.
bool showsFirstPage(const ScreenEmulator& screen, const std::vector<std::string>& names) {
  for (int row = 1; row <= screen.rows(); ++row) {
    if (screen.rowText(row) != pageRow(row, names)) return false;
  }
  return true;
}

// Runs the program to its end in an empty directory during SetUp; the tests then only inspect the
// exit status and the final screen. Each test gets a run of its own.
class NoSongsRun : public ::testing::Test {
 protected:
  void SetUp() override {
    StartOptions options;
    options.directory = directory_.path();
    // Gives the program three rows of earlier shell output to clear; without them the test for
    // blank rows would prove little.
    options.screenBefore = "$ ls\r\nnothing here\r\n$ melvane";
    session_.emplace(options);
    exit_ = session_->waitForExit();
  }

  ScratchDirectory directory_;
  std::optional<PtySession> session_;
  ExitStatus exit_;
};

TEST_F(NoSongsRun, EndsWithStatusZero) {
  EXPECT_EQ(exit_, ExitStatus::exited(0)) << session_->screen().text();
}

TEST_F(NoSongsRun, ClearsTheScreenAndReportsOnTheFirstRow) {
  const ScreenEmulator& screen = session_->screen();
  EXPECT_EQ(screen.rowText(1), "ERROR!!!! NO ROL FILES FOUND!");
  for (int row = 2; row <= screen.rows(); ++row) EXPECT_EQ(screen.rowText(row), "") << row;
  EXPECT_EQ(screen.cursor(), (Position{2, 1})) << "the shell goes on below the report";
  EXPECT_NE(screen.received().find('\a'), std::string::npos) << "the bell";
}

TEST_F(NoSongsRun, GivesTheTerminalBack) {
  EXPECT_TRUE(session_->terminalGivenBack());
  // This is the xterm sequence for the alternate screen. A report written there would vanish when
  // the program switched back.
  EXPECT_EQ(session_->screen().received().find("\x1b[?1049h"), std::string::npos)
      << "the normal screen, which keeps the last contents, is used";
}

TEST(NoTerminal, ReportsDeviceUnavailableOnStandardOutput) {
  // The module field "MELVANE " ends in a blank and " at address " begins with one.
  const char* const report =
      "^\r\nDevice unavailable in module MELVANE  at address [0-9A-F]{4}:[0-9A-F]{4}\r\n$";
  struct Case {
    const char* name;
    int songs;
    std::vector<std::string> arguments;
  };
  // The outcome must be the same in all three cases: neither an empty directory nor a playlist
  // prompt may come before the missing terminal is reported.
  for (const Case& c : {Case{"no songs", 0, {}}, Case{"songs present", 3, {}},
                        Case{"a playlist to load", 3, {"/r"}}}) {
    SCOPED_TRACE(c.name);
    ScratchDirectory directory;
    directory.writeSongFiles(c.songs);
    StartOptions options;
    options.directory = directory.path();
    options.arguments = c.arguments;
    const DetachedRun run = runWithoutTerminal(options);
    EXPECT_EQ(run.exit, ExitStatus::exited(255));
    // Matched as a pattern because the address may vary; only its form, two groups of four
    // hexadecimal digits, is fixed.
    EXPECT_TRUE(matchesWhole(run.standardOutput, report)) << run.standardOutput;
    EXPECT_EQ(run.standardError, "melvane: no controlling terminal\n");
  }
}

struct WindowSize {
  int rows;
  int cols;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// WindowSize. It prints columns first, although the struct holds rows first.
void PrintTo(const WindowSize& size, std::ostream* out) {
  *out << size.cols << " x " << size.rows;
}

class SmallTerminal : public ::testing::TestWithParam<WindowSize> {};

TEST_P(SmallTerminal, ShowsANoticeUntilLargeEnough) {
  ScratchDirectory directory;
  const std::vector<std::string> songs = directory.writeSongFiles(3);
  StartOptions options;
  options.directory = directory.path();
  options.rows = GetParam().rows;
  options.cols = GetParam().cols;
  PtySession session(options);
  const ScreenEmulator& screen = session.screen();
  ASSERT_TRUE(session.waitFor([&] { return !screen.isBlank(); }, kDefaultTimeout, "a notice"));
  EXPECT_TRUE(screen.contains("Ctrl+C ends the program.")) << screen.text();
  EXPECT_FALSE(screen.contains("SONG0001")) << screen.text();
  // The running count of the scan must not appear either while the window is too small.
  EXPECT_FALSE(screen.contains("LOGGING")) << screen.text();

  // The same run must carry on once the window is large enough, replacing the notice with the page
  // without a key being pressed.
  session.resize(25, 80);
  EXPECT_TRUE(session.waitFor([&] { return showsFirstPage(screen, songs); }, kDefaultTimeout,
                              "the whole first page"));

  session.send(keys::kEsc);
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
  EXPECT_TRUE(session.terminalGivenBack());
}

// One row too few, one column too few, and both at once, so each limit is tested by itself.
INSTANTIATE_TEST_SUITE_P(Sizes, SmallTerminal,
                         ::testing::Values(WindowSize{23, 80}, WindowSize{25, 79},
                                           WindowSize{10, 40}),
                         [](const auto& info) {
                           // Names such as 80x23 are built without blanks, since GoogleTest
                           // accepts only letters, digits and underscores here.
                           return std::to_string(info.param.cols) + "x" +
                                  std::to_string(info.param.rows);
                         });

TEST(TerminalSize, EightyByTwentyFourIsEnough) {
  ScratchDirectory directory;
  const std::vector<std::string> songs = directory.writeSongFiles(3);
  StartOptions options;
  options.directory = directory.path();
  // Together with the 23-row case above, this fixes the smallest accepted height at 24.
  options.rows = 24;
  PtySession session(options);
  EXPECT_TRUE(session.waitFor([&] { return showsFirstPage(session.screen(), songs); },
                              kDefaultTimeout, "the whole first page"));
  session.send(keys::kEsc);
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
}

class EndBySignal : public ::testing::TestWithParam<int> {};

TEST_P(EndBySignal, DiesOfItAndGivesTheTerminalBack) {
  ScratchDirectory directory;
  directory.writeSongFiles(3);
  StartOptions options;
  options.directory = directory.path();
  PtySession session(options);
  ASSERT_TRUE(session.waitForRowText(1, "SONG0001"));
  // Shows that the modes really were changed, without which the check after the signal could pass
  // for a program that never touched them.
  ASSERT_FALSE(session.modesRestored()) << "the terminal should be in raw mode while browsing";
  EXPECT_FALSE(session.screen().cursorVisible()) << "hidden while the program polls";

  session.signal(GetParam());
  // The program must die of the signal itself, not exit with a status of its own, so that its
  // parent can tell what ended it.
  EXPECT_EQ(session.waitForExit(), ExitStatus::killedBy(GetParam()));
  EXPECT_TRUE(session.terminalGivenBack());
}

// sigabbrev_np is a glibc function that gives the name without "SIG", such as TERM, which is valid
// as part of a test name.
INSTANTIATE_TEST_SUITE_P(Signals, EndBySignal, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const auto& info) { return std::string(::sigabbrev_np(info.param)); });

}  // namespace
}  // namespace melvane::e2e
