// SPDX-License-Identifier: MIT
// An exception that is no failure of the program's (a fault in it) still gives the terminal
// back before it goes on to std::terminate.
#include <gtest/gtest.h>

#include "driver/session.h"
#include "support/scripted_terminal.h"
#include "support/temp_dir.h"

namespace melvane {
namespace {

TEST(ProgramFault, AnExceptionThatIsNoFailureGivesTheTerminalBackAndGoesOn) {
  testing::TempDir dir;
  dir.write("SONG.ROL");
  const testing::WorkingDirectory cwd(dir.path());
  testing::ScriptedTerminal terminal;  // no key: the browser's wait throws ScriptEnded
  EXPECT_THROW(runSession(terminal, {}, {true, true, {}}), testing::ScriptEnded);
  EXPECT_TRUE(terminal.handedBack);
}

}  // namespace
}  // namespace melvane
