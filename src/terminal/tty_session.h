// SPDX-License-Identifier: MIT
// The terminal backend at work on an open terminal: raw mode, the signals that concern it, the
// key queue and the renderer. openTerminal runs it on the controlling terminal; tests and
// benchmarks run it on a pseudo-terminal of their own.
#pragma once

#include <poll.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <source_location>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
  // escapeWait: how long a lone ESC waits for the rest of a sequence before it is Esc (and a
  // sequence or character begun waits for its rest before it is given up).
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

  // Whether what a signal calls for (a redraw after a resize or a continue) is drawn at once,
  // or left for the next show(), which draws anyway.
  enum class Draw : bool { Later, Now };
  // What, besides its deadline, cuts a write short: a signal that ends the program, or a stop as
  // well.
  enum class CutBy : bool { Ending, EndingOrStop };
  // What a sleep wakes for on the terminal: its input, or (without room for keys) a hang-up only.
  enum class Listen : bool { HangUpOnly, Input };

  void enterRaw() noexcept;
  void leaveRaw() noexcept;
  void armCrashRestore() noexcept;
  // The one write to the terminal: until the deadline, or until a signal that `cut` names comes
  // (it is kept for the next look).
  Sent writeBefore(std::string_view bytes, Clock::time_point deadline, CutBy cut) noexcept;
  // A frame or the bell: one that cannot leave for a while is given up and drawn whole later;
  // an ending signal meanwhile ends the program, a stop is seen to where it looks next.
  void sendFrame(std::string_view bytes);
  // The terminal given back with its last frame, within the hand-back's deadline.
  void handBackWithin(std::string_view frame) noexcept;
  void serviceSignals(Draw draw);
  void stopProcess(Draw draw);
  void takeOver(Draw draw);
  void redraw(Draw draw);
  void readAvailable();
  // What the terminal holds, up to the size given; none when it holds nothing.
  std::size_t readSome(std::span<std::uint8_t> into);
  void expireEscape(Clock::time_point now);
  std::optional<Key> nextKey();
  // Sleeps until the time (none: for ever), a signal, the terminal's input or hang-up, or one of
  // the watched descriptors readable; says whether it was that.
  bool sleepUntil(std::optional<Clock::time_point> until, Listen listen,
                  std::span<const Descriptor> watched = {});
  bool tooSmall() const noexcept;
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
  std::vector<pollfd> fds_;  // what the last sleep waited on, kept for its room
};

}  // namespace melvane
