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

namespace melvane {

namespace {

// Output that cannot leave for this long is given up (the frame is drawn again later).
constexpr int StallMilliseconds = 5000;
constexpr std::string_view Bell = "\a";

enum class Sent { All, Stalled, Failed };

// One frame in one write, as far as the terminal takes it at once.
Sent writeAll(int fd, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{fd, POLLOUT, 0};
      const int count = ::poll(&ready, 1, StallMilliseconds);
      if (count < 0 && errno == EINTR) continue;
      if (count == 0) return Sent::Stalled;
      if (count < 0 || (ready.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return Sent::Failed;
      continue;
    }
    return Sent::Failed;
  }
  return Sent::All;
}

TerminalSize sizeOf(int fd) noexcept {
  winsize window{};
  if (::ioctl(fd, TIOCGWINSZ, &window) != 0) return MinimumSize;
  // A terminal that does not know its size (a serial line, say) is taken to be big enough.
  return {window.ws_row != 0 ? window.ws_row : MinimumSize.rows,
          window.ws_col != 0 ? window.ws_col : MinimumSize.columns};
}

int millisecondsUntil(std::chrono::steady_clock::time_point until) noexcept {
  const auto left = until - std::chrono::steady_clock::now();
  if (left <= left.zero()) return 0;
  // Rounded up, so that the wait never ends just before the time and turns into a spin.
  const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::min<long long>(milliseconds, 60'000));
}

}  // namespace

TtySession::TtySession(int fd, GlyphSet glyphs, const std::source_location& where)
    : device_(fd, where), signals_(where), renderer_(glyphs), size_(sizeOf(fd)) {
  device_.enter();
  writeAll(device_.fd(), StartSequence);
}

TtySession::~TtySession() {
  if (!handedBack_) writeAll(device_.fd(), renderer_.restoreSequence());
  device_.leave();
}

void TtySession::show(const Screen& screen, const VisibleCursor& cursor) {
  serviceSignals(false);
  frame_.clear();
  if (handedBack_) {
    frame_ += StartSequence;
    handedBack_ = false;
  }
  renderer_.render(screen, cursor, size_, frame_);
  shown_ = screen;
  shownCursor_ = cursor;
  send(frame_);
}

void TtySession::bell() {
  send(Bell);
}

std::optional<Key> TtySession::takeKey() {
  serviceSignals(true);
  readAvailable();
  expireEscape(Clock::now());
  return nextKey();
}

std::optional<Key> TtySession::awaitKey(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    serviceSignals(true);
    readAvailable();
    const auto now = Clock::now();
    expireEscape(now);
    if (auto key = nextKey()) return key;
    // A child's end is news for whoever waits (the song preview updates its status row).
    if (std::exchange(childEnded_, false)) return std::nullopt;
    if (now >= deadline) return std::nullopt;
    const bool room = keys_.size() < KeyCapacity;
    auto wake = deadline;
    if (escapeDeadline_ && room) wake = std::min(wake, *escapeDeadline_);
    sleepUntil(wake, room);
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
    serviceSignals(true);
    sleepUntil(until, false);
  } while (Clock::now() < until);
  serviceSignals(true);
}

void TtySession::handBack(const Screen& screen, Position printPosition) {
  // The window may have changed size since the last signal was looked at.
  size_ = sizeOf(device_.fd());
  frame_.clear();
  renderer_.handBack(screen, printPosition, size_, frame_);
  writeAll(device_.fd(), frame_);
  handedBack_ = true;
}

void TtySession::serviceSignals(bool drawNow) {
  const NoticedSignals noticed = signals_.take();
  childEnded_ = childEnded_ || noticed.childEnded;
  if (noticed.ending != 0) throw ProgramEnd{ProgramEnd::Way::Signal, noticed.ending};
  if (noticed.stop) {
    stopProcess(drawNow);
  } else if (noticed.resumed) {
    takeOver(drawNow);  // continued after a stop that was not ours to see (SIGSTOP)
  } else if (noticed.resized) {
    redraw(drawNow);
  }
}

void TtySession::stopProcess(bool drawNow) {
  // The terminal goes back as it was found, the shell's cursor below the screen.
  frame_.clear();
  if (shown_) {
    renderer_.handBack(*shown_, {ScreenRows, ScreenColumns + 1}, size_, frame_);
  } else {
    frame_ += renderer_.restoreSequence();
  }
  writeAll(device_.fd(), frame_);
  device_.leave();
  signals_.stopProcess();
  const NoticedSignals meanwhile = signals_.take();  // the SIGCONT that woke us, at least
  childEnded_ = childEnded_ || meanwhile.childEnded;
  takeOver(drawNow);
  if (meanwhile.ending != 0) throw ProgramEnd{ProgramEnd::Way::Signal, meanwhile.ending};
}

void TtySession::takeOver(bool drawNow) {
  device_.enter();
  writeAll(device_.fd(), StartSequence);
  redraw(drawNow);
}

void TtySession::redraw(bool drawNow) {
  size_ = sizeOf(device_.fd());
  renderer_.invalidate();
  if (!drawNow || !shown_) return;
  frame_.clear();
  renderer_.render(*shown_, shownCursor_, size_, frame_);
  send(frame_);
}

void TtySession::readAvailable() {
  std::array<std::uint8_t, KeyCapacity> bytes;
  for (;;) {
    // Each byte makes at most one key: reading no more than there is room for leaves the
    // rest in the terminal, where no key is lost.
    const std::size_t room = KeyCapacity - keys_.size();
    if (room == 0) return;
    const ssize_t count = ::read(device_.fd(), bytes.data(), room);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (count <= 0) hangUp();
    for (ssize_t i = 0; i < count; ++i) {
      const KeyDecoder::Result result = decoder_.feed(bytes[static_cast<std::size_t>(i)]);
      if (result.outcome == KeyDecoder::Outcome::Key) keys_.push_back(result.key);
    }
    if (decoder_.escapePending()) {
      escapeDeadline_ = Clock::now() + EscapeWait;  // the ESC was the last byte read
    } else {
      escapeDeadline_.reset();
    }
    if (static_cast<std::size_t>(count) < room) return;
  }
}

void TtySession::expireEscape(Clock::time_point now) {
  if (!escapeDeadline_ || now < *escapeDeadline_ || keys_.size() >= KeyCapacity) return;
  escapeDeadline_.reset();
  if (const auto key = decoder_.expire()) keys_.push_back(*key);
}

std::optional<Key> TtySession::nextKey() {
  // While the terminal is too small to show the screen, keys wait in the queue.
  if (keys_.empty() || tooSmall()) return std::nullopt;
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void TtySession::sleepUntil(Clock::time_point until, bool forInput) {
  std::array<pollfd, 2> watched{{
      {signals_.fd(), POLLIN, 0},
      // Without room for keys only a hang-up is of interest (poll always reports one).
      {device_.fd(), static_cast<short>(forInput ? POLLIN : 0), 0},
  }};
  const int count = ::poll(watched.data(), watched.size(), millisecondsUntil(until));
  if (count <= 0) return;  // the time is up, or a signal came: the caller looks again
  if ((watched[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) hangUp();
}

bool TtySession::tooSmall() const noexcept {
  return size_.rows < MinimumSize.rows || size_.columns < MinimumSize.columns;
}

void TtySession::send(std::string_view bytes) {
  if (bytes.empty()) return;
  switch (writeAll(device_.fd(), bytes)) {
    case Sent::All:
      return;
    case Sent::Stalled:
      renderer_.invalidate();  // part of the frame may be missing: all of it next time
      return;
    case Sent::Failed:
      hangUp();
  }
}

void TtySession::hangUp() {
  throw ProgramEnd{ProgramEnd::Way::Signal, SIGHUP};
}

}  // namespace melvane
