// SPDX-License-Identifier: MIT
// Turns the bytes a terminal sends into keys: character codes, and the PC scan codes of the
// cursor block and the function keys, alone and with Shift, Ctrl and Alt, from the escape
// sequences of xterm, VTE, rxvt, the Linux console, screen and tmux, and the keypad as keypad
// transmit mode sends it (terminal/keypad.h). An ESC followed at once by any key is Alt with
// that key, which rxvt sends for Alt with a cursor key too (ESC ESC [ A). A character beyond
// ASCII is one key, given at its first byte; the bytes that continue it give none.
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
    NotAKey,   // the byte ended something that is no key (an unknown sequence, a dropped LF),
               // or continued a character beyond ASCII, whose key came with its first byte
  };
  struct Result {
    Outcome outcome = Outcome::NeedMore;
    Key key;  // when outcome is Key
    friend bool operator==(Result, Result) = default;
  };

  // Each byte gives at most one key.
  Result feed(std::uint8_t byte) noexcept;

  // Whether bytes read so far wait for more: an ESC (or two) for the byte that tells Esc from
  // the start of a sequence, a sequence begun, a character begun.
  bool waiting() const noexcept { return state_ != State::Ground; }
  // No byte followed in time. A lone ESC was the Esc key; two ESCs with nothing after them are
  // one Esc, a key tapped twice. ESC [ or ESC O alone is Alt with "[" or "O"; a sequence cut
  // short further in is dropped, and so is the rest of a character. The next byte is a key of
  // its own.
  std::optional<Key> expire() noexcept;

  void reset() noexcept;

 private:
  // CsiSs3: ESC [ O, which qterminal sends before a letter of the keypad.
  enum class State { Ground, Escape, DoubleEscape, Csi, Ss3, CsiSs3, LinuxFunction, Character };

  Result ground(std::uint8_t byte) noexcept;
  Result escape(std::uint8_t byte) noexcept;
  Result doubleEscape(std::uint8_t byte) noexcept;
  void beginSequence(State state, bool alt) noexcept;
  Result sequence(std::uint8_t byte) noexcept;
  Result beginCharacter(std::uint8_t byte, Key key) noexcept;
  Result character(std::uint8_t byte) noexcept;
  Result finish(std::optional<Key> key) noexcept;
  std::optional<Key> modified(std::optional<Key> key, Modifiers modifiers) const noexcept;
  Modifiers letterModifiers() const noexcept;
  std::optional<Key> csiKey(std::uint8_t final) const noexcept;
  std::optional<Key> ss3Key(std::uint8_t final) const noexcept;
  std::optional<Key> otherKey() const noexcept;
  std::optional<Key> numbered(Modifiers modifiers) const noexcept;
  int parameter(int index, int absent) const noexcept;

  static constexpr int MaxParameters = 4;

  State state_ = State::Ground;
  bool afterCarriageReturn_ = false;
  std::array<int, MaxParameters> parameters_{};
  int parameterCount_ = 0;    // parameters begun; 0 while none was given
  bool privateForm_ = false;  // a byte like "<", "=", ">", "?" or an intermediate: not a key
  bool alt_ = false;          // the sequence came after an ESC of its own: Alt with the key
  int continuations_ = 0;     // the bytes still to come of a character beyond ASCII
  std::uint8_t lowest_ = 0;   // the range the next of them must lie in
  std::uint8_t highest_ = 0;
};

}  // namespace melvane
