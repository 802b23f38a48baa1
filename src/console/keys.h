// SPDX-License-Identifier: MIT
// A key as the PC keyboard reports it: a character code, or code 0 and a scan code.
#pragma once

#include <cstdint>

namespace melvane {

struct Key {
  std::uint8_t code = 0;  // the character; 0 for a key without one
  std::uint8_t scan = 0;  // the PC scan code, when code is 0
  friend bool operator==(Key, Key) = default;
};

constexpr Key characterKey(std::uint8_t code) noexcept {
  return Key{code, 0};
}
constexpr Key extendedKey(std::uint8_t scan) noexcept {
  return Key{0, scan};
}

namespace keycode {
inline constexpr std::uint8_t CtrlC = 3;
inline constexpr std::uint8_t Backspace = 8;
inline constexpr std::uint8_t Tab = 9;
inline constexpr std::uint8_t Enter = 13;
inline constexpr std::uint8_t CtrlZ = 26;
inline constexpr std::uint8_t Esc = 27;
inline constexpr std::uint8_t Space = 32;
}  // namespace keycode

namespace scancode {
inline constexpr std::uint8_t F1 = 59;  // F1 to F10 are 59 to 68
inline constexpr std::uint8_t F10 = 68;
inline constexpr std::uint8_t Home = 71;
inline constexpr std::uint8_t Up = 72;
inline constexpr std::uint8_t PgUp = 73;
inline constexpr std::uint8_t Left = 75;
inline constexpr std::uint8_t Right = 77;
inline constexpr std::uint8_t End = 79;
inline constexpr std::uint8_t Down = 80;
inline constexpr std::uint8_t PgDn = 81;
inline constexpr std::uint8_t Ins = 82;
inline constexpr std::uint8_t Del = 83;
inline constexpr std::uint8_t CtrlLeft = 115;
inline constexpr std::uint8_t CtrlRight = 116;
inline constexpr std::uint8_t CtrlEnd = 117;
inline constexpr std::uint8_t F11 = 133;
inline constexpr std::uint8_t F12 = 134;
// Alt with the keys above, as the PC's enhanced keyboard gives them.
inline constexpr std::uint8_t AltEsc = 1;
inline constexpr std::uint8_t AltF1 = 104;  // Alt+F1 to Alt+F10 are 104 to 113
inline constexpr std::uint8_t AltF10 = 113;
inline constexpr std::uint8_t AltF11 = 139;
inline constexpr std::uint8_t AltF12 = 140;
inline constexpr std::uint8_t AltHome = 151;
inline constexpr std::uint8_t AltUp = 152;
inline constexpr std::uint8_t AltPgUp = 153;
inline constexpr std::uint8_t AltLeft = 155;
inline constexpr std::uint8_t AltRight = 157;
inline constexpr std::uint8_t AltEnd = 159;
inline constexpr std::uint8_t AltDown = 160;
inline constexpr std::uint8_t AltPgDn = 161;
inline constexpr std::uint8_t AltIns = 162;
inline constexpr std::uint8_t AltDel = 163;
}  // namespace scancode

// Alt with a letter or digit: the PC scan code (Alt+D is 32), or 0 for any other character.
std::uint8_t altScanCode(char c) noexcept;

}  // namespace melvane
