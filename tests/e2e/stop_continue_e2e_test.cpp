// SPDX-License-Identifier: MIT
// The program stopped and continued as a job: it gives the terminal back while stopped, then
// redraws everything and takes keys again.
#include <signal.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include <filesystem>

#include <gtest/gtest.h>

#include "harness/fault_run.h"
#include "harness/job_control.h"
#include "harness/keys.h"
#include "harness/picture.h"
#include "harness/scratch_directory.h"
#include "harness/texts.h"

namespace melvane::e2e {

namespace fs = std::filesystem;
namespace {

// Runs one scenario twice, stopping the program either in the song list or with a half-typed name
// at the playlist prompt. The test starts the program under a parent process, finds the child's
// pid and signals that child directly. The same keys are sent in both cases; only the share sent
// before the stop differs, so both must end with the same playlist file.
struct StopCase {
  const char* name;
  bool atPrompt;
};

void PrintTo(const StopCase& stop, std::ostream* out) {
  *out << stop.name;
}

class StopAndContinue : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopAndContinue, GivesTheTerminalBackWhileStoppedThenRedrawsAllAndTakesKeys) {
  ScratchDirectory directory;
  directory.writeSongFiles(3);
  PtySession session(asJob(startIn(directory.path())));
  pid_t job = 0;
  // The lambda stores the pid as it polls, so job is nonzero once this passes.
  ASSERT_TRUE(session.waitFor([&] { return (job = childOf(session.pid())) != 0; }, kDefaultTimeout,
                              "the program under its parent"));
  // Needed before the next ASSERT, which leaves the test at once when it fails.
  const KillJobIfLeft guard{job, session.pid()};
  ASSERT_TRUE(session.waitForRowText(1, "SONG0001"));
  ASSERT_TRUE(session.waitForRowText(16, "?")) << "the whole page, down to the title's end";
  // Tags the first song, asks for the playlist and types the start of its name.
  std::string typedAfter = std::string(keys::kSpace) + std::string(keys::kEnter) + "list";
  // At the prompt these keys go out now and typedAfter is emptied, so after the stop only "2" and
  // Enter follow.
  if (GetParam().atPrompt) {
    session.send(typedAfter);
    ASSERT_TRUE(session.waitFor(
        [&] {
          return session.screen().rowText(1) == std::string(kWriterPrompt) + "list" &&
                 session.screen().cursorVisible();
        },
        kDefaultTimeout, "the typed name at the prompt"));
    typedAfter.clear();
  }
  // Without this, a program that never changed the modes would pass the later checks.
  ASSERT_FALSE(session.modesRestored()) << "raw mode while the program runs";
  // Taken only once the screen has settled, as the redraw is compared with it.
  const Picture before = Picture::of(session.screen());

  ::kill(job, SIGTSTP);
  ASSERT_TRUE(
      session.waitFor([&] { return stateOf(job) == 'T'; }, kDefaultTimeout, "the program stopped"));
  EXPECT_TRUE(session.waitFor([&] { return static_cast<bool>(session.terminalGivenBack()); },
                              kDefaultTimeout, "the terminal given back"))
      << session.terminalGivenBack().message();
  EXPECT_EQ(stateOf(job), 'T') << "still stopped";

  EXPECT_TRUE(continuesRedrawn(session, job, before));
  EXPECT_FALSE(session.modesRestored()) << "raw mode again";

  session.send(typedAfter + "2" + std::string(keys::kEnter));
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
  EXPECT_TRUE(session.terminalGivenBack());
  // The typed "list" and "2" make one name, even with the stop between them.
  EXPECT_EQ(directory.read("LIST2"), playlistLine("SONG0001"));
}

INSTANTIATE_TEST_SUITE_P(Where, StopAndContinue,
                         ::testing::Values(StopCase{"Browser", false}, StopCase{"Prompt", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace melvane::e2e
