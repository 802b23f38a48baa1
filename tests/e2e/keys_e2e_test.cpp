// SPDX-License-Identifier: MIT
// Keys that Linux users reach for: Ctrl+Z to suspend, Alt with the cursor keys as rxvt sends it
// (ESC before the key's own bytes), the modified keys as xterm sends them, ESC with any key,
// Esc tapped twice, a slower ESC wait by ESCDELAY, and Ctrl+C to leave a window too small to
// show the screen.
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "harness/fault_run.h"
#include "harness/job_control.h"
#include "harness/keys.h"
#include "harness/picture.h"
#include "harness/pty_session.h"
#include "harness/scratch_directory.h"
#include "harness/texts.h"

namespace melvane::e2e {
namespace {

// Starts the program in a pseudo-terminal, sends it raw key bytes and judges it by the screen, the
// bells, the exit status and the playlist file. Most steps wait for something visible before the
// next keys go out. A key that should do nothing leaves nothing to wait for, so the browser tests
// send a plain key after it: once that one's effect shows, the earlier bytes have been read. The
// Ctrl+Z cases run the program as a job under a parent process, while the ESC tests share a
// fixture that tags the first song and counts bells.
constexpr std::string_view kCtrlZ = "\x1a";
// Alt+Up, Alt+Home and Alt+Down (in application mode) of rxvt and urxvt.
constexpr std::string_view kAltKeys[] = {"\x1b\x1b[A", "\x1b\x1b[7~", "\x1b\x1bOB"};
// xterm's Alt+Up, Ctrl+Up, Meta+Up, Alt+Left, Ctrl+Home, Alt+PgDn, Shift+F1; then ESC with
// Enter, "?", Space, Tab, Backspace and ",". None has a use in the browser or at the prompt.
constexpr std::string_view kModifiedKeys[] = {
    "\x1b[1;3A", "\x1b[1;5A", "\x1b[1;9A", "\x1b[1;3D", "\x1b[1;5H", "\x1b[6;3~", "\x1b[1;2P",
    "\x1b\r",    "\x1b?",     "\x1b ",     "\x1b\t",    "\x1b\x7f",  "\x1b,"};

// Cells are told apart by background. Names stand 14 columns apart, five to a row, so SONG0001 to
// SONG0003 begin at columns 1, 15 and 29, and SONG0007 is at row 2, column 15.
constexpr int kTaggedBackground = 5;     // magenta
// The cursor's colour covers a tag's: the ESCDELAY test looks for it on SONG0001, which is tagged.
constexpr int kHighlightBackground = 4;  // the PC's blue
constexpr int kPlainBackground = 0;

// The other options keep their defaults, so a caller can still set the window size or the
// environment on the result before it starts the session.
StartOptions startIn(const ScratchDirectory& directory, std::vector<std::string> arguments = {}) {
  StartOptions options;
  options.directory = directory.path();
  options.arguments = std::move(arguments);
  return options;
}

// ---------------------------------------------------------------------------------------------
// Ctrl+Z.

struct SuspendCase {
  const char* name;
  // Empty starts the browser; anything here makes the test expect the command help, and the two
  // flags below are then not looked at.
  std::vector<std::string> arguments;
  bool browserHelp;
  bool findLine = false;  // the find line open, "2" typed
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's bytes.
void PrintTo(const SuspendCase& suspend, std::ostream* out) {
  *out << suspend.name;
}

class CtrlZ : public ::testing::TestWithParam<SuspendCase> {};

// Brings the program to the case's state, stops it with the key, continues it, and then works it
// to a normal end, which shows that its input and its tag outlived the stop and not just its
// picture.
TEST_P(CtrlZ, StopsLikeSigtstpAndTheWholeScreenComesBackOnContinuing) {
  const SuspendCase& where = GetParam();
  ScratchDirectory directory;
  directory.writeSongFiles(3);
  PtySession session(asJob(startIn(directory, where.arguments)));
  // The session's own pid is the parent's. The wait stores the child's pid here as it polls, with
  // 0 meaning that there is no child yet.
  pid_t job = 0;
  ASSERT_TRUE(session.waitFor([&] { return (job = childOf(session.pid())) != 0; }, kDefaultTimeout,
                              "the program under its parent"));
  // Made as soon as the pid is known, because a failing ASSERT returns from the test at once.
  // Being declared after the session, it is destroyed before it.
  const KillJobIfLeft guard{job, session.pid()};
  const bool commandHelp = !where.arguments.empty();
  if (commandHelp) {
    ASSERT_TRUE(session.waitForRowText(16, "Any comment"));
  } else {
    ASSERT_TRUE(session.waitForRowText(16, "?"));
    session.send(keys::kSpace);  // SONG0001 tagged, the cursor on SONG0002
    ASSERT_TRUE(session.waitFor(
        [&] { return session.screen().cell(1, 15).background == kHighlightBackground; },
        kDefaultTimeout, "the cursor on SONG0002"));
    if (where.browserHelp) {
      session.send("?");
      ASSERT_TRUE(session.waitForRowText(17, "help, press ?"));
    }
    if (where.findLine) {
      session.send("/2");
      ASSERT_TRUE(session.waitForRowText(24, "Find: 2"));
    }
  }
  // Taken only after the waits above; a half-drawn screen would make the later comparison
  // meaningless.
  const Picture before = Picture::of(session.screen());

  session.send(kCtrlZ);
  // 'T' is the state Linux gives a process stopped by a signal.
  ASSERT_TRUE(
      session.waitFor([&] { return stateOf(job) == 'T'; }, kDefaultTimeout, "the program stopped"));
  EXPECT_TRUE(session.waitFor([&] { return static_cast<bool>(session.terminalGivenBack()); },
                              kDefaultTimeout, "the terminal given back"))
      << session.terminalGivenBack().message();

  EXPECT_TRUE(continuesRedrawn(session, job, before));
  EXPECT_FALSE(session.modesRestored()) << "raw mode again";

  if (commandHelp) {
    session.send("x");
    EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
  } else {
    if (where.browserHelp) {
      session.send("x");
      ASSERT_TRUE(session.waitForRowText(1, "SONG0001"));
    }
    if (where.findLine) {
      EXPECT_EQ(session.screen().rowText(24), "Find: 2") << "the find line back";
      // Enter must not follow straight after this: ESC and Enter arriving together count as one
      // key without a use. Waiting for row 24 to empty makes sure the Esc has been taken alone.
      session.send(keys::kEsc);
      ASSERT_TRUE(session.waitFor([&] { return session.screen().rowText(24).empty(); },
                                  kDefaultTimeout, "the find line closed"));
    }
    // The name is typed in small letters and the file appears as LIST. Its one line is the song
    // tagged before the stop.
    session.send(std::string(keys::kEnter) + "list" + std::string(keys::kEnter));
    EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
    EXPECT_EQ(directory.read("LIST"), playlistLine("SONG0001"));
  }
  EXPECT_TRUE(session.terminalGivenBack());
}

INSTANTIATE_TEST_SUITE_P(Where, CtrlZ,
                         ::testing::Values(SuspendCase{"Browser", {}, false},
                                           SuspendCase{"BrowserHelp", {}, true},
                                           SuspendCase{"FindLine", {}, false, true},
                                           SuspendCase{"CommandHelp", {"/?"}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// ESC before a key.

class EscapeForms : public ::testing::Test {
 protected:
  // Six songs are one more than a row holds, so row 2 has a cell that a stray move down could
  // reach.
  EscapeForms() { directory_.writeSongFiles(6); }

  // The first page, SONG0001 tagged and the cursor on SONG0002.
  ::testing::AssertionResult tagTheFirst(PtySession& session) {
    // SONG0006 is the last name, so the list is there before Space is sent. A failure is handed
    // back for the caller's ASSERT to report.
    if (auto shown = session.waitForRowText(2, "SONG0006"); !shown) return shown;
    session.send(keys::kSpace);
    return session.waitFor(
        [&] { return session.screen().cell(1, 15).background == kHighlightBackground; },
        kDefaultTimeout, "the cursor on SONG0002");
  }

  // Counts from the start of the session, so a test either takes the count beforehand and
  // compares, or first makes sure that it is 0.
  int bells(const PtySession& session) const {
    const std::string& received = session.screen().received();
    return static_cast<int>(std::count(received.begin(), received.end(), '\a'));
  }

  ScratchDirectory directory_;
};

TEST_F(EscapeForms, AltWithACursorKeyLeavesTheBrowserWhereItWasAndRingsTheBellAtThePrompt) {
  PtySession session(startIn(directory_));
  ASSERT_TRUE(tagTheFirst(session));
  // Each key goes out whole in one send. Were its first two bytes taken as Esc tapped twice, the
  // browser would end, which the status check below would show.
  for (const std::string_view alt : kAltKeys) session.send(alt);
  // A key of the table after them, to know they were read: the cursor one to the right.
  session.send(keys::kRight);
  ASSERT_TRUE(session.waitFor(
      [&] { return session.screen().cell(1, 29).background == kHighlightBackground; },
      kDefaultTimeout, "the cursor on SONG0003"));
  const ScreenEmulator& screen = session.screen();
  EXPECT_EQ(screen.cell(1, 1).background, kTaggedBackground) << "SONG0001 still tagged";
  EXPECT_EQ(screen.cell(1, 15).background, kPlainBackground);
  EXPECT_EQ(screen.cell(2, 1).background, kPlainBackground) << "no move down";
  EXPECT_EQ(session.status(), ExitStatus::running());

  session.send(keys::kEnter);
  // The prompt's last character is left off because row text comes without trailing blanks; once
  // letters follow, the whole prompt is compared.
  ASSERT_TRUE(session.waitForRowText(1, kWriterPrompt.substr(0, kWriterPrompt.size() - 1)));
  session.send("li");
  ASSERT_TRUE(session.waitForRowText(1, std::string(kWriterPrompt) + "li"));
  const int bellsBefore = bells(session);
  // "st" behind these keys must complete "list": that shows both that they were read and that none
  // changed the line or moved its cursor. The 3 below is the number of entries in kAltKeys and has
  // to change with it.
  for (const std::string_view alt : kAltKeys) session.send(alt);
  session.send("st");
  ASSERT_TRUE(session.waitForRowText(1, std::string(kWriterPrompt) + "list"));
  EXPECT_TRUE(session.waitFor([&] { return bells(session) == bellsBefore + 3; }, kDefaultTimeout,
                              "a bell for each"));
  session.send(keys::kEnter);
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
  EXPECT_EQ(directory_.read("LIST"), playlistLine("SONG0001"));
}

TEST_F(EscapeForms, ModifiedKeysAndEscWithAnyKeyLeaveTheBrowserAsItWasAndRingAtThePrompt) {
  // Used instead of the fixture's directory_, whose six songs leave row 2 with a single name.
  ScratchDirectory directory;
  directory.writeSongFiles(15);  // three full rows: every move has somewhere to go
  PtySession session(startIn(directory));
  ASSERT_TRUE(session.waitForRowText(3, "SONG0015"));
  // Space tags SONG0001 and moves on to SONG0002 at column 15; Down adds five, giving SONG0007.
  session.send(std::string(keys::kSpace) + std::string(keys::kDown));  // on SONG0007, row 2
  ASSERT_TRUE(session.waitFor(
      [&] { return session.screen().cell(2, 15).background == kHighlightBackground; },
      kDefaultTimeout, "the cursor on SONG0007"));
  const Picture before = Picture::of(session.screen());
  for (const std::string_view key : kModifiedKeys) session.send(key);
  // Right and Left after them, to know that they were read: the cursor back where it was.
  session.send(keys::kRight);
  // Column 29 has to be seen first. The cursor already stands on column 15, so waiting only for
  // its return would succeed before any key was read.
  ASSERT_TRUE(session.waitFor(
      [&] { return session.screen().cell(2, 29).background == kHighlightBackground; },
      kDefaultTimeout, "the cursor on SONG0008"));
  session.send(keys::kLeft);
  ASSERT_TRUE(session.waitFor(
      [&] { return session.screen().cell(2, 15).background == kHighlightBackground; },
      kDefaultTimeout, "the cursor on SONG0007 again"));
  EXPECT_TRUE(samePicture(before, Picture::of(session.screen()))) << "no move, no tag, no help";
  EXPECT_EQ(bells(session), 0);
  EXPECT_EQ(session.status(), ExitStatus::running());

  session.send(keys::kEnter);
  ASSERT_TRUE(session.waitForRowText(1, kWriterPrompt.substr(0, kWriterPrompt.size() - 1)));
  session.send("li");
  ASSERT_TRUE(session.waitForRowText(1, std::string(kWriterPrompt) + "li"));
  for (const std::string_view key : kModifiedKeys) session.send(key);
  session.send("st");
  ASSERT_TRUE(session.waitForRowText(1, std::string(kWriterPrompt) + "list"));
  // No earlier count is needed, as the browser part ended with 0 bells: the total must be one for
  // each of the 13 keys.
  EXPECT_TRUE(
      session.waitFor([&] { return bells(session) == static_cast<int>(std::size(kModifiedKeys)); },
                      kDefaultTimeout, "a bell for each"));
  session.send(keys::kEnter);
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
  EXPECT_EQ(directory.read("LIST"), playlistLine("SONG0001"));
}

TEST_F(EscapeForms, EscEnterAtThePromptRingsTheBellAndWritesNothing) {
  PtySession session(startIn(directory_));
  ASSERT_TRUE(tagTheFirst(session));
  session.send(keys::kEnter);
  ASSERT_TRUE(session.waitForRowText(1, kWriterPrompt.substr(0, kWriterPrompt.size() - 1)));
  session.send("list");
  ASSERT_TRUE(session.waitForRowText(1, std::string(kWriterPrompt) + "list"));
  const int bellsBefore = bells(session);
  // Both bytes go in one send, so that they arrive as one key and not as Esc and then Enter.
  session.send("\x1b\r");
  EXPECT_TRUE(session.waitFor([&] { return bells(session) == bellsBefore + 1; }, kDefaultTimeout,
                              "the bell"));
  // A wrongly accepted Enter would need a moment to write the file and exit, so the checks for
  // nothing having happened come after a pause.
  session.pump(300ms);
  EXPECT_EQ(session.status(), ExitStatus::running()) << "still at the prompt";
  EXPECT_FALSE(std::filesystem::exists(directory_.path() / "LIST"));
  EXPECT_EQ(session.screen().rowText(1), std::string(kWriterPrompt) + "list");
  EXPECT_EQ(session.screen().rowText(2), "");
  // Enter alone now writes the playlist, so the typed name was still in place.
  session.send(keys::kEnter);
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
  EXPECT_EQ(directory_.read("LIST"), playlistLine("SONG0001"));
}

TEST_F(EscapeForms, EscTappedTwiceIsOneEsc) {
  PtySession session(startIn(directory_));
  ASSERT_TRUE(tagTheFirst(session));
  // Leaving this way exits with 0 but writes no playlist, although a song is tagged.
  session.send("\x1b\x1b");
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
  EXPECT_TRUE(session.terminalGivenBack());
  EXPECT_FALSE(std::filesystem::exists(directory_.path() / "LIST"));
}

TEST_F(EscapeForms, EscDelayLengthensTheWaitForTheRestOfASequence) {
  StartOptions options = startIn(directory_);
  // ESCDELAY is in milliseconds, so the program holds an ESC for up to ten seconds, far beyond the
  // pause below.
  options.environment = {{"ESCDELAY", "10000"}};
  PtySession session(options);
  ASSERT_TRUE(tagTheFirst(session));
  session.send(keys::kEsc);
  // Far longer than the usual wait: an ESC alone would have ended the browser by now.
  session.pump(400ms);
  EXPECT_EQ(session.status(), ExitStatus::running());
  // Had the ESC been dropped or taken alone, these two bytes could not move the cursor from
  // SONG0002 back to SONG0001.
  session.send("[D");  // with the ESC before them, Left
  EXPECT_TRUE(session.waitFor(
      [&] { return session.screen().cell(1, 1).background == kHighlightBackground; },
      kDefaultTimeout, "the cursor back on SONG0001"));
  session.signal(SIGTERM);
  EXPECT_EQ(session.waitForExit(), ExitStatus::killedBy(SIGTERM));
}

// ---------------------------------------------------------------------------------------------
// The small-terminal notice.

TEST(SmallTerminalNotice, CtrlCEndsItAsSigintDoesOtherKeysWait) {
  for (const int keysBefore : {1, 200}) {  // 200: more than the key queue holds
    SCOPED_TRACE(keysBefore);
    ScratchDirectory directory;
    directory.writeSongFiles(3);
    StartOptions options = startIn(directory);
    // Both sizes are below the 80 x 24 that the notice asks for.
    options.rows = 20;
    options.cols = 60;
    PtySession session(options);
    ASSERT_TRUE(session.waitForText("80 x 24"));
    session.send(std::string(static_cast<std::size_t>(keysBefore), 'x'));
    session.pump(100ms);
    EXPECT_EQ(session.status(), ExitStatus::running()) << "other keys wait";
    // Ctrl+C comes behind the waiting keys, and in the second round behind more of them than the
    // queue takes; it must get through all the same.
    session.send(keys::kCtrlC);
    // The program has to die of the signal itself, not exit with a code, so that its parent sees
    // an interrupt.
    EXPECT_EQ(session.waitForExit(), ExitStatus::killedBy(SIGINT));
    EXPECT_TRUE(session.terminalGivenBack());
  }
}

}  // namespace
}  // namespace melvane::e2e
