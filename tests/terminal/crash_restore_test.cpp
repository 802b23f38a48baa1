// SPDX-License-Identifier: MIT
// The ways out that cannot wait for the program's own end: a crash, std::terminate, and a
// signal that came but was never looked at. Each runs in a child process on a pseudo-terminal;
// the test reads what the child left in it.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <exception>
#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "terminal/renderer.h"
#include "terminal/signals.h"
#include "terminal/tty_session.h"
#include "text/failure.h"

namespace melvane {
namespace {

struct Ended {
  int status = 0;      // as waitpid gives it
  std::string output;  // everything the child wrote to the terminal
  termios modes{};     // the terminal's modes afterwards
};

// Runs the action in a child that has a session on a fresh pseudo-terminal.
Ended runInChild(const std::function<void(TtySession&)>& action, termios& found) {
  int master = -1;
  int slave = -1;
  winsize window{};
  window.ws_row = 25;
  window.ws_col = 80;
  EXPECT_EQ(::openpty(&master, &slave, nullptr, nullptr, &window), 0);
  ::tcgetattr(slave, &found);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(master);
    // The runtime's own words on the way out are not what is tested.
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);
    {
      TtySession session(::dup(slave), GlyphSet::Utf8, std::source_location::current());
      action(session);
    }
    ::_exit(0);
  }
  Ended ended;
  ::waitpid(child, &ended.status, 0);
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  char buffer[4096];
  for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;) ended.output.append(buffer, n);
  ::tcgetattr(slave, &ended.modes);
  ::close(master);
  ::close(slave);
  return ended;
}

::testing::AssertionResult sameModes(const termios& a, const termios& b) {
  if (a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
      a.c_cflag == b.c_cflag) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "the terminal is left in other modes (raw?)";
}

std::size_t countOf(const std::string& text, std::string_view part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

Screen someScreen() {
  Screen screen;
  screen.at(1, 1) = {'A', 0x07};
  return screen;
}

// The restore a crash sends is the one the terminal needs by then: with the cursor's own shape
// back once a shape was set.
TEST(CrashRestore, StdTerminateGivesTheTerminalBackThenAborts) {
  struct Case {
    const char* name;
    CursorShape shape;
    std::string_view restore;
  };
  for (const Case& c : {Case{"no shape set", CursorShape::Hidden, RestoreSequence},
                        Case{"a shape set", CursorShape::Underline, RestoreWithShape}}) {
    SCOPED_TRACE(c.name);
    termios found{};
    const Ended ended = runInChild(
        [&](TtySession& session) {
          session.show(someScreen(), {c.shape, {2, 2}});
          std::terminate();
        },
        found);
    ASSERT_TRUE(WIFSIGNALED(ended.status));
    EXPECT_EQ(WTERMSIG(ended.status), SIGABRT);
    EXPECT_TRUE(ended.output.ends_with(c.restore)) << "the restore was the last thing sent";
    EXPECT_EQ(countOf(ended.output, c.restore), 1U) << "given back once, not again on abort";
    EXPECT_TRUE(sameModes(ended.modes, found));
  }
}

TEST(CrashRestore, AFaultGivesTheTerminalBackThenGoesOnAsBefore) {
  termios found{};
  const Ended ended = runInChild(
      [](TtySession& session) {
        session.show(someScreen(), {});
        // A write to a page that may only be read: a real fault, which the sanitizers' own
        // checks let through, so that whatever handled SIGSEGV before the session sees it.
        void* page = ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        *static_cast<volatile char*>(page) = 1;
      },
      found);
  // Killed by the fault, or (in a sanitizer build) ended by the sanitizer's report.
  EXPECT_FALSE(WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 0);
  EXPECT_EQ(countOf(ended.output, RestoreSequence), 1U);
  EXPECT_TRUE(sameModes(ended.modes, found));
}

TEST(CrashRestore, AnEndingSignalNotLookedAtEndsTheProcessOnceTheSessionIsGone) {
  termios found{};
  const Ended ended = runInChild(
      [](TtySession& session) {
        session.show(someScreen(), {});
        ::raise(SIGTERM);  // noticed by the handler, never by the program
      },
      found);
  ASSERT_TRUE(WIFSIGNALED(ended.status)) << "not the child's own _exit(0)";
  EXPECT_EQ(WTERMSIG(ended.status), SIGTERM);
  EXPECT_TRUE(ended.output.ends_with(RestoreSequence));
  EXPECT_TRUE(sameModes(ended.modes, found));
}

// The handlers have one pipe and one terminal: a second watch while one exists is refused, and
// leaves the first as it was; once the first is gone, another may be made.
TEST(SignalWatchTest, ASecondWatchWhileOneExistsFails) {
  const auto here = std::source_location::current();
  struct sigaction before {};
  ::sigaction(SIGWINCH, nullptr, &before);
  std::optional<SignalWatch> first(std::in_place, here);
  try {
    SignalWatch second(here);
    ADD_FAILURE() << "a second watch was made";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code(), FailureCode::DeviceUnavailable);
  }
  ::raise(SIGWINCH);
  EXPECT_TRUE(first->take().resized) << "the first still watches";
  first.reset();
  struct sigaction after {};
  ::sigaction(SIGWINCH, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler) << "the actions given back as they were";
  EXPECT_NO_THROW(SignalWatch again(here));
}

}  // namespace
}  // namespace melvane
