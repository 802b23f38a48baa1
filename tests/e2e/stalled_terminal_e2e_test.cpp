// SPDX-License-Identifier: MIT
// A terminal that stops reading (flow control, a stalled link) never holds the program: a
// signal still ends it at once, the modes are given back without waiting for the terminal,
// and a terminal that reads again gets the whole restore.
#include <signal.h>

#include <string>

#include <gtest/gtest.h>

#include "harness/fault_run.h"
#include "harness/keys.h"
#include "harness/pty_session.h"
#include "harness/scratch_directory.h"

namespace melvane::e2e {
namespace {

struct StallCase {
  const char* name;
  int signal;
  bool readsAgain;  // the terminal reads again at once after the signal
  int signalsSent;  // sent one after the other
};

void PrintTo(const StallCase& c, std::ostream* out) {
  *out << c.name;
}

class StalledTerminal : public ::testing::TestWithParam<StallCase> {};

TEST_P(StalledTerminal, ASignalStillEndsTheProgramAndTheModesComeBack) {
  const StallCase& c = GetParam();
  ScratchDirectory directory;
  directory.writeSongFiles(230);  // two full pages, turned back and forth
  PtySession session(startIn(directory.path()));
  ASSERT_TRUE(session.waitForRowText(23, "SONG0111"));
  // From the last row of page 1, Down turns to page 2 and Up back: a whole page each time.
  session.send(keys::kEnd);
  bool down = true;
  ASSERT_TRUE(session.stopReadingUntilFull([&] {
    session.send(down ? keys::kDown : keys::kUp);
    down = !down;
  }));

  for (int sent = 0; sent < c.signalsSent; ++sent) session.signal(c.signal);
  // Before, a frame that could not leave waited five seconds, again after each signal, and the
  // modes waited for the terminal to read.
  const ExitStatus ended = c.readsAgain ? session.waitForExit(3s) : session.waitForExitUnread(3s);
  EXPECT_EQ(ended, ExitStatus::killedBy(c.signal));
  EXPECT_TRUE(session.modesRestored());
  if (c.readsAgain) {
    EXPECT_TRUE(session.terminalGivenBack()) << "the restore came through after a cut frame";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, StalledTerminal,
                         ::testing::Values(StallCase{"TermNeverReadAgain", SIGTERM, false, 1},
                                           StallCase{"HupNeverReadAgain", SIGHUP, false, 1},
                                           StallCase{"TermThreeTimesNeverReadAgain", SIGTERM, false,
                                                     3},
                                           StallCase{"TermReadAgainAtOnce", SIGTERM, true, 1},
                                           StallCase{"IntReadAgainAtOnce", SIGINT, true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace melvane::e2e
