// SPDX-License-Identifier: MIT
#include "terminal/key_decoder.h"

#include <algorithm>
#include <utility>

namespace melvane {

namespace {

constexpr std::uint8_t Escape = 0x1B;
constexpr std::uint8_t CarriageReturn = 13;
constexpr std::uint8_t LineFeed = 10;
constexpr std::uint8_t Delete = 127;
constexpr int MaxParameterValue = 9999;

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
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return extendedKey(static_cast<std::uint8_t>(scancode::F1 + (final - 'P')));
    default:
      return std::nullopt;
  }
}

// The VT220 numbers of ESC [ n ~ (and rxvt's ESC [ n ^, $ and @).
std::optional<Key> numberedKey(int number) noexcept {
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
    case State::LinuxFunction:
      return sequence(byte);
  }
  return {Outcome::NotAKey, {}};
}

std::optional<Key> KeyDecoder::expire() noexcept {
  if (!escapePending()) return std::nullopt;
  state_ = State::Ground;
  return characterKey(keycode::Esc);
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
      return {Outcome::Key, characterKey(byte)};
  }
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
  if (state_ == State::Csi && byte == '[' && parameterCount_ == 0 && !privateForm_) {
    state_ = State::LinuxFunction;
    return {Outcome::NeedMore, {}};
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

std::optional<Key> KeyDecoder::csiKey(std::uint8_t final) const noexcept {
  const int number = parameter(0, 0);
  switch (final) {
    case '~':  // ESC [ 3 ~, ESC [ 4 ; 5 ~
      return modified(numberedKey(number), xtermModifiers(parameter(1, 1)));
    case '^':  // rxvt: Ctrl
      return modified(numberedKey(number), {.ctrl = true});
    case '@':  // rxvt: Ctrl+Shift
      return modified(numberedKey(number), {.shift = true, .ctrl = true});
    case '$':  // rxvt: Shift
      return modified(numberedKey(number), {.shift = true});
    case 'Z':  // Shift+Tab
      return modified(characterKey(keycode::Tab), letterModifiers());
    default:
      break;
  }
  if (isRxvtCursorLetter(final)) return modified(cursorLetter(upperCase(final)), {.shift = true});
  return modified(cursorLetter(final), letterModifiers());
}

std::optional<Key> KeyDecoder::ss3Key(std::uint8_t final) const noexcept {
  switch (final) {
    case 'M':  // the keypad in application mode
      return modified(characterKey(keycode::Enter), letterModifiers());
    case 'X':
      return modified(characterKey('='), letterModifiers());
    default:
      break;
  }
  if (isRxvtCursorLetter(final)) return modified(cursorLetter(upperCase(final)), {.ctrl = true});
  if (final >= 'j' && final <= 'y') {
    // The keypad in application mode: * + , - . / and the digits.
    constexpr char keypad[] = "*+,-./0123456789";
    return modified(characterKey(static_cast<std::uint8_t>(keypad[final - 'j'])),
                    letterModifiers());
  }
  return modified(cursorLetter(final), letterModifiers());
}

}  // namespace melvane
