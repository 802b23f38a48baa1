// SPDX-License-Identifier: MIT
// The terminal backend at work on an open terminal: raw mode, the signals that concern it, the
// key queue and the renderer. openTerminal runs it on the controlling terminal; tests and
// benchmarks run it on a pseudo-terminal of their own.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "console/terminal.h"
#include "terminal/cp437.h"
#include "terminal/key_decoder.h"
#include "terminal/output.h"
#include "terminal/raw_mode.h"
#include "terminal/renderer.h"
#include "terminal/signals.h"
#include "terminal/tty_terminal.h"

namespace melvane {

class TtySession final : public Terminal {
 public:
  static constexpr std::size_t KeyCapacity = 64;

  // Takes over an open terminal, which is closed when the session ends; failure 68 when it is
  // no terminal. Only one session may exist at a time (the signals have one place to go).
  // escapeWait: how long a lone ESC waits for the rest of a sequence before it is Esc.
  TtySession(int fd, GlyphSet glyphs, const std::source_location& where,
             std::chrono::milliseconds escapeWait = DefaultEscapeWait);
  ~TtySession() override;

  void show(const Screen& screen, const VisibleCursor& cursor) override;
  void bell() override;
  std::optional<Key> takeKey() override;
  Woken await(const Watch& watch) override;
  void discardKeys() override;
  void pause(std::chrono::milliseconds duration) override;
  void suspend() override;
  void setJobStopHook(JobStopHook* hook) noexcept override { jobStopHook_ = hook; }
  void handBack(const Screen& screen, Position printPosition) override;

 private:
  using Clock = std::chrono::steady_clock;

  void enterRaw() noexcept;
  void leaveRaw() noexcept;
  void armCrashRestore() noexcept;
  // Writes until the deadline; a signal that ends the program (or, where asked, stops it) cuts
  // the writing short, and is kept for the next look.
  Sent put(std::string_view bytes, Clock::time_point deadline, bool cutByStop = false) noexcept;
  void serviceSignals(bool drawNow);
  void stopProcess(bool drawNow);
  void takeOver(bool drawNow);
  void redraw(bool drawNow);
  void readAvailable();
  void watchForBreakWhileFull();
  void expireEscape(Clock::time_point now);
  std::optional<Key> nextKey();
  // Whether the watched descriptor (-1: none) can be read.
  bool sleepUntil(std::optional<Clock::time_point> until, bool forInput, int watched = -1);
  bool tooSmall() const noexcept;
  void send(std::string_view bytes);
  [[noreturn]] static void hangUp();

  RawMode device_;       // first in, last out: it owns the descriptor
  SignalWatch signals_;  // the handlers outlast raw mode at both ends
  Renderer renderer_;
  KeyDecoder decoder_;
  std::deque<Key> keys_;
  std::chrono::milliseconds escapeWait_;
  std::optional<Clock::time_point> escapeDeadline_;
  TerminalSize size_;
  std::optional<Screen> shown_;  // the last screen shown, for the redraw after a resize
  VisibleCursor shownCursor_;
  bool handedBack_ = false;
  JobStopHook* jobStopHook_ = nullptr;
  std::string frame_;
};

}  // namespace melvane
