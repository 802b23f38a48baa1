// SPDX-License-Identifier: MIT
#include "terminal/tty_session.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <utility>

#include "console/program_end.h"
#include "terminal/output.h"

static_assert(melvane::InterruptSignal == SIGINT, "Ctrl+C as a key must end the program as SIGINT");

namespace melvane {

namespace {

// A frame that cannot leave for this long is given up (it is drawn again whole later).
constexpr std::chrono::milliseconds StallWait{5000};
// The last bytes at the end, and those before a stop, get this long: the program must end
// (or stop) within about a second of being told, whatever the terminal does.
constexpr std::chrono::milliseconds HandBackWait{500};
constexpr std::string_view Bell = "\a";

TerminalSize sizeOf(int fd) noexcept {
  winsize window{};
  if (::ioctl(fd, TIOCGWINSZ, &window) != 0) return MinimumSize;
  // A terminal that does not know its size (a serial line, say) is taken to be big enough.
  return {window.ws_row != 0 ? window.ws_row : MinimumSize.rows,
          window.ws_col != 0 ? window.ws_col : MinimumSize.columns};
}

}  // namespace

TtySession::TtySession(int fd, GlyphSet glyphs, const std::source_location& where,
                       std::chrono::milliseconds escapeWait)
    : device_(fd, where),
      signals_(where),
      renderer_(glyphs),
      escapeWait_(escapeWait),
      size_(sizeOf(fd)) {
  enterRaw();
  writeBefore(StartSequence, Clock::now() + StallWait, CutBy::Ending);
}

TtySession::~TtySession() {
  if (!handedBack_) {
    writeBefore(renderer_.restoreSequence(), Clock::now() + HandBackWait, CutBy::Ending);
  }
  leaveRaw();
}

void TtySession::enterRaw() noexcept {
  device_.enter();
  armCrashRestore();
}

void TtySession::leaveRaw() noexcept {
  signals_.disarmCrashRestore();
  device_.leave();
}

void TtySession::armCrashRestore() noexcept {
  signals_.armCrashRestore(device_.fd(), device_.saved(), renderer_.restore());
}

void TtySession::show(const Screen& screen, const VisibleCursor& cursor) {
  serviceSignals(Draw::Later);
  frame_.clear();
  if (handedBack_) {
    frame_ += StartSequence;
    handedBack_ = false;
  }
  renderer_.render(screen, cursor, size_, frame_);
  shown_ = screen;
  shownCursor_ = cursor;
  sendFrame(frame_);
  armCrashRestore();  // a cursor shape set by this frame is given back by a crash too
}

void TtySession::bell() {
  sendFrame(Bell);
}

std::optional<Key> TtySession::takeKey() {
  serviceSignals(Draw::Now);
  readAvailable();
  expireEscape(Clock::now());
  return nextKey();
}

Woken TtySession::await(const Watch& watch) {
  // Watching nothing wakes for nothing but a key, a signal or a hang-up.
  bool readable = false;
  for (;;) {
    serviceSignals(Draw::Now);
    readAvailable();
    const auto now = Clock::now();
    expireEscape(now);
    if (auto key = nextKey()) return {Woken::By::Key, *key};
    if (readable) return {Woken::By::Readable, {}};
    if (watch.until && now >= *watch.until) return {Woken::By::Time, {}};
    const bool room = keys_.size() < KeyCapacity;
    std::optional<Clock::time_point> wake = watch.until;
    // The lone ESC's short wait is the one timed wait while idle.
    if (escapeDeadline_ && room) wake = wake ? std::min(*wake, *escapeDeadline_) : *escapeDeadline_;
    // Behind the small-terminal notice a full queue still lets a Ctrl+C through.
    readable =
        sleepUntil(wake, room || tooSmall() ? Listen::Input : Listen::HangUpOnly, watch.readable);
  }
}

void TtySession::discardKeys() {
  keys_.clear();
  decoder_.reset();
  escapeDeadline_.reset();
  ::tcflush(device_.fd(), TCIFLUSH);
}

void TtySession::pause(std::chrono::milliseconds duration) {
  const auto until = Clock::now() + duration;
  do {
    serviceSignals(Draw::Now);
    sleepUntil(until, Listen::HangUpOnly);
  } while (Clock::now() < until);
  serviceSignals(Draw::Now);
}

void TtySession::suspend() {
  // As SIGTSTP does: nothing, when whoever started the program has it ignored.
  struct sigaction current {};
  if (::sigaction(SIGTSTP, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) return;
  stopProcess(Draw::Now);
}

void TtySession::handBack(const Screen& screen, Position printPosition) {
  // The window may have changed size since the last signal was looked at.
  size_ = sizeOf(device_.fd());
  frame_.clear();
  renderer_.handBack(screen, printPosition, size_, frame_);
  handBackWithin(frame_);
  handedBack_ = true;
}

void TtySession::handBackWithin(std::string_view frame) noexcept {
  const auto deadline = Clock::now() + HandBackWait;
  // Should the whole frame not leave in time, the restore at its end is tried alone; a frame
  // cut short ends inside an escape sequence at worst, which the restore's first ESC ends.
  if (writeBefore(frame, deadline, CutBy::Ending) != Sent::All) {
    writeBefore(renderer_.restoreSequence(), deadline, CutBy::Ending);
  }
}

Sent TtySession::writeBefore(std::string_view bytes, Clock::time_point deadline,
                             CutBy cut) noexcept {
  for (;;) {
    const Sent sent = writeAll(device_.fd(), bytes, deadline, signals_.fd());
    if (sent != Sent::Signalled) return sent;
    // Seen to where the program can look next: only an end (or a stop, where asked) cuts the
    // writing short.
    const NoticedSignals noticed = signals_.take();
    signals_.putBack(noticed);
    if (noticed.ending != 0 || (cut == CutBy::EndingOrStop && noticed.stop)) return sent;
  }
}

void TtySession::sendFrame(std::string_view bytes) {
  if (bytes.empty()) return;
  switch (writeBefore(bytes, Clock::now() + StallWait, CutBy::EndingOrStop)) {
    case Sent::All:
      return;
    case Sent::Stalled:
    case Sent::Signalled:
      renderer_.invalidate();  // part of the frame may be missing: all of it next time
      if (const NoticedSignals noticed = signals_.take(); noticed.ending != 0) {
        throw ProgramEnd{ProgramEnd::Way::Signal, noticed.ending};
      } else {
        signals_.putBack(noticed);  // a stop, seen to where the program looks next
      }
      return;
    case Sent::Failed:
      hangUp();
  }
}

void TtySession::serviceSignals(Draw draw) {
  const NoticedSignals noticed = signals_.take();
  if (noticed.ending != 0) throw ProgramEnd{ProgramEnd::Way::Signal, noticed.ending};
  if (noticed.stop) {
    stopProcess(draw);
  } else if (noticed.resumed) {
    takeOver(draw);  // continued after a stop that was not ours to see (SIGSTOP)
  } else if (noticed.resized) {
    redraw(draw);
  }
}

void TtySession::stopProcess(Draw draw) {
  // The terminal goes back as it was found, the shell's cursor below the screen.
  frame_.clear();
  if (shown_) {
    renderer_.handBack(*shown_, {ScreenRows, ScreenColumns + 1}, size_, frame_);
  } else {
    frame_ += renderer_.restoreSequence();
  }
  handBackWithin(frame_);
  renderer_.invalidate();
  leaveRaw();
  const NoticedSignals first = signals_.take();
  if (first.ending != 0) {
    // Told to end before the stop came about: the end wins.
    takeOver(Draw::Later);
    throw ProgramEnd{ProgramEnd::Way::Signal, first.ending};
  }
  // What runs beside the program (the song's player) stops with it and goes on with it.
  if (jobStopHook_ != nullptr) jobStopHook_->beforeStop();
  signals_.stopProcess();
  if (jobStopHook_ != nullptr) jobStopHook_->afterContinue();
  const NoticedSignals meanwhile = signals_.take();  // the SIGCONT that woke us, at least
  takeOver(draw);
  if (meanwhile.ending != 0) throw ProgramEnd{ProgramEnd::Way::Signal, meanwhile.ending};
}

void TtySession::takeOver(Draw draw) {
  enterRaw();
  writeBefore(StartSequence, Clock::now() + StallWait, CutBy::Ending);
  redraw(draw);
}

void TtySession::redraw(Draw draw) {
  size_ = sizeOf(device_.fd());
  renderer_.invalidate();
  if (draw == Draw::Later || !shown_) return;
  frame_.clear();
  renderer_.render(*shown_, shownCursor_, size_, frame_);
  sendFrame(frame_);
}

void TtySession::readAvailable() {
  std::array<std::uint8_t, KeyCapacity> bytes;
  for (;;) {
    // Each byte makes at most one key: reading no more than there is room for leaves the
    // rest in the terminal, where no key is lost.
    const std::size_t room = KeyCapacity - keys_.size();
    // A user shut in by the small-terminal notice may well have filled the queue by now; what
    // comes after it is read only to find a Ctrl+C and is otherwise lost, so that one can leave.
    const bool full = room == 0;
    if (full && !tooSmall()) return;
    const std::size_t asked = full ? bytes.size() : room;
    const std::size_t count = readSome(std::span(bytes).first(asked));
    for (std::size_t i = 0; i < count; ++i) {
      const KeyDecoder::Result result = decoder_.feed(bytes[i]);
      if (result.outcome != KeyDecoder::Outcome::Key) continue;
      if (!full) {
        keys_.push_back(result.key);
      } else if (result.key == characterKey(keycode::CtrlC)) {
        throw ProgramEnd{ProgramEnd::Way::Signal, SIGINT};
      }
    }
    if (!full && count > 0) {
      if (decoder_.waiting()) {
        escapeDeadline_ = Clock::now() + escapeWait_;  // from the last byte read
      } else {
        escapeDeadline_.reset();
      }
    }
    if (count < asked) return;
  }
}

std::size_t TtySession::readSome(std::span<std::uint8_t> into) {
  for (;;) {
    const ssize_t count = ::read(device_.fd(), into.data(), into.size());
    if (count > 0) return static_cast<std::size_t>(count);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    hangUp();
  }
}

void TtySession::expireEscape(Clock::time_point now) {
  if (!escapeDeadline_ || now < *escapeDeadline_ || keys_.size() >= KeyCapacity) return;
  escapeDeadline_.reset();
  if (const auto key = decoder_.expire()) keys_.push_back(*key);
}

std::optional<Key> TtySession::nextKey() {
  // While the terminal is too small to show the screen, keys wait in the queue; only Ctrl+C
  // works, as SIGINT, for a user who cannot make the window larger.
  if (tooSmall()) {
    if (std::find(keys_.begin(), keys_.end(), characterKey(keycode::CtrlC)) != keys_.end()) {
      throw ProgramEnd{ProgramEnd::Way::Signal, SIGINT};
    }
    return std::nullopt;
  }
  if (keys_.empty()) return std::nullopt;
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

bool TtySession::sleepUntil(std::optional<Clock::time_point> until, Listen listen,
                            std::span<const Descriptor> watched) {
  // The signal pipe and the terminal, then each descriptor watched, all in one poll.
  constexpr std::size_t Own = 2;
  fds_.assign({
      {signals_.fd(), POLLIN, 0},
      // Without room for keys only a hang-up is of interest (poll always reports one).
      {device_.fd(), static_cast<short>(listen == Listen::Input ? POLLIN : 0), 0},
  });
  for (const Descriptor descriptor : watched) fds_.push_back({descriptor.number(), POLLIN, 0});
  const int timeout = until ? millisecondsUntil(*until) : -1;
  const int count = ::poll(fds_.data(), fds_.size(), timeout);
  if (count <= 0) return false;  // the time is up, or a signal came: the caller looks again
  if ((fds_[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) hangUp();
  // At its end, or closed under us, it is readable too: whoever watches it reads that.
  return std::any_of(fds_.begin() + Own, fds_.end(),
                     [](const pollfd& watchedOne) { return watchedOne.revents != 0; });
}

bool TtySession::tooSmall() const noexcept {
  return size_.rows < MinimumSize.rows || size_.columns < MinimumSize.columns;
}

void TtySession::hangUp() {
  throw ProgramEnd{ProgramEnd::Way::Signal, SIGHUP};
}

}  // namespace melvane
