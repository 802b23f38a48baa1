// SPDX-License-Identifier: MIT
// The harness itself, proven against the shell: what it shows, types and reports must be right
// before the program's own end-to-end tests can be believed.
#include <signal.h>

#include <string>

#include <gtest/gtest.h>

#include "harness/detached_run.h"
#include "harness/keys.h"
#include "harness/pty_session.h"
#include "harness/scratch_directory.h"

namespace melvane::e2e {
namespace {

// Runs short /bin/sh scripts and compares what the harness reports with what those scripts are
// known to do. shell() turns a script into start options, and most tests hand these to a
// PtySession, wait for a text or the exit, and then read the screen, the exit status or the
// terminal modes. The detached test gives the same options to runWithoutTerminal instead. Scripts
// that are signalled or resized keep running until the test has done so; the others end by
// themselves.
StartOptions shell(std::string script) {
  StartOptions options;
  options.program = "/bin/sh";
  options.arguments = {"-c", std::move(script)};
  return options;
}

TEST(HarnessScreen, ReadsCharactersColoursAndBlink) {
  // The raw string leaves the backslashes for printf to decode. 31 selects colour 1, 94 gives 8 +
  // 4 = 12 and 42 gives 2; 5 adds blink and keeps both colours, and 0 clears everything before N.
  // The last three octal bytes are the UTF-8 form of one character, which takes a single cell.
  PtySession session(shell(R"(printf '\033[31mR\033[94;42mB\033[5mK\033[0mN \342\226\221')"));
  ASSERT_EQ(session.waitForExit(), ExitStatus::exited(0));
  const ScreenEmulator& screen = session.screen();
  EXPECT_EQ(screen.rowText(1), "RBKN ░");
  struct Expected {
    int col;
    char32_t character;
    int foreground;
    int background;
    bool blink;
  };
  for (const Expected& e :
       {Expected{1, U'R', 1, kDefaultColour, false}, Expected{2, U'B', 12, 2, false},
        Expected{3, U'K', 12, 2, true}, Expected{4, U'N', kDefaultColour, kDefaultColour, false},
        Expected{6, U'░', kDefaultColour, kDefaultColour, false}}) {
    const Cell cell = screen.cell(1, e.col);
    EXPECT_EQ(cell.character, e.character) << "col " << e.col;
    EXPECT_EQ(cell.foreground, e.foreground) << "col " << e.col;
    EXPECT_EQ(cell.background, e.background) << "col " << e.col;
    EXPECT_EQ(cell.blink, e.blink) << "col " << e.col;
  }
}

TEST(HarnessScreen, TracksCursorPositionVisibilityShapeAndAutowrap) {
  PtySession session(shell(R"(printf '\033[5;10H\033[?25l\033[4 q\033[?7l'; exec sleep 10)"));
  // Autowrap goes off last in the printf, so once it is seen, the position, visibility and shape
  // sent before it have been handled too.
  ASSERT_TRUE(session.waitFor([&] { return !session.screen().autowrap(); }));
  const ScreenEmulator& screen = session.screen();
  EXPECT_EQ(screen.cursor(), (Position{5, 10}));
  EXPECT_FALSE(screen.cursorVisible());
  EXPECT_EQ(screen.cursorShape(), CursorShape::Underline);
  EXPECT_FALSE(session.terminalGivenBack());

  session.signal(SIGTERM);
  EXPECT_EQ(session.waitForExit(), ExitStatus::killedBy(SIGTERM));
}

TEST(HarnessScreen, ShowsWhatWasThereBeforeWithoutCountingItAsReceived) {
  StartOptions options = shell(R"(printf '\033[2;1Hnew')");
  // The carriage return matters: a line feed alone only moves down, and "old prompt" would not
  // begin in column 1, where "new" must overwrite "old".
  options.screenBefore = "old line\r\nold prompt";
  PtySession session(options);
  ASSERT_EQ(session.waitForExit(), ExitStatus::exited(0));
  EXPECT_EQ(session.screen().rowText(1), "old line");
  EXPECT_EQ(session.screen().rowText(2), "new prompt");
  EXPECT_EQ(session.screen().received(), "\x1b[2;1Hnew");
}

TEST(HarnessProcess, ReportsHowTheProgramEnded) {
  struct Case {
    const char* script;
    ExitStatus expected;
  };
  for (const Case& c :
       {Case{"exit 0", ExitStatus::exited(0)}, Case{"exit 255", ExitStatus::exited(255)},
        Case{"kill -TERM $$", ExitStatus::killedBy(SIGTERM)},
        Case{"kill -HUP $$", ExitStatus::killedBy(SIGHUP)}}) {
    // $$ is the shell's own pid, so those scripts die of their own signal.
    PtySession session(shell(c.script));
    EXPECT_EQ(session.waitForExit(), c.expected) << c.script;
  }
}

TEST(HarnessProcess, GivesUpInsteadOfHanging) {
  PtySession session(shell("exec sleep 10"));
  // The script prints nothing and outlives both 50 ms limits, so each wait has to end by its
  // timeout.
  EXPECT_FALSE(session.waitForText("never", 50ms));
  EXPECT_EQ(session.waitForExit(50ms), ExitStatus::running());
}

TEST(HarnessProcess, RefusesAProgramThatCannotStart) {
  StartOptions options;
  options.program = "/nonexistent/program";
  EXPECT_THROW(PtySession session(options), std::system_error);
}

TEST(HarnessTerminal, PassesKeysAsTheirBytes) {
  // "ready" is printed only after raw mode is set. Keys sent earlier could be echoed, and Enter's
  // 0d turned into 0a. dd takes exactly four bytes: three of Up and one of Enter.
  PtySession session(
      shell("stty raw -echo; printf ready; dd bs=1 count=4 2>/dev/null | od -An -tx1"));
  ASSERT_TRUE(session.waitForText("ready"));
  session.send(keys::kUp);
  session.send(keys::kEnter);
  EXPECT_TRUE(session.waitForText("1b 5b 41 0d"));
}

TEST(HarnessTerminal, SeesModesLeftChangedAndModesGivenBack) {
  struct Case {
    const char* script;
    bool restored;
  };
  for (const Case& c :
       {Case{"stty raw -echo", false},
        Case{"saved=$(stty -g); stty raw -echo; stty \"$saved\"", true}, Case{"true", true}}) {
    PtySession session(shell(c.script));
    ASSERT_EQ(session.waitForExit(), ExitStatus::exited(0)) << c.script;
    EXPECT_EQ(static_cast<bool>(session.modesRestored()), c.restored) << c.script;
  }
}

TEST(HarnessTerminal, ResizeReachesTheProgramAsSigwinch) {
  // The shell runs a trap only when its foreground command has ended, hence the short sleeps in
  // the loop.
  PtySession session(shell("trap 'stty size' WINCH; stty size; while :; do sleep 0.05; done"));
  // The trap is set before the first size is printed, so a second size can only come from the
  // signal.
  ASSERT_TRUE(session.waitForText("25 80"));
  session.resize(30, 100);
  EXPECT_TRUE(session.waitForText("30 100"));
  EXPECT_EQ(session.screen().rows(), 30);
  EXPECT_EQ(session.screen().cols(), 100);
}

TEST(HarnessTerminal, SetsTheEnvironmentAndWorkingDirectory) {
  ScratchDirectory directory;
  // The delimiter sh is needed because the script itself contains a parenthesis followed by a
  // quote, which would end a plain raw string.
  StartOptions options = shell(R"sh(printf '%s|%s|%s' "$TERM" "$LANG" "$(pwd -P)")sh");
  options.directory = directory.path();
  PtySession session(options);
  ASSERT_EQ(session.waitForExit(), ExitStatus::exited(0));
  // pwd -P prints the path with symbolic links resolved, so the expected path must be resolved
  // too.
  const std::string where = std::filesystem::canonical(directory.path()).string();
  EXPECT_EQ(session.screen().rowText(1), "xterm-256color|C.UTF-8|" + where);

  options.environment = {{"LANG", "C"}, {"TERM", "linux"}};
  PtySession overridden(options);
  ASSERT_EQ(overridden.waitForExit(), ExitStatus::exited(0));
  EXPECT_EQ(overridden.screen().rowText(1), "linux|C|" + where);
}

TEST(HarnessTerminal, RedirectsStandardOutputToAFile) {
  ScratchDirectory directory;
  StartOptions options = shell("printf file; printf tty >/dev/tty");
  options.standardOutput = directory.path() / "out.txt";
  PtySession session(options);
  ASSERT_EQ(session.waitForExit(), ExitStatus::exited(0));
  EXPECT_EQ(session.screen().rowText(1), "tty");
  EXPECT_EQ(directory.read("out.txt"), "file");
}

TEST(HarnessDetached, RunsWithNoControllingTerminal) {
  // The subshell confines a failed exec, which could otherwise end the whole script, and its
  // redirection keeps the shell's complaint out of the standard error checked below.
  const DetachedRun run = runWithoutTerminal(shell(
      "if (exec </dev/tty) 2>/dev/null; then exit 1; fi; printf out; printf err >&2; exit 7"));
  EXPECT_EQ(run.exit, ExitStatus::exited(7));
  EXPECT_EQ(run.standardOutput, "out");
  EXPECT_EQ(run.standardError, "err");
}

TEST(HarnessFiles, WritesNumberedSongFiles) {
  ScratchDirectory directory;
  EXPECT_EQ(directory.writeSongFiles(2),
            (std::vector<std::string>{"SONG0001.ROL", "SONG0002.ROL"}));
  EXPECT_TRUE(std::filesystem::is_regular_file(directory.path() / "SONG0002.ROL"));
}

}  // namespace
}  // namespace melvane::e2e
