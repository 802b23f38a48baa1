// SPDX-License-Identifier: MIT
#include "terminal/tty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <string>

#include "console/program_end.h"
#include "terminal/tty_terminal.h"
#include "text/failure.h"

namespace melvane {
namespace {

using namespace std::chrono_literals;

// Every wait in these tests is bounded by this.
constexpr int WaitMilliseconds = 3000;

// A pseudo-terminal: the test plays the user at the master side, the session runs on a copy
// of the slave side.
class TtySessionTest : public ::testing::Test {
 protected:
  // 24 rows by 80 columns is just large enough for the session to show screens and hand out keys;
  // SmallTtySessionTest opens a smaller window.
  void SetUp() override { open({24, 80}); }
  // The session goes first, while both sides are still open, so that what it writes on its way out
  // has a terminal to go to. After hangUp() master_ is -1 and is not closed a second time.
  void TearDown() override {
    session_.reset();
    if (master_ >= 0) ::close(master_);
    ::close(slave_);
  }

  // The size is given to openpty itself, so the session finds it when it starts.
  void open(TerminalSize size) {
    winsize window{};
    window.ws_row = static_cast<unsigned short>(size.rows);
    window.ws_col = static_cast<unsigned short>(size.columns);
    ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, &window), 0);
  }

  // The session works on a duplicate, so slave_ stays usable for modes() and unread() after the
  // session is gone. The reference holds until session_ is reset or start() is called again.
  TtySession& start() {
    session_.emplace(::dup(slave_), GlyphSet::Utf8, std::source_location::current());
    return *session_;
  }

  // Call start() first: until raw mode is on, the terminal itself may echo or translate these
  // bytes, such as CR into LF.
  void type(std::string_view bytes) const {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }

  // Waits until the slave side holds the given number of unread bytes.
  void awaitInput(int count) const {
    // Polling no descriptors is a plain sleep of 5 ms. The count must match exactly, so the
    // session must not be reading meanwhile.
    for (int waited = 0; unread() != count && waited < WaitMilliseconds; waited += 5) {
      ::poll(nullptr, 0, 5);
    }
    ASSERT_EQ(unread(), count);
  }

  int unread() const {
    int count = 0;
    ::ioctl(slave_, FIONREAD, &count);
    return count;
  }

  // What the session wrote, read until the text given has come (or the wait ran out).
  std::string output(std::string_view until = {}) {
    std::string bytes;
    for (;;) {
      pollfd ready{master_, POLLIN, 0};
      // The search covers all bytes so far, so a text split between two reads is still found.
      const bool done = !until.empty() && bytes.find(until) != std::string::npos;
      // Until the text has come, each poll may take the full 3000 ms; after that, or with no text
      // given, reading goes on until 50 ms pass in silence. The result can therefore hold more
      // than the text, which lets tests check what follows it.
      if (::poll(&ready, 1, done || until.empty() ? 50 : WaitMilliseconds) <= 0) break;
      char buffer[4096];
      const ssize_t count = ::read(master_, buffer, sizeof buffer);
      if (count <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(count));
    }
    return bytes;
  }

  void hangUp() {
    ::close(master_);
    // Tells TearDown() that the master side is closed already.
    master_ = -1;
  }

  // The modes belong to the terminal, not to a descriptor, so slave_ shows what the session set
  // through its duplicate.
  termios modes() const {
    termios now{};
    ::tcgetattr(slave_, &now);
    return now;
  }

  int master_ = -1;
  int slave_ = -1;
  // Optional, so that a test can end the session midway and look at what it left behind.
  std::optional<TtySession> session_;
};

// Only ProgramEnd is caught; another exception passes through and fails the test.
std::optional<ProgramEnd> endOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const ProgramEnd& end) {
    return end;
  }
  return std::nullopt;
}

// The key that comes within the time, if any.
std::optional<Key> keyWithin(Terminal& terminal, std::chrono::milliseconds limit) {
  return terminal.await({.until = WaitClock::now() + limit}).typed();
}

// Writes the text in row 3 from column 1 on, so "done" fills columns 1 to 4 and a cursor at {3, 5}
// stands right behind it. The text must fit in the row.
Screen screenWith(std::string_view text) {
  Screen screen;
  for (std::size_t i = 0; i < text.size(); ++i) {
    screen.at(3, 1 + static_cast<int>(i)) = {static_cast<std::uint8_t>(text[i]), 0x07};
  }
  return screen;
}

TEST_F(TtySessionTest, EntersRawModeAndGivesTheModesBack) {
  const termios found = modes();
  start();
  const termios raw = modes();
  // Without ICANON bytes arrive before a line is complete; without ISIG Ctrl-C is a byte to read
  // and not a signal.
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
  // With ICRNL off Enter's CR stays CR, and with IXON off Ctrl-S and Ctrl-Q reach the program.
  EXPECT_EQ(raw.c_iflag & (IXON | IXOFF | ICRNL | INLCR), 0u);
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);
  // A read waits for at least one byte and has no timer of its own.
  EXPECT_EQ(raw.c_cc[VMIN], 1);
  EXPECT_EQ(raw.c_cc[VTIME], 0);
  EXPECT_TRUE(output(StartSequence).starts_with(StartSequence));

  session_.reset();
  const termios after = modes();
  EXPECT_EQ(after.c_iflag, found.c_iflag);
  EXPECT_EQ(after.c_oflag, found.c_oflag);
  EXPECT_EQ(after.c_lflag, found.c_lflag);
  EXPECT_EQ(after.c_cflag, found.c_cflag);
  EXPECT_EQ(after.c_cc[VMIN], found.c_cc[VMIN]);
  // Not handed back: the constant restore on the way out.
  EXPECT_TRUE(output(RestoreSequence).ends_with(RestoreSequence));
}

TEST_F(TtySessionTest, KeysArriveDecodedInOrder) {
  TtySession& session = start();
  // Five keys in all: CR and LF together count as one Enter, and 0x7f is Backspace.
  type("\x1b[Aq\r\n\x1b[1;5D\x7f");
  const Key expected[] = {extendedKey(scancode::Up), characterKey('q'),
                          characterKey(keycode::Enter), extendedKey(scancode::CtrlLeft),
                          characterKey(keycode::Backspace)};
  for (const Key key : expected) EXPECT_EQ(keyWithin(session, 3s), key);
  // No sixth key may follow, such as a second Enter from the LF.
  EXPECT_EQ(keyWithin(session, 20ms), std::nullopt);
  EXPECT_EQ(session.takeKey(), std::nullopt);
}

TEST_F(TtySessionTest, LoneEscapeIsEscOnceNothingFollows) {
  TtySession& session = start();
  type("\x1b");
  // ESC could also begin a sequence such as ESC [ A, so the key can be given only once time has
  // passed with no further byte. The wait has to end by itself here, as no more input comes.
  EXPECT_EQ(keyWithin(session, 3s), characterKey(keycode::Esc));
}

TEST_F(TtySessionTest, FullQueueLeavesTheRestInTheTerminal) {
  TtySession& session = start();
  type(std::string(100, 'a'));
  awaitInput(100);
  EXPECT_EQ(session.takeKey(), characterKey('a'));
  // One takeKey() fills the queue to KeyCapacity and then takes one key from it; the bytes beyond
  // that stay unread in the terminal.
  EXPECT_EQ(unread(), 100 - int(TtySession::KeyCapacity));
  // Starts at 1 because one key is taken already. The remaining 99 must all come, so the queue is
  // refilled from the terminal as it empties. ASSERT stops at the first miss instead of waiting 3
  // s for each key after it.
  for (int i = 1; i < 100; ++i) ASSERT_EQ(keyWithin(session, 3s), characterKey('a')) << i;
  EXPECT_EQ(session.takeKey(), std::nullopt);
}

TEST_F(TtySessionTest, DiscardKeysDropsWhatWasTyped) {
  TtySession& session = start();
  type("abc");
  // Without this wait a byte could reach the terminal after the discard and look like a key that
  // survived it.
  awaitInput(3);
  session.discardKeys();
  EXPECT_EQ(unread(), 0);
  EXPECT_EQ(keyWithin(session, 20ms), std::nullopt);
}

TEST_F(TtySessionTest, FirstShowClearsTheWindowAndBellRings) {
  TtySession& session = start();
  // Takes the start sequence out of the way, so the clear found below is from show().
  output(StartSequence);
  session.show(screenWith("hello"), {});
  const std::string frame = output("hello");
  EXPECT_NE(frame.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(frame.find("hello"), std::string::npos);
  session.bell();
  EXPECT_EQ(output("\a"), "\a");
}

TEST_F(TtySessionTest, HangUpEndsTheProgramAsSighup) {
  TtySession& session = start();
  hangUp();
  // The test raises no signal: the session notices the closed master side during its wait and
  // reports that as SIGHUP.
  const auto end = endOf([&] { keyWithin(session, 3s); });
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->way, ProgramEnd::Way::Signal);
  EXPECT_EQ(end->signal, SIGHUP);
  // Giving back a dead terminal neither hangs nor fails.
  session.handBack(Screen{}, {1, 1});
}

TEST_F(TtySessionTest, EndingSignalsEndTheProgramAndDispositionsComeBack) {
  for (const int signo : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    struct sigaction before {};
    ::sigaction(signo, nullptr, &before);
    // The session must be running before the raise, since its handlers are what keeps these
    // signals from ending the test program. The signal is only noted then; the next call,
    // takeKey(), throws the ProgramEnd.
    TtySession& session = start();
    ::raise(signo);
    const auto end = endOf([&] { session.takeKey(); });
    ASSERT_TRUE(end.has_value()) << signo;
    EXPECT_EQ(end->way, ProgramEnd::Way::Signal);
    EXPECT_EQ(end->signal, signo);
    session_.reset();
    struct sigaction after {};
    ::sigaction(signo, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler) << signo;
  }
}

TEST_F(TtySessionTest, SignalIgnoredAtStartStaysIgnored) {
  // As under nohup.
  struct sigaction ignore {};
  // Set before start(), because the disposition found at the start is the one that counts.
  ignore.sa_handler = SIG_IGN;
  struct sigaction before {};
  ::sigaction(SIGHUP, &ignore, &before);
  {
    TtySession& session = start();
    ::raise(SIGHUP);
    EXPECT_FALSE(endOf([&] { session.takeKey(); }).has_value());
    session_.reset();
  }
  // One call does two things: it puts back the disposition from before the test and fetches the
  // one the session left, which must still be SIG_IGN.
  struct sigaction after {};
  ::sigaction(SIGHUP, &before, &after);
  EXPECT_EQ(after.sa_handler, SIG_IGN);
}

TEST_F(TtySessionTest, SignalIsNoticedWhileWaiting) {
  TtySession& session = start();
  ::raise(SIGTERM);
  // The signal came before the pause began, so a pause that heeded only signals arriving during
  // its wait would miss it.
  EXPECT_TRUE(endOf([&] { session.pause(3s); }).has_value());
}

// A wait watches every descriptor it is given at once, with the terminal: whichever of them
// becomes readable wakes it, and none does before.
TEST_F(TtySessionTest, AWaitWatchesSeveralDescriptorsAtOnce) {
  TtySession& session = start();
  int first[2];
  int second[2];
  ASSERT_EQ(::pipe(first), 0);
  ASSERT_EQ(::pipe(second), 0);
  // No time is set, so a wait on this cannot end with By::Time.
  const Watch both{{Descriptor(first[0]), Descriptor(second[0])}, std::nullopt};
  const Watch bothFor20ms{both.readable, WaitClock::now() + 20ms};
  EXPECT_EQ(session.await(bothFor20ms).by, Woken::By::Time) << "neither readable";
  // The second pipe is written first, to show that the wait does not look at the first descriptor
  // alone.
  for (const int writer : {second[1], first[1]}) {
    ASSERT_EQ(::write(writer, "x", 1), 1);
    EXPECT_EQ(session.await(both).by, Woken::By::Readable);
    char byte = 0;
    // The byte is read back, or this pipe would stay readable and wake the next wait in place of
    // the one meant.
    ASSERT_EQ(::read(writer == first[1] ? first[0] : second[0], &byte, 1), 1);
  }
  type("k");
  awaitInput(1);
  EXPECT_EQ(session.await(both).key, characterKey('k')) << "and the terminal with them";
  for (const int fd : {first[0], first[1], second[0], second[1]}) ::close(fd);
}

// Besides a key, a wait wakes for the descriptor it watches (here a pipe whose writer, a child
// process, has ended) and for its time; a key already typed comes first, and a readable
// descriptor stays so until its owner reads it.
TEST_F(TtySessionTest, AWaitEndsWithAKeyAReadableDescriptorOrItsTime) {
  TtySession& session = start();
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // _exit skips destructors, so the child does not hand back the terminal that the parent's
  // session still uses.
  if (child == 0) ::_exit(0);  // the writing end closed with it, as with the song's player
  ::close(ends[1]);
  type("k");
  awaitInput(1);
  const Watch pipeEnd{{Descriptor(ends[0])}, WaitClock::now() + 30s};
  const Woken first = session.await(pipeEnd);
  EXPECT_EQ(first.by, Woken::By::Key);
  EXPECT_EQ(first.key, characterKey('k'));
  const auto begun = WaitClock::now();
  // Nothing was written to the pipe: with both copies of the writing end closed, its end of file
  // counts as readable.
  EXPECT_EQ(session.await(pipeEnd).by, Woken::By::Readable);
  EXPECT_LT(WaitClock::now() - begun, 15s) << "woken by the writer's end";
  EXPECT_EQ(session.await(pipeEnd).by, Woken::By::Readable) << "until read";
  ::close(ends[0]);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const Woken timed = session.await({.until = WaitClock::now() + 20ms});
  EXPECT_EQ(timed.by, Woken::By::Time);
  EXPECT_EQ(timed.typed(), std::nullopt);
}

// The end of a child process is nothing to the terminal: it neither wakes a wait nor changes
// the child's signal.
TEST_F(TtySessionTest, AChildsEndWakesNoWait) {
  struct sigaction before {};
  ::sigaction(SIGCHLD, nullptr, &before);
  TtySession& session = start();
  struct sigaction during {};
  ::sigaction(SIGCHLD, nullptr, &during);
  EXPECT_EQ(during.sa_handler, before.sa_handler);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  const auto begun = WaitClock::now();
  // The child ends at about the start of this wait, so its SIGCHLD falls well within the 300 ms.
  EXPECT_EQ(session.await({.until = begun + 300ms}).by, Woken::By::Time);
  EXPECT_GE(WaitClock::now() - begun, 300ms) << "not woken by the child's end";
  ASSERT_EQ(::waitpid(child, nullptr, 0), child) << "left for its owner to reap";
}

TEST_F(TtySessionTest, ContinueTakesTheTerminalBackAndRedrawsEverything) {
  TtySession& session = start();
  session.show(screenWith("again"), {});
  output("again");
  ::raise(SIGCONT);
  // Continuing is no key, but this call deals with the noted SIGCONT: it sends the start sequence
  // and draws the last screen shown, which the session has kept.
  EXPECT_EQ(session.takeKey(), std::nullopt);
  const std::string redraw = output("again");
  EXPECT_TRUE(redraw.starts_with(StartSequence));
  EXPECT_NE(redraw.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(redraw.find("again"), std::string::npos);
}

TEST_F(TtySessionTest, HandBackPutsTheCursorAtThePrintPosition) {
  TtySession& session = start();
  session.show(screenWith("done"), {CursorShape::Underline, {3, 5}});
  output("done");
  session.handBack(screenWith("done"), {5, 1});
  // Row 5, column 1 is sent as ESC [ 5 H, the column left out because 1 is its default. The cursor
  // must move before the restore sequence, with nothing in between.
  EXPECT_TRUE(output(RestoreWithShape).ends_with("\x1b[5H" + std::string(RestoreWithShape)));
  session_.reset();
  EXPECT_EQ(output(), "") << "handed back once only";
}

TEST_F(TtySessionTest, StopGivesTheTerminalBackAndContinueTakesItAgain) {
  // In a child of its own, so that only the child stops.
  const termios found = modes();
  // The hook notes each call in a pipe: "s" before the stop, "c" after continuing.
  int told[2];
  // Non-blocking, so toldSoFar() returns an empty string when the hook has noted nothing yet.
  ASSERT_EQ(::pipe2(told, O_NONBLOCK), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct Noting final : JobStopHook {
      int fd;
      explicit Noting(int to) : fd(to) {}
      void beforeStop() noexcept override { [[maybe_unused]] auto n = ::write(fd, "s", 1); }
      void afterContinue() noexcept override { [[maybe_unused]] auto n = ::write(fd, "c", 1); }
    } noting(told[1]);
    TtySession& session = start();
    session.setJobStopHook(&noting);
    session.show(screenWith("paused"), {CursorShape::Underline, {3, 7}});
    ::raise(SIGTSTP);
    session.takeKey();
    ::_exit(0);
  }
  ::close(told[1]);
  const auto toldSoFar = [&] {
    char bytes[8];
    const ssize_t count = ::read(told[0], bytes, sizeof bytes);
    return count > 0 ? std::string(bytes, static_cast<std::size_t>(count)) : std::string();
  };
  std::string hook;
  // A process group without a parent in the session does not stop: then the child goes on
  // at once, and the terminal is given back and taken again all the same.
  std::string bytes;
  bool stopped = false;
  int status = 0;
  for (int waited = 0; waited < WaitMilliseconds; waited += 10) {
    // Reading in each round also keeps the child from blocking on a full terminal buffer, and its
    // 50 ms of silence sets the pace of the loop.
    bytes += output();
    // WUNTRACED reports a stop as well as an exit; WNOHANG returns 0 while there is no news, so
    // the loop can go on reading.
    const pid_t seen = ::waitpid(child, &status, WNOHANG | WUNTRACED);
    if (seen == child && WIFSTOPPED(status)) {
      stopped = true;
      EXPECT_EQ(modes().c_lflag, found.c_lflag) << "the modes found, while stopped";
      hook = toldSoFar();
      EXPECT_EQ(hook, "s") << "the hook told before the stop, not yet after";
      ::kill(child, SIGCONT);
    } else if (seen == child) {
      break;
    }
  }
  // Fetches what the child wrote between the last read and its exit.
  bytes += output();
  hook += toldSoFar();
  ::close(told[0]);
  EXPECT_EQ(hook, "sc") << "the hook told before the stop and after continuing";
  // Recorded and not asserted, since whether the child stops depends on the process group the
  // tests run in.
  RecordProperty("stopped", stopped ? "yes" : "no");
  ASSERT_TRUE(WIFEXITED(status)) << "stopped: " << stopped;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const auto givenBack = bytes.find(RestoreWithShape);
  ASSERT_NE(givenBack, std::string::npos);
  // Searched from the restore onwards, so that the start sequence of the session's beginning does
  // not count.
  const auto takenAgain = bytes.find(StartSequence, givenBack);
  ASSERT_NE(takenAgain, std::string::npos);
  EXPECT_NE(bytes.find("paused", takenAgain), std::string::npos) << "drawn again";
  EXPECT_NE(bytes.find("\x1b[3 q", takenAgain), std::string::npos) << "the shape again";
}

class SmallTtySessionTest : public TtySessionTest {
 protected:
  void SetUp() override { open({20, 70}); }
};

TEST_F(SmallTtySessionTest, KeysWaitUntilTheWindowIsLargeEnough) {
  TtySession& session = start();
  type("x");
  awaitInput(1);
  session.show(screenWith("hidden"), {});
  const std::string notice = output("80 x 24");
  EXPECT_NE(notice.find("80 x 24"), std::string::npos);
  EXPECT_EQ(notice.find("hidden"), std::string::npos);
  // The key is there but held back while the window is too small, both in a wait and in a direct
  // take.
  EXPECT_EQ(keyWithin(session, 20ms), std::nullopt);
  EXPECT_EQ(session.takeKey(), std::nullopt);

  winsize window{};
  window.ws_row = 24;
  window.ws_col = 80;
  ASSERT_EQ(::ioctl(master_, TIOCSWINSZ, &window), 0);
  ::raise(SIGWINCH);  // the kernel sends it only to the terminal's own process group
  // The very key typed before the resize: it was kept, not dropped.
  EXPECT_EQ(keyWithin(session, 3s), characterKey('x'));
  // No second show() is needed, as the screen given while the window was too small is drawn now.
  const std::string redraw = output("hidden");
  EXPECT_NE(redraw.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(redraw.find("hidden"), std::string::npos);
}

TEST(TtySession, NoTerminalIsFailure68) {
  const int fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // /dev/null opens without trouble but is no terminal, so it is the constructor that must throw.
  try {
    TtySession session(fd, GlyphSet::Utf8, std::source_location::current());
    FAIL() << "a session on /dev/null";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code(), FailureCode::DeviceUnavailable);
  }
}

TEST(OpenTerminal, WithoutAControllingTerminalIsFailure68) {
  // A child, so that the test program keeps its own terminal, and because setsid fails for a
  // process group leader, which a freshly forked child is not.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setsid();  // a new session has no controlling terminal
    // The exit status carries the result to the parent: 0 for the expected failure, 1 if a
    // terminal was opened, 2 for a failure with another code.
    try {
      const auto terminal = openTerminal();
      ::_exit(1);
    } catch (const Failure& failure) {
      ::_exit(failure.code() == FailureCode::DeviceUnavailable ? 0 : 2);
    }
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace melvane
