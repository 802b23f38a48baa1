// SPDX-License-Identifier: MIT
// The keypad as terminals send it in keypad transmit mode: ESC O and a letter. With NumLock on
// they send the digits and "." as characters, so the letters that stand for those keys come
// only with NumLock off, and are what the PC's keypad gives then: its cursor and editing keys,
// and the 5 between the arrows, a key that moves nothing. Enter and the grey keys * + , - / are
// the same whatever NumLock says.
#pragma once

#include <cstdint>
#include <optional>

#include "console/keys.h"

namespace melvane {

namespace scancode {
inline constexpr std::uint8_t Keypad5 = 76;  // the keypad's 5 with NumLock off
}  // namespace scancode

// The key of ESC O and the letter, none for a letter that is no key of the keypad.
constexpr std::optional<Key> keypadKey(std::uint8_t letter) noexcept {
  switch (letter) {
    case 'M':
      return characterKey(keycode::Enter);
    case 'X':
      return characterKey('=');
    case 'j':
      return characterKey('*');
    case 'k':
      return characterKey('+');
    case 'l':
      return characterKey(',');
    case 'm':
      return characterKey('-');
    case 'o':
      return characterKey('/');
    case 'n':  // "."
      return extendedKey(scancode::Del);
    case 'p':  // 0
      return extendedKey(scancode::Ins);
    case 'q':  // 1
      return extendedKey(scancode::End);
    case 'r':  // 2
      return extendedKey(scancode::Down);
    case 's':  // 3
      return extendedKey(scancode::PgDn);
    case 't':  // 4
      return extendedKey(scancode::Left);
    case 'u':  // 5
      return extendedKey(scancode::Keypad5);
    case 'v':  // 6
      return extendedKey(scancode::Right);
    case 'w':  // 7
      return extendedKey(scancode::Home);
    case 'x':  // 8
      return extendedKey(scancode::Up);
    case 'y':  // 9
      return extendedKey(scancode::PgUp);
    default:
      return std::nullopt;
  }
}

}  // namespace melvane
