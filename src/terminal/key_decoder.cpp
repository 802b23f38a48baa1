// SPDX-License-Identifier: MIT
#include "terminal/key_decoder.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

#include "terminal/keypad.h"

namespace melvane {

namespace {

constexpr std::uint8_t Escape = 0x1B;
constexpr std::uint8_t CarriageReturn = 13;
constexpr std::uint8_t LineFeed = 10;
constexpr std::uint8_t Delete = 127;
constexpr int MaxParameterValue = 9999;
constexpr int OtherKeys = 27;  // the number of ESC [ 27 ; m ; c ~

// The xterm modifier parameter is 1 plus a bit set: 1 Shift, 2 Alt, 4 Ctrl, 8 Meta.
constexpr Modifiers xtermModifiers(int parameter) noexcept {
  if (parameter < 2) return {};
  const int bits = parameter - 1;
  return {.shift = (bits & 1) != 0, .ctrl = (bits & 4) != 0, .alt = (bits & (2 | 8)) != 0};
}

constexpr bool isFinal(std::uint8_t byte) noexcept {
  return byte >= 0x40 && byte <= 0x7E;
}

// Keys common to the CSI and SS3 forms, by their final letter.
std::optional<Key> cursorLetter(std::uint8_t final) noexcept {
  switch (final) {
    case 'A':
      return extendedKey(scancode::Up);
    case 'B':
      return extendedKey(scancode::Down);
    case 'C':
      return extendedKey(scancode::Right);
    case 'D':
      return extendedKey(scancode::Left);
    case 'H':
      return extendedKey(scancode::Home);
    case 'F':
      return extendedKey(scancode::End);
    case 'E':  // xterm's keypad 5 with NumLock off, "Begin"
      return extendedKey(scancode::Keypad5);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return extendedKey(static_cast<std::uint8_t>(scancode::F1 + (final - 'P')));
    default:
      return std::nullopt;
  }
}

// A key of ESC [ n ~, and whether its number holds Shift.
struct NumberedKey {
  Key key;
  bool shift = false;
};

// The VT220 numbers of ESC [ n ~ (and rxvt's ESC [ n ^, $ and @).
std::optional<Key> vt220Key(int number) noexcept {
  switch (number) {
    case 1:  // Linux console, screen and tmux
    case 7:  // rxvt
      return extendedKey(scancode::Home);
    case 2:
      return extendedKey(scancode::Ins);
    case 3:
      return extendedKey(scancode::Del);
    case 4:  // Linux console, screen and tmux
    case 8:  // rxvt
      return extendedKey(scancode::End);
    case 5:
      return extendedKey(scancode::PgUp);
    case 6:
      return extendedKey(scancode::PgDn);
    case 23:
      return extendedKey(scancode::F11);
    case 24:
      return extendedKey(scancode::F12);
    default:
      break;
  }
  if (number >= 11 && number <= 15) {  // F1 to F5 of rxvt and the older xterm
    return extendedKey(static_cast<std::uint8_t>(scancode::F1 + (number - 11)));
  }
  if (number >= 17 && number <= 21) {  // F6 to F10: 16 is skipped
    return extendedKey(static_cast<std::uint8_t>(scancode::F1 + 5 + (number - 17)));
  }
  return std::nullopt;
}

std::optional<NumberedKey> numberedKey(int number) noexcept {
  // rxvt's Shift+F3 to Shift+F10 go on from F12 (its Shift+F1 and F2 are F11 and F12): 25,
  // 26, 28, 29, 31 to 34.
  constexpr int rxvtShifted[] = {25, 26, 28, 29, 31, 32, 33, 34};
  for (std::size_t i = 0; i < std::size(rxvtShifted); ++i) {
    if (number == rxvtShifted[i]) {
      return NumberedKey{extendedKey(static_cast<std::uint8_t>(scancode::F1 + 2 + i)), true};
    }
  }
  if (const auto key = vt220Key(number)) return NumberedKey{*key};
  return std::nullopt;
}

// The bytes of a character beyond ASCII that follow its first, and the range of the second
// (UTF-8 without overlong forms, surrogates or code points past U+10FFFF); none for a byte
// that begins no character.
struct CharacterForm {
  int continuations = 0;
  std::uint8_t lowest = 0x80;
  std::uint8_t highest = 0xBF;
};

constexpr CharacterForm characterForm(std::uint8_t first) noexcept {
  if (first >= 0xC2 && first <= 0xDF) return {1};
  if (first == 0xE0) return {2, 0xA0, 0xBF};
  if (first == 0xED) return {2, 0x80, 0x9F};
  if (first >= 0xE1 && first <= 0xEF) return {2};
  if (first == 0xF0) return {3, 0x90, 0xBF};
  if (first >= 0xF1 && first <= 0xF3) return {3};
  if (first == 0xF4) return {3, 0x80, 0x8F};
  return {0};
}

constexpr int AsciiEnd = 0x80;

// rxvt's lower-case letters for the cursor keys: ESC [ a is Shift+Up, ESC O a is Ctrl+Up.
constexpr bool isRxvtCursorLetter(std::uint8_t final) noexcept {
  return final >= 'a' && final <= 'd';
}
constexpr std::uint8_t upperCase(std::uint8_t letter) noexcept {
  return static_cast<std::uint8_t>(letter - 'a' + 'A');
}

}  // namespace

KeyDecoder::Result KeyDecoder::feed(std::uint8_t byte) noexcept {
  const bool afterCarriageReturn = std::exchange(afterCarriageReturn_, false);
  switch (state_) {
    case State::Ground:
      if (afterCarriageReturn && byte == LineFeed) return {Outcome::NotAKey, {}};
      return ground(byte);
    case State::Escape:
      return escape(byte);
    case State::DoubleEscape:
      return doubleEscape(byte);
    case State::Csi:
    case State::Ss3:
    case State::CsiSs3:
    case State::LinuxFunction:
      return sequence(byte);
    case State::Character:
      return character(byte);
  }
  return {Outcome::NotAKey, {}};
}

std::optional<Key> KeyDecoder::expire() noexcept {
  const State state = std::exchange(state_, State::Ground);
  switch (state) {
    case State::Escape:
    case State::DoubleEscape:
      return characterKey(keycode::Esc);
    case State::Csi:
    case State::Ss3:
      // A byte came after ESC [ or ESC O: a sequence cut short, no key.
      if (parameterCount_ > 0 || privateForm_) return std::nullopt;
      return altKey(state == State::Csi ? '[' : 'O');
    default:
      return std::nullopt;
  }
}

void KeyDecoder::reset() noexcept {
  *this = KeyDecoder();
}

KeyDecoder::Result KeyDecoder::ground(std::uint8_t byte) noexcept {
  switch (byte) {
    case 0:  // Ctrl+Space: no key of the PC keyboard
      return {Outcome::NotAKey, {}};
    case Escape:
      state_ = State::Escape;
      return {Outcome::NeedMore, {}};
    case CarriageReturn:
      afterCarriageReturn_ = true;
      return {Outcome::Key, characterKey(keycode::Enter)};
    case Delete:  // the Backspace key of most Linux terminals
      return {Outcome::Key, characterKey(keycode::Backspace)};
    default:
      if (byte >= AsciiEnd) return beginCharacter(byte, extendedKey(scancode::BeyondAscii));
      return {Outcome::Key, characterKey(byte)};
  }
}

KeyDecoder::Result KeyDecoder::beginCharacter(std::uint8_t byte, Key key) noexcept {
  const CharacterForm form = characterForm(byte);
  continuations_ = form.continuations;
  lowest_ = form.lowest;
  highest_ = form.highest;
  state_ = continuations_ > 0 ? State::Character : State::Ground;
  return {Outcome::Key, key};
}

KeyDecoder::Result KeyDecoder::character(std::uint8_t byte) noexcept {
  if (byte < lowest_ || byte > highest_) {
    // The character stops short (its key came with its first byte): the byte is read afresh.
    state_ = State::Ground;
    return ground(byte);
  }
  lowest_ = 0x80;
  highest_ = 0xBF;
  if (--continuations_ == 0) state_ = State::Ground;
  return {Outcome::NotAKey, {}};
}

void KeyDecoder::beginSequence(State state, bool alt) noexcept {
  state_ = state;
  parameters_ = {};
  parameterCount_ = 0;
  privateForm_ = false;
  alt_ = alt;
}

KeyDecoder::Result KeyDecoder::escape(std::uint8_t byte) noexcept {
  switch (byte) {
    case '[':
      beginSequence(State::Csi, false);
      return {Outcome::NeedMore, {}};
    case 'O':
      beginSequence(State::Ss3, false);
      return {Outcome::NeedMore, {}};
    case Escape:  // Alt with a key that begins with ESC, or Esc tapped twice: the next byte tells
      state_ = State::DoubleEscape;
      return {Outcome::NeedMore, {}};
    default:
      // Alt sends ESC before the key: ESC and any key is Alt with it, never the key alone
      // (ESC Enter is no Enter). The line feed of a CR LF after it goes with the CR.
      state_ = State::Ground;
      afterCarriageReturn_ = byte == CarriageReturn;
      if (byte >= AsciiEnd) return beginCharacter(byte, altKey(byte));
      return {Outcome::Key, altKey(byte)};
  }
}

KeyDecoder::Result KeyDecoder::doubleEscape(std::uint8_t byte) noexcept {
  switch (byte) {
    case '[':  // rxvt's Alt with a cursor or function key: ESC ESC [ A, ESC ESC [ 7 ~
      beginSequence(State::Csi, true);
      return {Outcome::NeedMore, {}};
    case 'O':  // the same in application mode: ESC ESC O B
      beginSequence(State::Ss3, true);
      return {Outcome::NeedMore, {}};
    case Escape:  // Alt+Esc; the third ESC waits in its turn
      state_ = State::Escape;
      return {Outcome::Key, extendedKey(scancode::AltEsc)};
    default:
      // ESC ESC and a key is still Alt with that key, never Esc.
      return escape(byte);
  }
}

KeyDecoder::Result KeyDecoder::sequence(std::uint8_t byte) noexcept {
  if (byte < 0x20 || byte >= Delete) {
    // A control byte cannot be part of a sequence: what came before is dropped and the byte
    // is a key of its own (an ESC begins the next sequence).
    state_ = State::Ground;
    return ground(byte);
  }
  if (state_ == State::LinuxFunction) {
    // The Linux console's F1 to F5: ESC [ [ A to ESC [ [ E.
    if (byte >= 'A' && byte <= 'E') {
      return finish(
          modified(extendedKey(static_cast<std::uint8_t>(scancode::F1 + (byte - 'A'))), {}));
    }
    return finish(std::nullopt);
  }
  if (byte >= '0' && byte <= '9') {
    if (parameterCount_ == 0) parameterCount_ = 1;
    if (parameterCount_ <= MaxParameters) {
      int& value = parameters_[static_cast<std::size_t>(parameterCount_ - 1)];
      value = std::min(value * 10 + (byte - '0'), MaxParameterValue);
    }
    return {Outcome::NeedMore, {}};
  }
  if (byte == ';') {
    parameterCount_ = std::max(parameterCount_, 1) + 1;
    parameterCount_ = std::min(parameterCount_, MaxParameters + 1);
    return {Outcome::NeedMore, {}};
  }
  if (state_ == State::Csi && parameterCount_ == 0 && !privateForm_) {
    if (byte == '[') {
      state_ = State::LinuxFunction;
      return {Outcome::NeedMore, {}};
    }
    if (byte == 'O') {  // qterminal's keypad 5 in keypad transmit mode: ESC [ O E
      state_ = State::CsiSs3;
      return {Outcome::NeedMore, {}};
    }
  }
  // rxvt ends its Shift forms with "$", which is otherwise an intermediate byte.
  if (isFinal(byte) || (state_ == State::Csi && byte == '$')) {
    // No key has more parameters than the longest form kept.
    if (privateForm_ || parameterCount_ > MaxParameters) return finish(std::nullopt);
    return finish(state_ == State::Csi ? csiKey(byte) : ss3Key(byte));
  }
  // ":", "<" to "?" and the intermediate bytes: forms no key of ours takes.
  privateForm_ = true;
  return {Outcome::NeedMore, {}};
}

KeyDecoder::Result KeyDecoder::finish(std::optional<Key> key) noexcept {
  state_ = State::Ground;
  if (key) return {Outcome::Key, *key};
  return {Outcome::NotAKey, {}};
}

int KeyDecoder::parameter(int index, int absent) const noexcept {
  if (index >= parameterCount_ || index >= MaxParameters) return absent;
  const int value = parameters_[static_cast<std::size_t>(index)];
  return value == 0 ? absent : value;
}

std::optional<Key> KeyDecoder::modified(std::optional<Key> key,
                                        Modifiers modifiers) const noexcept {
  if (!key) return std::nullopt;
  modifiers.alt = modifiers.alt || alt_;
  return withModifiers(*key, modifiers);
}

// ESC [ 1 ; 5 D; the older xterm forms give the modifier alone: ESC [ 5 D.
Modifiers KeyDecoder::letterModifiers() const noexcept {
  return xtermModifiers(parameterCount_ >= 2 ? parameter(1, 1) : parameter(0, 1));
}

std::optional<Key> KeyDecoder::numbered(Modifiers modifiers) const noexcept {
  const auto found = numberedKey(parameter(0, 0));
  if (!found) return std::nullopt;
  modifiers.shift = modifiers.shift || found->shift;
  return modified(found->key, modifiers);
}

// xterm's "modify other keys": ESC [ 27 ; m ; c ~ is the character c with the modifiers m.
std::optional<Key> KeyDecoder::otherKey() const noexcept {
  const int code = parameter(2, 0);
  if (code == 0) return std::nullopt;
  if (code >= AsciiEnd) {
    const bool alt = xtermModifiers(parameter(1, 1)).alt || alt_;
    return extendedKey(alt ? scancode::AltOther : scancode::BeyondAscii);
  }
  const auto c = static_cast<std::uint8_t>(code == Delete ? keycode::Backspace : code);
  return modified(characterKey(c), xtermModifiers(parameter(1, 1)));
}

std::optional<Key> KeyDecoder::csiKey(std::uint8_t final) const noexcept {
  switch (final) {
    case '~':  // ESC [ 3 ~, ESC [ 4 ; 5 ~
      if (parameter(0, 0) == OtherKeys && parameterCount_ == 3) return otherKey();
      return numbered(xtermModifiers(parameter(1, 1)));
    case '^':  // rxvt: Ctrl
      return numbered({.ctrl = true});
    case '@':  // rxvt: Ctrl+Shift
      return numbered({.shift = true, .ctrl = true});
    case '$':  // rxvt: Shift
      return numbered({.shift = true});
    case 'G':  // the Linux console's keypad 5
      return modified(extendedKey(scancode::Keypad5), letterModifiers());
    case 'Z': {  // Shift+Tab, a key of its own on the PC; with Alt it is Alt+Tab
      const Modifiers modifiers = letterModifiers();
      if (modifiers.alt || alt_) return altKey(keycode::Tab);
      return extendedKey(scancode::ShiftTab);
    }
    default:
      break;
  }
  if (isRxvtCursorLetter(final)) return modified(cursorLetter(upperCase(final)), {.shift = true});
  return modified(cursorLetter(final), letterModifiers());
}

std::optional<Key> KeyDecoder::ss3Key(std::uint8_t final) const noexcept {
  if (const auto key = keypadKey(final)) return modified(key, letterModifiers());
  if (isRxvtCursorLetter(final)) return modified(cursorLetter(upperCase(final)), {.ctrl = true});
  return modified(cursorLetter(final), letterModifiers());
}

}  // namespace melvane
