// SPDX-License-Identifier: MIT
#include "console/keys.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace melvane {

namespace {

constexpr std::uint8_t Delete = 127;

// The codes of a cursor, edit or function key alone and with each modifier.
struct ModifiedCodes {
  std::uint8_t plain;
  std::uint8_t shift;
  std::uint8_t ctrl;
  std::uint8_t alt;
};

constexpr ModifiedCodes CursorBlock[] = {
    {scancode::Up, scancode::Up, scancode::CtrlUp, scancode::AltUp},
    {scancode::Down, scancode::Down, scancode::CtrlDown, scancode::AltDown},
    {scancode::Left, scancode::Left, scancode::CtrlLeft, scancode::AltLeft},
    {scancode::Right, scancode::Right, scancode::CtrlRight, scancode::AltRight},
    {scancode::Home, scancode::Home, scancode::CtrlHome, scancode::AltHome},
    {scancode::End, scancode::End, scancode::CtrlEnd, scancode::AltEnd},
    {scancode::PgUp, scancode::PgUp, scancode::CtrlPgUp, scancode::AltPgUp},
    {scancode::PgDn, scancode::PgDn, scancode::CtrlPgDn, scancode::AltPgDn},
    {scancode::Ins, scancode::Ins, scancode::CtrlIns, scancode::AltIns},
    {scancode::Del, scancode::Del, scancode::CtrlDel, scancode::AltDel},
    {scancode::F11, scancode::ShiftF11, scancode::CtrlF11, scancode::AltF11},
    {scancode::F12, scancode::ShiftF12, scancode::CtrlF12, scancode::AltF12},
};

// F1 to F10 run in steps of one in each column.
constexpr ModifiedCodes functionKey(std::uint8_t scan) noexcept {
  const auto offset = static_cast<std::uint8_t>(scan - scancode::F1);
  return {scan, static_cast<std::uint8_t>(scancode::ShiftF1 + offset),
          static_cast<std::uint8_t>(scancode::CtrlF1 + offset),
          static_cast<std::uint8_t>(scancode::AltF1 + offset)};
}

constexpr std::uint8_t altScanCode(std::uint8_t c) noexcept {
  // The letters as they lie on the keyboard rows, scan codes 16 to 25, 30 to 38, 44 to 50.
  constexpr std::string_view rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  constexpr std::uint8_t firsts[] = {16, 30, 44};
  // The top row, with and without Shift: Alt+1 to Alt+0 are 120 to 129, then "-" and "=".
  constexpr std::string_view digits = "1234567890-=";
  constexpr std::string_view shiftedDigits = "!@#$%^&*()_+";
  // The other keys that type a character, each with its scan code.
  constexpr struct {
    std::string_view characters;
    std::uint8_t scan;
  } others[] = {{"[{", 26}, {"]}", 27},
                {";:", 39}, {"'\"", 40},
                {"`~", 41}, {"\\|", 43},
                {",<", 51}, {".>", 52},
                {"/?", 53}, {" ", 57},
                {"\r", 28}, {"\t", 165},
                {"\b", 14}, {"\x1b", scancode::AltEsc}};
  const char upper = static_cast<char>((c >= 'a' && c <= 'z') ? c - 32 : c);
  for (int r = 0; r < 3; ++r) {
    const auto at = rows[r].find(upper);
    if (at != std::string_view::npos) return static_cast<std::uint8_t>(firsts[r] + at);
  }
  for (const std::string_view top : {digits, shiftedDigits}) {
    const auto at = top.find(static_cast<char>(c));
    if (at != std::string_view::npos) return static_cast<std::uint8_t>(120 + at);
  }
  for (const auto& other : others) {
    if (other.characters.find(static_cast<char>(c)) != std::string_view::npos) return other.scan;
  }
  return 0;
}

}  // namespace

Key altKey(std::uint8_t character) noexcept {
  // 127 is the Backspace key of most Linux terminals; NUL (Ctrl+Space) is no character.
  const std::uint8_t c = character == Delete ? keycode::Backspace : character;
  const std::uint8_t scan = c == 0 ? 0 : altScanCode(c);
  return extendedKey(scan != 0 ? scan : scancode::AltOther);
}

Key withModifiers(Key key, Modifiers modifiers) noexcept {
  if (key.code != 0) return modifiers.alt ? altKey(key.code) : key;
  ModifiedCodes codes{key.scan, key.scan, key.scan, key.scan};
  if (key.scan >= scancode::F1 && key.scan <= scancode::F10) {
    codes = functionKey(key.scan);
  } else if (const auto* row =
                 std::find_if(std::begin(CursorBlock), std::end(CursorBlock),
                              [&](const ModifiedCodes& c) { return c.plain == key.scan; });
             row != std::end(CursorBlock)) {
    codes = *row;
  }
  if (modifiers.alt) return extendedKey(codes.alt);
  if (modifiers.ctrl) return extendedKey(codes.ctrl);
  if (modifiers.shift) return extendedKey(codes.shift);
  return key;
}

}  // namespace melvane
