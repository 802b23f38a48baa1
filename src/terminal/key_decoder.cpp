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
constexpr bool hasCtrl(int modifier) noexcept {
  return modifier > 1 && ((modifier - 1) & 4) != 0;
}

constexpr bool isLetterOrDigit(std::uint8_t byte) noexcept {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= '0' && byte <= '9');
}

constexpr bool isFinal(std::uint8_t byte) noexcept {
  return byte >= 0x40 && byte <= 0x7E;
}

// Keys common to the CSI and SS3 forms, by their final letter.
std::optional<Key> cursorLetter(std::uint8_t final, bool ctrl) noexcept {
  switch (final) {
    case 'A':
      return extendedKey(scancode::Up);
    case 'B':
      return extendedKey(scancode::Down);
    case 'C':
      return extendedKey(ctrl ? scancode::CtrlRight : scancode::Right);
    case 'D':
      return extendedKey(ctrl ? scancode::CtrlLeft : scancode::Left);
    case 'H':
      return extendedKey(scancode::Home);
    case 'F':
      return extendedKey(ctrl ? scancode::CtrlEnd : scancode::End);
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
std::optional<Key> numberedKey(int number, bool ctrl) noexcept {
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
      return extendedKey(ctrl ? scancode::CtrlEnd : scancode::End);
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

// Alt with a key: the PC's code for the combination, if it has one. Alt with a Ctrl form of
// the cursor block is Alt with the plain key.
std::optional<Key> withAlt(Key key) noexcept {
  if (key.code != 0) {
    if (!isLetterOrDigit(key.code)) return std::nullopt;
    return extendedKey(altScanCode(static_cast<char>(key.code)));
  }
  switch (key.scan) {
    case scancode::Home:
      return extendedKey(scancode::AltHome);
    case scancode::Up:
      return extendedKey(scancode::AltUp);
    case scancode::PgUp:
      return extendedKey(scancode::AltPgUp);
    case scancode::Left:
    case scancode::CtrlLeft:
      return extendedKey(scancode::AltLeft);
    case scancode::Right:
    case scancode::CtrlRight:
      return extendedKey(scancode::AltRight);
    case scancode::End:
    case scancode::CtrlEnd:
      return extendedKey(scancode::AltEnd);
    case scancode::Down:
      return extendedKey(scancode::AltDown);
    case scancode::PgDn:
      return extendedKey(scancode::AltPgDn);
    case scancode::Ins:
      return extendedKey(scancode::AltIns);
    case scancode::Del:
      return extendedKey(scancode::AltDel);
    case scancode::F11:
      return extendedKey(scancode::AltF11);
    case scancode::F12:
      return extendedKey(scancode::AltF12);
    default:
      break;
  }
  if (key.scan >= scancode::F1 && key.scan <= scancode::F10) {
    return extendedKey(static_cast<std::uint8_t>(scancode::AltF1 + (key.scan - scancode::F1)));
  }
  return std::nullopt;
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
      state_ = State::Ground;
      // Alt sends ESC before the key. Only letters and digits have a PC code with Alt.
      if (isLetterOrDigit(byte)) {
        return {Outcome::Key, extendedKey(altScanCode(static_cast<char>(byte)))};
      }
      return {Outcome::NotAKey, {}};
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
      return finish(extendedKey(static_cast<std::uint8_t>(scancode::F1 + (byte - 'A'))));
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
  if (key && alt_) key = withAlt(*key);
  if (key) return {Outcome::Key, *key};
  return {Outcome::NotAKey, {}};
}

int KeyDecoder::parameter(int index, int absent) const noexcept {
  if (index >= parameterCount_ || index >= MaxParameters) return absent;
  const int value = parameters_[static_cast<std::size_t>(index)];
  return value == 0 ? absent : value;
}

std::optional<Key> KeyDecoder::csiKey(std::uint8_t final) const noexcept {
  switch (final) {
    case '~':  // ESC [ 3 ~, ESC [ 4 ; 5 ~
      return numberedKey(parameter(0, 0), hasCtrl(parameter(1, 1)));
    case '^':  // rxvt: Ctrl
    case '@':  // rxvt: Ctrl+Shift
      return numberedKey(parameter(0, 0), true);
    case '$':  // rxvt: Shift
      return numberedKey(parameter(0, 0), false);
    case 'a':  // rxvt: Shift with the cursor keys
    case 'b':
    case 'c':
    case 'd':
      return cursorLetter(static_cast<std::uint8_t>(final - 'a' + 'A'), false);
    case 'Z':  // Shift+Tab
      return characterKey(keycode::Tab);
    default:
      break;
  }
  // ESC [ 1 ; 5 D; the older xterm forms give the modifier alone: ESC [ 5 D.
  const int modifier = parameterCount_ >= 2 ? parameter(1, 1) : parameter(0, 1);
  return cursorLetter(final, hasCtrl(modifier));
}

std::optional<Key> KeyDecoder::ss3Key(std::uint8_t final) const noexcept {
  switch (final) {
    case 'a':  // rxvt: Ctrl with the cursor keys
    case 'b':
    case 'c':
    case 'd':
      return cursorLetter(static_cast<std::uint8_t>(final - 'a' + 'A'), true);
    case 'M':  // the keypad in application mode
      return characterKey(keycode::Enter);
    case 'X':
      return characterKey('=');
    default:
      break;
  }
  if (final >= 'j' && final <= 'y') {
    // The keypad in application mode: * + , - . / and the digits.
    constexpr char keypad[] = "*+,-./0123456789";
    return characterKey(static_cast<std::uint8_t>(keypad[final - 'j']));
  }
  const int modifier = parameterCount_ >= 2 ? parameter(1, 1) : parameter(0, 1);
  return cursorLetter(final, hasCtrl(modifier));
}

}  // namespace melvane
