// SPDX-License-Identifier: MIT
// The console's view of a terminal: what the logic needs from a real terminal (or a scripted
// one in tests). The real backend lives behind this: openTerminal in tty_terminal.
#pragma once

#include <chrono>
#include <optional>

#include "console/keys.h"
#include "console/screen.h"

namespace melvane {

enum class CursorShape { Hidden, Underline, HalfBlock };

// The limit of awaitKey that has none: it returns with a key only.
inline constexpr std::chrono::milliseconds WaitForever = std::chrono::milliseconds::max();

struct VisibleCursor {
  CursorShape shape = CursorShape::Hidden;
  Position at;  // where it stands while shown
  friend bool operator==(VisibleCursor, VisibleCursor) = default;
};

class Terminal {
 public:
  Terminal() = default;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  virtual ~Terminal() = default;

  // Brings the terminal up to date with the screen and the visible cursor. Writes nothing when
  // nothing changed since the last call.
  virtual void show(const Screen& screen, const VisibleCursor& cursor) = 0;
  virtual void bell() = 0;
  // The oldest key typed, if one is already there; never waits.
  virtual std::optional<Key> takeKey() = 0;
  // Sleeps until a key arrives or the limit passes (WaitForever: until a key arrives), or returns
  // none early once a child process of the program has ended. May end the program (a signal, a
  // hang-up).
  virtual std::optional<Key> awaitKey(std::chrono::milliseconds limit) = 0;
  // Throws away every key typed so far.
  virtual void discardKeys() = 0;
  virtual void pause(std::chrono::milliseconds duration) = 0;
  // Stops the program as the shell's suspend key (SIGTSTP) does: the terminal is given back
  // while it is stopped, taken over again and drawn whole once it continues.
  virtual void suspend() = 0;
  // The last flush at the end of the program: everything shown, the cursor visible again (in
  // the shape it had at start) at the print position, ready to be given back.
  virtual void handBack(const Screen& screen, Position printPosition) = 0;
};

}  // namespace melvane
