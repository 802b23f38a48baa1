// SPDX-License-Identifier: MIT
// Turns the bytes a terminal sends into keys: character codes, and the PC scan codes of the
// cursor block and the function keys, alone and with Shift, Ctrl and Alt, from the escape
// sequences of xterm, VTE, rxvt, the Linux console, screen and tmux. An ESC followed at once by
// any key is Alt with that key, which rxvt sends for Alt with a cursor key too (ESC ESC [ A).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "console/keys.h"

namespace melvane {

class KeyDecoder {
 public:
  enum class Outcome {
    Key,       // the byte completed a key
    NeedMore,  // the byte began or continued a sequence
    NotAKey,   // the byte ended something that is no key (an unknown sequence, a dropped LF)
  };
  struct Result {
    Outcome outcome = Outcome::NeedMore;
    Key key;  // when outcome is Key
    friend bool operator==(Result, Result) = default;
  };

  // Each byte gives at most one key.
  Result feed(std::uint8_t byte) noexcept;

  // Whether an ESC (or two) is waiting for the byte that tells Esc from the start of a sequence.
  bool escapePending() const noexcept {
    return state_ == State::Escape || state_ == State::DoubleEscape;
  }
  // No byte followed the ESC in time: it was the Esc key; two ESCs with nothing after them are
  // one Esc, a key tapped twice. Without a pending ESC, nothing. A sequence already begun
  // (ESC [ or ESC O) is never cut short: it waits for its end.
  std::optional<Key> expire() noexcept;

  void reset() noexcept;

 private:
  enum class State { Ground, Escape, DoubleEscape, Csi, Ss3, LinuxFunction };

  Result ground(std::uint8_t byte) noexcept;
  Result escape(std::uint8_t byte) noexcept;
  Result doubleEscape(std::uint8_t byte) noexcept;
  void beginSequence(State state, bool alt) noexcept;
  Result sequence(std::uint8_t byte) noexcept;
  Result finish(std::optional<Key> key) noexcept;
  std::optional<Key> modified(std::optional<Key> key, Modifiers modifiers) const noexcept;
  Modifiers letterModifiers() const noexcept;
  std::optional<Key> csiKey(std::uint8_t final) const noexcept;
  std::optional<Key> ss3Key(std::uint8_t final) const noexcept;
  int parameter(int index, int absent) const noexcept;

  static constexpr int MaxParameters = 4;

  State state_ = State::Ground;
  bool afterCarriageReturn_ = false;
  std::array<int, MaxParameters> parameters_{};
  int parameterCount_ = 0;    // parameters begun; 0 while none was given
  bool privateForm_ = false;  // a byte like "<", "=", ">", "?" or an intermediate: not a key
  bool alt_ = false;          // the sequence came after an ESC of its own: Alt with the key
};

}  // namespace melvane
