// SPDX-License-Identifier: MIT
// The console's view of a terminal: what the logic needs from a real terminal (or a scripted
// one in tests). The real backend lives behind this: openTerminal in tty_terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "console/keys.h"
#include "console/screen.h"

namespace melvane {

enum class CursorShape { Hidden, Underline, HalfBlock };

using WaitClock = std::chrono::steady_clock;

// An open descriptor of the process, by its number (0 or more); "none" is an empty optional.
class Descriptor {
 public:
  constexpr explicit Descriptor(int number) noexcept : number_(number) {}
  constexpr int number() const noexcept { return number_; }
  friend bool operator==(Descriptor, Descriptor) = default;

 private:
  int number_;
};

// What a key wait is to wake for besides a key: each of the descriptors, once it can be read (or
// is at its end), all waited on at once, and a time.
struct Watch {
  std::vector<Descriptor> readable = {};
  std::optional<WaitClock::time_point> until = {};  // a time to wake at; none for never
};

// How a key wait ended: with a key, a watched descriptor readable, or the time come.
struct Woken {
  enum class By : std::uint8_t { Key, Readable, Time };
  By by = By::Time;
  Key key;  // the key, when by Key

  std::optional<Key> typed() const noexcept {
    return by == By::Key ? std::optional<Key>(key) : std::nullopt;
  }
};

// What must stop and go on with the program around a job stop (the song preview's player),
// told by the terminal, which stops the program.
class JobStopHook {
 public:
  virtual void beforeStop() noexcept = 0;
  virtual void afterContinue() noexcept = 0;

 protected:
  ~JobStopHook() = default;
};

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
  // Sleeps until a key arrives, a watched descriptor can be read or the watched time comes,
  // whichever is first (a key already typed first of all); with nothing watched, only a key ends
  // it. May end the program (a signal, a hang-up).
  virtual Woken await(const Watch& watch) = 0;
  // Throws away every key typed so far.
  virtual void discardKeys() = 0;
  virtual void pause(std::chrono::milliseconds duration) = 0;
  // Stops the program as the shell's suspend key (SIGTSTP) does: the terminal is given back
  // while it is stopped, taken over again and drawn whole once it continues.
  virtual void suspend() = 0;
  // The hook told before every job stop and after the program continues (a SIGTSTP, or
  // suspend()); none with nullptr. It must outlive its time as the hook.
  virtual void setJobStopHook(JobStopHook* hook) noexcept = 0;
  // The last flush at the end of the program: everything shown, the cursor visible again (in
  // the shape it had at start) at the print position, ready to be given back.
  virtual void handBack(const Screen& screen, Position printPosition) = 0;
};

}  // namespace melvane
