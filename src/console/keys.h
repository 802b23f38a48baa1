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
inline constexpr std::uint8_t Space = 32;   // the first printable character
inline constexpr std::uint8_t Tilde = 126;  // the last
}  // namespace keycode

namespace scancode {
inline constexpr std::uint8_t ShiftTab = 15;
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
inline constexpr std::uint8_t F11 = 133;
inline constexpr std::uint8_t F12 = 134;
// Shift and Ctrl with the keys above.
inline constexpr std::uint8_t ShiftF1 = 84;  // Shift+F1 to Shift+F10 are 84 to 93
inline constexpr std::uint8_t ShiftF3 = 86;
inline constexpr std::uint8_t ShiftF10 = 93;
inline constexpr std::uint8_t ShiftF11 = 135;
inline constexpr std::uint8_t ShiftF12 = 136;
inline constexpr std::uint8_t CtrlF1 = 94;  // Ctrl+F1 to Ctrl+F10 are 94 to 103
inline constexpr std::uint8_t CtrlF10 = 103;
inline constexpr std::uint8_t CtrlF11 = 137;
inline constexpr std::uint8_t CtrlF12 = 138;
inline constexpr std::uint8_t CtrlLeft = 115;
inline constexpr std::uint8_t CtrlRight = 116;
inline constexpr std::uint8_t CtrlEnd = 117;
inline constexpr std::uint8_t CtrlPgDn = 118;
inline constexpr std::uint8_t CtrlHome = 119;
inline constexpr std::uint8_t CtrlPgUp = 132;
inline constexpr std::uint8_t CtrlUp = 141;
inline constexpr std::uint8_t CtrlDown = 145;
inline constexpr std::uint8_t CtrlIns = 146;
inline constexpr std::uint8_t CtrlDel = 147;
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
// Alt with a key the PC gives no code for with Alt (a control character, a byte above 127): a
// code no PC key has, so that it is a key, and one that nothing takes.
inline constexpr std::uint8_t AltOther = 255;
// A character beyond ASCII (UTF-8 of two to four bytes), or a byte that is no UTF-8: no DOS
// name holds one, so it is a key that nothing takes, as AltOther is.
inline constexpr std::uint8_t BeyondAscii = 254;
}  // namespace scancode

// The modifiers held with a key; Meta counts as Alt.
struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// A key with modifiers, as the PC's enhanced keyboard gives it. Alt goes before Ctrl, Ctrl before
// Shift. Shift leaves the cursor block as it is but gives the function keys codes of their own;
// a character key takes Alt alone (altKey) and is itself with Ctrl or Shift, as the terminal
// sent it.
Key withModifiers(Key key, Modifiers modifiers) noexcept;

// Alt with a character: code 0 and the PC's scan code of the key that types it (Alt+D is 32,
// Alt+? is 53, Alt+Enter 28), or AltOther when the PC has none.
Key altKey(std::uint8_t character) noexcept;

// Whether the key is the character c as typed: an extended key whose scan code is the same
// number (Alt+F9 is 0 and 112, the code of "p") is not.
constexpr bool isCharacter(Key key, std::uint8_t c) noexcept {
  return c != 0 && key.code == c;
}

}  // namespace melvane
