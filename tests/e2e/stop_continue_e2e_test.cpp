// SPDX-License-Identifier: MIT
// The program stopped and continued as a job: it gives the terminal back while stopped, then
// redraws everything and takes keys again.
#include <signal.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fault_support.h"
#include "support/process_table.h"

namespace melvane::e2e {
namespace {

using testing::childOf;
using testing::parentOf;
using testing::stateOf;

// Kills the job should a failed test leave it behind; only while it is still the child of its
// parent, which the test has not reaped, so that the number cannot name another process.
struct KillJobIfLeft {
  pid_t job;
  pid_t parent;
  ~KillJobIfLeft() {
    if (job > 0 && parentOf(job) == parent) ::kill(job, SIGKILL);
  }
};

// What the terminal shows, to compare one moment with another.
struct Picture {
  std::vector<Cell> cells;
  bool cursorVisible = false;
  Position cursor;
  CursorShape shape = CursorShape::Block;

  static Picture of(const ScreenEmulator& screen) {
    Picture picture;
    for (int row = 1; row <= screen.rows(); ++row) {
      for (int col = 1; col <= screen.cols(); ++col) picture.cells.push_back(screen.cell(row, col));
    }
    picture.cursorVisible = screen.cursorVisible();
    picture.cursor = screen.cursor();
    picture.shape = screen.cursorShape();
    return picture;
  }
};

::testing::AssertionResult samePicture(const Picture& expected, const Picture& actual) {
  for (std::size_t i = 0; i < expected.cells.size() && i < actual.cells.size(); ++i) {
    const Cell& a = expected.cells[i];
    const Cell& b = actual.cells[i];
    if (a.character != b.character || a.foreground != b.foreground ||
        a.background != b.background || a.blink != b.blink) {
      return ::testing::AssertionFailure()
             << "row " << i / 80 + 1 << ", col " << i % 80 + 1 << " shows U+" << std::hex
             << static_cast<unsigned>(b.character) << std::dec << " " << b.foreground << " on "
             << b.background << " instead of U+" << std::hex << static_cast<unsigned>(a.character)
             << std::dec << " " << a.foreground << " on " << a.background;
    }
  }
  if (expected.cursorVisible != actual.cursorVisible) {
    return ::testing::AssertionFailure() << "the cursor's visibility differs";
  }
  if (expected.cursorVisible &&
      (expected.cursor != actual.cursor || expected.shape != actual.shape)) {
    return ::testing::AssertionFailure() << "the cursor is at " << actual.cursor << " instead of "
                                         << expected.cursor << " or of another shape";
  }
  return ::testing::AssertionSuccess();
}

// What the bytes show on a screen that something else had filled completely.
Picture shownOverOther(std::string_view bytes) {
  ScreenEmulator replay(25, 80);
  replay.preload(std::string(25 * 80, '#'));
  replay.feed(bytes);
  return Picture::of(replay);
}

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
  ASSERT_TRUE(session.waitFor([&] { return (job = childOf(session.pid())) != 0; }, kDefaultTimeout,
                              "the program under its parent"));
  const KillJobIfLeft guard{job, session.pid()};
  ASSERT_TRUE(session.waitForRowText(1, "SONG0001"));
  ASSERT_TRUE(session.waitForRowText(16, "?")) << "the whole page, down to the title's end";
  // Tags the first song, asks for the playlist and types the start of its name.
  std::string typedAfter = std::string(keys::kSpace) + std::string(keys::kEnter) + "list";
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
  ASSERT_FALSE(session.modesRestored()) << "raw mode while the program runs";
  const Picture before = Picture::of(session.screen());

  ::kill(job, SIGTSTP);
  ASSERT_TRUE(
      session.waitFor([&] { return stateOf(job) == 'T'; }, kDefaultTimeout, "the program stopped"));
  EXPECT_TRUE(session.waitFor([&] { return static_cast<bool>(session.terminalGivenBack()); },
                              kDefaultTimeout, "the terminal given back"))
      << session.terminalGivenBack().message();
  EXPECT_EQ(stateOf(job), 'T') << "still stopped";

  const std::size_t continuedAt = session.screen().received().size();
  ::kill(job, SIGCONT);
  const auto redrawn = [&] {
    return static_cast<bool>(
        samePicture(before, shownOverOther(session.screen().received().substr(continuedAt))));
  };
  EXPECT_TRUE(session.waitFor(redrawn, kDefaultTimeout, "the whole screen drawn again"))
      << samePicture(before, shownOverOther(session.screen().received().substr(continuedAt)))
             .message();
  EXPECT_FALSE(session.modesRestored()) << "raw mode again";

  session.send(typedAfter + "2" + std::string(keys::kEnter));
  EXPECT_EQ(session.waitForExit(), ExitStatus::exited(0));
  EXPECT_TRUE(session.terminalGivenBack());
  EXPECT_EQ(directory.read("LIST2"), playlistLine("SONG0001"));
}

INSTANTIATE_TEST_SUITE_P(Where, StopAndContinue,
                         ::testing::Values(StopCase{"Browser", false}, StopCase{"Prompt", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace melvane::e2e
