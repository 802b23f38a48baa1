// SPDX-License-Identifier: MIT
#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace melvane {

// A failure names the key as its two codes.
void PrintTo(Key key, std::ostream* out) {
  *out << int(key.code) << "," << int(key.scan);
}

namespace {

using Keys = std::vector<Key>;

constexpr Key ch(char c) {
  return characterKey(static_cast<std::uint8_t>(c));
}
constexpr Key ext(std::uint8_t scan) {
  return extendedKey(scan);
}

// Feeds the bytes one by one, then lets the lone-ESC wait run out.
Keys decode(KeyDecoder& decoder, std::string_view bytes) {
  Keys keys;
  for (const char byte : bytes) {
    const auto result = decoder.feed(static_cast<std::uint8_t>(byte));
    if (result.outcome == KeyDecoder::Outcome::Key) keys.push_back(result.key);
  }
  if (const auto key = decoder.expire()) keys.push_back(*key);
  return keys;
}

Keys decode(std::string_view bytes) {
  KeyDecoder decoder;
  return decode(decoder, bytes);
}

struct Sequence {
  std::string name;
  std::string bytes;
  Keys keys;
};

// What xterm, VTE, rxvt, the Linux console, screen and tmux send for the keys of the PC.
const Sequence RealSequences[] = {
    // Cursor keys, normal and application mode.
    {"xterm Up", "\x1b[A", {ext(scancode::Up)}},
    {"xterm Down", "\x1b[B", {ext(scancode::Down)}},
    {"xterm Right", "\x1b[C", {ext(scancode::Right)}},
    {"xterm Left", "\x1b[D", {ext(scancode::Left)}},
    {"application Up", "\x1bOA", {ext(scancode::Up)}},
    {"application Down", "\x1bOB", {ext(scancode::Down)}},
    {"application Right", "\x1bOC", {ext(scancode::Right)}},
    {"application Left", "\x1bOD", {ext(scancode::Left)}},
    // Home and End in all their forms.
    {"xterm Home", "\x1b[H", {ext(scancode::Home)}},
    {"xterm End", "\x1b[F", {ext(scancode::End)}},
    {"application Home", "\x1bOH", {ext(scancode::Home)}},
    {"application End", "\x1bOF", {ext(scancode::End)}},
    {"Linux console/tmux Home", "\x1b[1~", {ext(scancode::Home)}},
    {"Linux console/tmux End", "\x1b[4~", {ext(scancode::End)}},
    {"rxvt Home", "\x1b[7~", {ext(scancode::Home)}},
    {"rxvt End", "\x1b[8~", {ext(scancode::End)}},
    // The rest of the cursor block.
    {"PgUp", "\x1b[5~", {ext(scancode::PgUp)}},
    {"PgDn", "\x1b[6~", {ext(scancode::PgDn)}},
    {"Ins", "\x1b[2~", {ext(scancode::Ins)}},
    {"Del", "\x1b[3~", {ext(scancode::Del)}},
    // Function keys.
    {"xterm F1", "\x1bOP", {ext(59)}},
    {"xterm F2", "\x1bOQ", {ext(60)}},
    {"xterm F3", "\x1bOR", {ext(61)}},
    {"xterm F4", "\x1bOS", {ext(62)}},
    {"rxvt F1", "\x1b[11~", {ext(59)}},
    {"rxvt F2", "\x1b[12~", {ext(60)}},
    {"rxvt F3", "\x1b[13~", {ext(61)}},
    {"rxvt F4", "\x1b[14~", {ext(62)}},
    {"F5", "\x1b[15~", {ext(63)}},
    {"F6", "\x1b[17~", {ext(64)}},
    {"F7", "\x1b[18~", {ext(65)}},
    {"F8", "\x1b[19~", {ext(66)}},
    {"F9", "\x1b[20~", {ext(67)}},
    {"F10", "\x1b[21~", {ext(68)}},
    {"F11", "\x1b[23~", {ext(scancode::F11)}},
    {"F12", "\x1b[24~", {ext(scancode::F12)}},
    {"Linux console F1", "\x1b[[A", {ext(59)}},
    {"Linux console F2", "\x1b[[B", {ext(60)}},
    {"Linux console F3", "\x1b[[C", {ext(61)}},
    {"Linux console F4", "\x1b[[D", {ext(62)}},
    {"Linux console F5", "\x1b[[E", {ext(63)}},
    // With modifiers: Ctrl+Left, Ctrl+Right and Ctrl+End have codes of their own.
    {"xterm Ctrl+Left", "\x1b[1;5D", {ext(scancode::CtrlLeft)}},
    {"xterm Ctrl+Right", "\x1b[1;5C", {ext(scancode::CtrlRight)}},
    {"xterm Ctrl+End", "\x1b[1;5F", {ext(scancode::CtrlEnd)}},
    {"xterm VT220 Ctrl+End", "\x1b[4;5~", {ext(scancode::CtrlEnd)}},
    {"old xterm Ctrl+Left", "\x1b[5D", {ext(scancode::CtrlLeft)}},
    {"SS3 Ctrl+Right", "\x1bO5C", {ext(scancode::CtrlRight)}},
    {"rxvt Ctrl+Left", "\x1bOd", {ext(scancode::CtrlLeft)}},
    {"rxvt Ctrl+Right", "\x1bOc", {ext(scancode::CtrlRight)}},
    {"rxvt Ctrl+End", "\x1b[8^", {ext(scancode::CtrlEnd)}},
    {"rxvt Ctrl+Shift+End", "\x1b[8@", {ext(scancode::CtrlEnd)}},
    {"xterm Ctrl+Shift+Left", "\x1b[1;6D", {ext(scancode::CtrlLeft)}},
    // Shift with the grey keys is the plain key (every modified form: ModifiedKeyForms below).
    {"xterm Shift+Up", "\x1b[1;2A", {ext(scancode::Up)}},
    {"rxvt Shift+Up", "\x1b[a", {ext(scancode::Up)}},
    {"Shift+Tab, never a Tab", "\x1b[Z", {ext(scancode::ShiftTab)}},
    {"xterm Alt+Shift+Tab", "\x1b[1;3Z", {ext(165)}},
    // rxvt's Shift+F3 to Shift+F10 (its Shift+F1 and F2 are F11 and F12), and with Ctrl.
    {"rxvt Shift+F3", "\x1b[25~", {ext(scancode::ShiftF3)}},
    {"rxvt Shift+F4", "\x1b[26~", {ext(87)}},
    {"rxvt Shift+F5", "\x1b[28~", {ext(88)}},
    {"rxvt Shift+F6", "\x1b[29~", {ext(89)}},
    {"rxvt Shift+F7", "\x1b[31~", {ext(90)}},
    {"rxvt Shift+F10", "\x1b[34~", {ext(scancode::ShiftF10)}},
    {"rxvt Ctrl+Shift+F3", "\x1b[25^", {ext(96)}},
    {"rxvt Ctrl+Shift+F10", "\x1b[34@", {ext(scancode::CtrlF10)}},
    {"rxvt Alt+Shift+F8", "\x1b\x1b[32~", {ext(111)}},
    {"Linux console Shift+F3", "\x1b[25~", {ext(86)}},
    // xterm's "modify other keys": the character under the modifiers.
    {"zutty Alt+Enter", "\x1b[27;3;13~", {ext(28)}},
    {"modifyOtherKeys Alt+p", "\x1b[27;3;112~", {ext(25)}},
    {"modifyOtherKeys Shift+a", "\x1b[27;2;65~", {ch('A')}},
    {"modifyOtherKeys Ctrl+Tab", "\x1b[27;5;9~", {ch('\t')}},
    {"modifyOtherKeys a character beyond ASCII", "\x1b[27;1;233~", {ext(scancode::BeyondAscii)}},
    {"modifyOtherKeys without a character", "\x1b[27;3;0~x", {ch('x')}},
    // The keypad in keypad transmit mode: Enter and the grey keys are their characters
    // whatever NumLock says,
    {"keypad Enter", "\x1bOM", {ch('\r')}},
    {"keypad *", "\x1bOj", {ch('*')}},
    {"keypad +", "\x1bOk", {ch('+')}},
    {"keypad comma", "\x1bOl", {ch(',')}},
    {"keypad minus", "\x1bOm", {ch('-')}},
    {"keypad /", "\x1bOo", {ch('/')}},
    {"keypad =", "\x1bOX", {ch('=')}},
    // and the digits and "." come as these only with NumLock off: the PC keypad's keys then
    // (every modified form: ModifiedKeyForms below).
    {"keypad 0 is Ins", "\x1bOp", {ext(scancode::Ins)}},
    {"keypad 1 is End", "\x1bOq", {ext(scancode::End)}},
    {"keypad 2 is Down", "\x1bOr", {ext(scancode::Down)}},
    {"keypad 3 is PgDn", "\x1bOs", {ext(scancode::PgDn)}},
    {"keypad 4 is Left", "\x1bOt", {ext(scancode::Left)}},
    {"keypad 5", "\x1bOu", {ext(76)}},
    {"keypad 6 is Right", "\x1bOv", {ext(scancode::Right)}},
    {"keypad 7 is Home", "\x1bOw", {ext(scancode::Home)}},
    {"keypad 8 is Up", "\x1bOx", {ext(scancode::Up)}},
    {"keypad 9 is PgUp", "\x1bOy", {ext(scancode::PgUp)}},
    {"keypad . is Del", "\x1bOn", {ext(scancode::Del)}},
    // The keypad's 5 has no other code under a modifier, and comes in every terminal's form.
    {"zutty Ctrl+keypad 5", "\x1bO5u", {ext(76)}},
    {"mlterm Shift+keypad 5", "\x1bO0;2u", {ext(76)}},
    {"urxvt Alt+keypad 5", "\x1b\x1bOu", {ext(76)}},
    {"xterm keypad 5", "\x1bOE", {ext(76)}},
    {"xterm Ctrl+keypad 5", "\x1b[1;5E", {ext(76)}},
    {"st keypad 5", "\x1b[E", {ext(76)}},
    {"qterminal keypad 5", "\x1b[OE", {ext(76)}},
    {"Linux console keypad 5", "\x1b[Gk", {ext(76), ch('k')}},
    // Alt with a letter or digit: code 0 and the PC's scan code.
    {"Alt+D",
     "\x1b"
     "d",
     {ext(32)}},
    {"Alt+Shift+D",
     "\x1b"
     "D",
     {ext(32)}},
    {"Alt+Q", "\x1bq", {ext(16)}},
    {"Alt+M", "\x1bm", {ext(50)}},
    {"Alt+1",
     "\x1b"
     "1",
     {ext(120)}},
    {"Alt+0",
     "\x1b"
     "0",
     {ext(129)}},
    // ESC and any other key is Alt with it: the PC's code for the key that types it.
    {"Alt+comma", "\x1b,", {ext(51)}},
    {"Alt+?", "\x1b?", {ext(53)}},
    {"Alt+Enter", "\x1b\r", {ext(28)}},
    {"Alt+Enter, CR LF", "\x1b\r\n", {ext(28)}},
    {"Alt+Space", "\x1b ", {ext(57)}},
    {"Alt+Tab", "\x1b\t", {ext(165)}},
    {"Alt+Backspace 127", "\x1b\x7f", {ext(14)}},
    {"Alt+Backspace 8", "\x1b\b", {ext(14)}},
    {"Alt+minus, Alt+equals", "\x1b-\x1b=", {ext(130), ext(131)}},
    {"Alt+Shift+1", "\x1b!", {ext(120)}},
    // and a code that nothing takes when the PC has none.
    {"Alt+Ctrl+A", "\x1b\x01", {ext(scancode::AltOther)}},
    {"Alt+Ctrl+C", "\x1b\x03", {ext(scancode::AltOther)}},
    {"Alt+Ctrl+Space", std::string("\x1b\0", 2), {ext(scancode::AltOther)}},
    {"Alt with a high byte", "\x1b\xc3", {ext(scancode::AltOther)}},
    // rxvt and urxvt send Alt with any key as ESC before that key's bytes: Alt with the cursor
    // block and the function keys has the PC's codes, and is never Esc.
    {"rxvt Alt+Up", "\x1b\x1b[A", {ext(scancode::AltUp)}},
    {"rxvt Alt+Down", "\x1b\x1b[B", {ext(scancode::AltDown)}},
    {"rxvt Alt+Right", "\x1b\x1b[C", {ext(scancode::AltRight)}},
    {"rxvt Alt+Left", "\x1b\x1b[D", {ext(scancode::AltLeft)}},
    {"urxvt application Alt+Up", "\x1b\x1bOA", {ext(scancode::AltUp)}},
    {"urxvt application Alt+Down", "\x1b\x1bOB", {ext(scancode::AltDown)}},
    {"rxvt Alt+Home", "\x1b\x1b[7~", {ext(scancode::AltHome)}},
    {"rxvt Alt+End", "\x1b\x1b[8~", {ext(scancode::AltEnd)}},
    {"rxvt Alt+PgUp", "\x1b\x1b[5~", {ext(scancode::AltPgUp)}},
    {"rxvt Alt+PgDn", "\x1b\x1b[6~", {ext(scancode::AltPgDn)}},
    {"rxvt Alt+Ins", "\x1b\x1b[2~", {ext(scancode::AltIns)}},
    {"rxvt Alt+Del", "\x1b\x1b[3~", {ext(scancode::AltDel)}},
    {"rxvt Alt+F1", "\x1b\x1b[11~", {ext(scancode::AltF1)}},
    {"rxvt Alt+F10", "\x1b\x1b[21~", {ext(113)}},
    {"rxvt Alt+F12", "\x1b\x1b[24~", {ext(scancode::AltF12)}},
    {"rxvt Alt+Shift+Up", "\x1b\x1b[a", {ext(scancode::AltUp)}},
    {"rxvt Alt+Ctrl+Left", "\x1b\x1bOd", {ext(scancode::AltLeft)}},
    {"rxvt Alt+Ctrl+Home", "\x1b\x1b[7^", {ext(scancode::AltHome)}},
    {"rxvt Alt+Shift+Tab", "\x1b\x1b[Z", {ext(165)}},
    {"xterm Alt+Up after ESC", "\x1b\x1b[1;3A", {ext(scancode::AltUp)}},
    {"ESC ESC Enter", "\x1b\x1b\r", {ext(28)}},
    {"rxvt Alt+ an unknown key", "\x1b\x1b[99~x", {ch('x')}},
    {"Alt+Esc, then Esc", "\x1b\x1b\x1b", {ext(scancode::AltEsc), ch('\x1b')}},
    {"ESC ESC and a letter",
     "\x1b\x1b"
     "d",
     {ext(32)}},
    // Plain keys.
    {"Esc after the wait", "\x1b", {ch('\x1b')}},
    {"Esc tapped twice is one Esc", "\x1b\x1b", {ch('\x1b')}},
    {"Backspace 127", "\x7f", {ch('\b')}},
    {"Backspace 8", "\b", {ch('\b')}},
    {"Enter", "\r", {ch('\r')}},
    {"CR LF is one Enter", "\r\n", {ch('\r')}},
    {"two Enters", "\r\r", {ch('\r'), ch('\r')}},
    {"CR then LF later", "\ra\n", {ch('\r'), ch('a'), ch('\n')}},
    {"Ctrl+C, Ctrl+Z, Ctrl+S, Ctrl+Q", "\x03\x1a\x13\x11", {ch(3), ch(26), ch(19), ch(17)}},
    {"Tab", "\t", {ch('\t')}},
    {"Ctrl+Space", std::string("\0", 1), {}},
    {"text in the case typed", "aH?", {ch('a'), ch('H'), ch('?')}},
    {"a character beyond ASCII is one key",
     "\xc3\xa9"
     "x",
     {ext(scancode::BeyondAscii), ch('x')}},
    // Unknown sequences go whole, and the key after them stays.
    {"unknown numbered key", "\x1b[99~x", {ch('x')}},
    {"bracketed paste mark", "\x1b[200~a", {ch('a')}},
    {"device attributes answer", "\x1b[?1;2cb", {ch('b')}},
    {"modifyOtherKeys Ctrl+Enter", "\x1b[27;5;13~\r", {ch('\r'), ch('\r')}},
    {"SGR mouse report", "\x1b[<0;10;5Mq", {ch('q')}},
    {"focus report", "\x1b[Iz", {ch('z')}},
    {"unknown SS3", "\x1bOzy", {ch('y')}},
    {"unknown Linux console key", "\x1b[[Zw", {ch('w')}},
    {"overlong parameters", "\x1b[1;2;3;4;5;6;7;8;9~v", {ch('v')}},
    // A sequence broken off by a control byte: the byte is a key of its own.
    {"broken off by the next sequence", "\x1b[1;\x1b[A", {ext(scancode::Up)}},
    {"broken off by Enter", "\x1b[\r", {ch('\r')}},
    {"broken off by Backspace", "\x1bO\x7f", {ch('\b')}},
};

// The cursor block and the function keys, with the PC's codes alone and with each modifier.
struct PcKey {
  const char* name;
  char letter;  // the final of xterm's ESC [ 1 ; m X, if the key has that form
  int number;   // the n of ESC [ n ; m ~, if the key has that form
  int rxvt;     // the n of rxvt's ESC [ n $, ^ and @; 0 for the arrows, which have letters
  char keypad;  // the letter of ESC O X the keypad sends for the key with NumLock off, if any
  std::uint8_t plain, shift, ctrl, alt;
};

const PcKey PcKeys[] = {
    {"Up", 'A', 0, 0, 'x', 72, 72, 141, 152},    {"Down", 'B', 0, 0, 'r', 80, 80, 145, 160},
    {"Right", 'C', 0, 0, 'v', 77, 77, 116, 157}, {"Left", 'D', 0, 0, 't', 75, 75, 115, 155},
    {"Home", 'H', 1, 7, 'w', 71, 71, 119, 151},  {"End", 'F', 4, 8, 'q', 79, 79, 117, 159},
    {"Ins", 0, 2, 2, 'p', 82, 82, 146, 162},     {"Del", 0, 3, 3, 'n', 83, 83, 147, 163},
    {"PgUp", 0, 5, 5, 'y', 73, 73, 132, 153},    {"PgDn", 0, 6, 6, 's', 81, 81, 118, 161},
    {"F1", 'P', 11, 11, 0, 59, 84, 94, 104},     {"F2", 'Q', 12, 12, 0, 60, 85, 95, 105},
    {"F3", 'R', 13, 13, 0, 61, 86, 96, 106},     {"F4", 'S', 14, 14, 0, 62, 87, 97, 107},
    {"F5", 0, 15, 15, 0, 63, 88, 98, 108},       {"F6", 0, 17, 17, 0, 64, 89, 99, 109},
    {"F7", 0, 18, 18, 0, 65, 90, 100, 110},      {"F8", 0, 19, 19, 0, 66, 91, 101, 111},
    {"F9", 0, 20, 20, 0, 67, 92, 102, 112},      {"F10", 0, 21, 21, 0, 68, 93, 103, 113},
    {"F11", 0, 23, 23, 0, 133, 135, 137, 139},   {"F12", 0, 24, 24, 0, 134, 136, 138, 140},
};

enum class Column { Plain, Shift, Ctrl, Alt };

std::uint8_t codeIn(const PcKey& key, Column column) {
  switch (column) {
    case Column::Plain:
      return key.plain;
    case Column::Shift:
      return key.shift;
    case Column::Ctrl:
      return key.ctrl;
    case Column::Alt:
      return key.alt;
  }
  return 0;
}

// The column of xterm's modifier m: m - 1 is 1 Shift, 2 Alt, 4 Ctrl, 8 Meta, and Meta is Alt.
Column columnOf(int m) {
  const int bits = m - 1;
  if ((bits & (2 | 8)) != 0) return Column::Alt;
  if ((bits & 4) != 0) return Column::Ctrl;
  return (bits & 1) != 0 ? Column::Shift : Column::Plain;
}

// One form of a modified key: its bytes for a key (empty when the key has no such form), and
// the column of its code.
struct ModifiedForm {
  std::string name;
  std::string (*bytes)(const PcKey&, int m);
  int m;  // xterm's modifier, for the forms that carry one
  Column column;
};

// ESC [ and the pieces, appended one by one (GCC 12 warns wrongly on "text" + a string).
template <typename... Pieces>
std::string csi(const Pieces&... pieces) {
  std::string bytes = "\x1b[";
  ((bytes += pieces), ...);
  return bytes;
}
std::string escaped(const std::string& bytes) {
  return std::string(1, '\x1b').append(bytes);
}

std::string xtermLetter(const PcKey& key, int m) {
  return key.letter ? csi("1;", std::to_string(m), key.letter) : "";
}
std::string xtermNumber(const PcKey& key, int m) {
  return key.number ? csi(std::to_string(key.number), ";", std::to_string(m), "~") : "";
}
std::string rxvtSuffixed(const PcKey& key, char suffix) {
  return key.rxvt ? csi(std::to_string(key.rxvt), suffix) : "";
}
std::string rxvtArrow(const PcKey& key, char introducer) {
  const bool arrow = key.rxvt == 0;
  return arrow ? std::string{'\x1b', introducer, static_cast<char>(key.letter - 'A' + 'a')} : "";
}
// The keypad with NumLock off and a modifier: zutty's ESC O m X, mlterm's ESC O 0 ; m X.
std::string keypadModified(const PcKey& key, const std::string& modifier) {
  return key.keypad ? std::string("\x1bO").append(modifier).append(1, key.keypad) : "";
}
std::string rxvtPlain(const PcKey& key) {
  return key.rxvt ? csi(std::to_string(key.rxvt), "~") : csi(key.letter);
}

std::vector<ModifiedForm> modifiedForms() {
  std::vector<ModifiedForm> forms;
  for (const int m : {2, 3, 5, 7, 9}) {
    const std::string number = std::to_string(m);
    forms.push_back(
        {std::string("xterm ESC [ 1 ; ").append(number).append(" X"), xtermLetter, m, columnOf(m)});
    forms.push_back(
        {std::string("xterm ESC [ n ; ").append(number).append(" ~"), xtermNumber, m, columnOf(m)});
    forms.push_back({std::string("keypad ESC O ").append(number).append(" X"),
                     [](const PcKey& k, int m) { return keypadModified(k, std::to_string(m)); }, m,
                     columnOf(m)});
    forms.push_back({std::string("keypad ESC O 0 ; ").append(number).append(" X"),
                     [](const PcKey& k, int m) {
                       return keypadModified(k, std::string("0;").append(std::to_string(m)));
                     },
                     m, columnOf(m)});
  }
  forms.push_back(
      {"rxvt Shift $", [](const PcKey& k, int) { return rxvtSuffixed(k, '$'); }, 0, Column::Shift});
  forms.push_back(
      {"rxvt Ctrl ^", [](const PcKey& k, int) { return rxvtSuffixed(k, '^'); }, 0, Column::Ctrl});
  forms.push_back({"rxvt Ctrl+Shift @", [](const PcKey& k, int) { return rxvtSuffixed(k, '@'); }, 0,
                   Column::Ctrl});
  forms.push_back({"rxvt Shift ESC [ a", [](const PcKey& k, int) { return rxvtArrow(k, '['); }, 0,
                   Column::Shift});
  forms.push_back({"rxvt Ctrl ESC O a", [](const PcKey& k, int) { return rxvtArrow(k, 'O'); }, 0,
                   Column::Ctrl});
  forms.push_back({"rxvt Alt ESC before the key",
                   [](const PcKey& k, int) { return escaped(rxvtPlain(k)); }, 0, Column::Alt});
  forms.push_back(
      {"rxvt Alt ESC before the keypad",
       [](const PcKey& k, int) { return k.keypad ? escaped(keypadModified(k, "")) : ""; }, 0,
       Column::Alt});
  forms.push_back({"rxvt Alt+Ctrl ESC before ^",
                   [](const PcKey& k, int) {
                     return escaped(k.rxvt ? rxvtSuffixed(k, '^') : rxvtArrow(k, 'O'));
                   },
                   0, Column::Alt});
  return forms;
}

// Every key in every form that has it: the table of forms times the table of keys.
std::vector<Sequence> modifiedSequences() {
  std::vector<Sequence> sequences;
  for (const ModifiedForm& form : modifiedForms()) {
    for (const PcKey& key : PcKeys) {
      std::string bytes = form.bytes(key, form.m);
      if (bytes.empty()) continue;
      sequences.push_back(
          {form.name + " " + key.name, std::move(bytes), {ext(codeIn(key, form.column))}});
    }
  }
  return sequences;
}

std::vector<Sequence> allSequences() {
  std::vector<Sequence> all(std::begin(RealSequences), std::end(RealSequences));
  for (Sequence& sequence : modifiedSequences()) all.push_back(std::move(sequence));
  return all;
}

TEST(KeyDecoder, DecodesEveryModifiedKeyInEveryForm) {
  const std::vector<Sequence> sequences = modifiedSequences();
  // Each form holds some keys: a form that gave none would test nothing.
  for (const ModifiedForm& form : modifiedForms()) {
    EXPECT_TRUE(std::any_of(sequences.begin(), sequences.end(), [&](const Sequence& s) {
      return s.name.starts_with(form.name);
    })) << form.name;
  }
  for (const Sequence& sequence : sequences) {
    EXPECT_EQ(decode(sequence.bytes), sequence.keys) << sequence.name;
  }
}

TEST(KeyDecoder, DecodesTheSequencesOfRealTerminals) {
  for (const Sequence& sequence : RealSequences) {
    EXPECT_EQ(decode(sequence.bytes), sequence.keys) << sequence.name;
  }
}

TEST(KeyDecoder, GivesOneResultPerByte) {
  KeyDecoder decoder;
  using Outcome = KeyDecoder::Outcome;
  const std::string_view bytes = "\x1b[1;5Dx\r\n\x1b[99~";
  const Outcome expected[] = {
      Outcome::NeedMore, Outcome::NeedMore, Outcome::NeedMore, Outcome::NeedMore, Outcome::NeedMore,
      Outcome::Key,      Outcome::Key,      Outcome::Key,      Outcome::NotAKey,  Outcome::NeedMore,
      Outcome::NeedMore, Outcome::NeedMore, Outcome::NeedMore, Outcome::NotAKey};
  ASSERT_EQ(bytes.size(), std::size(expected));
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    EXPECT_EQ(decoder.feed(static_cast<std::uint8_t>(bytes[i])).outcome, expected[i])
        << "byte " << i;
  }
}

TEST(KeyDecoder, SequencesCutShortByTheWaitAreNeverEscNorTyped) {
  // A slow link delivers each byte on its own, with the lone-ESC wait running out after one of
  // them. The introducer alone (ESC [, ESC O) is Alt with "[" or "O"; further in, the sequence
  // goes without a key. Only the bare ESC may turn into Esc, never the start of a sequence.
  for (const Sequence& sequence : allSequences()) {
    const std::size_t escapes = sequence.bytes.starts_with("\x1b\x1b") ? 2 : 1;
    if (sequence.bytes.size() < escapes + 2 || sequence.bytes[0] != '\x1b') continue;
    if (sequence.bytes[escapes] != '[' && sequence.bytes[escapes] != 'O') continue;
    if (sequence.bytes.find('\x1b', escapes) != std::string_view::npos) continue;
    for (std::size_t cut = escapes; cut + 1 < sequence.bytes.size(); ++cut) {
      KeyDecoder decoder;
      bool ended = false;  // the sequence ended before the cut; bytes of its own follow
      for (std::size_t i = 0; i <= cut; ++i) {
        const auto result = decoder.feed(static_cast<std::uint8_t>(sequence.bytes[i]));
        ended = ended || result.outcome != KeyDecoder::Outcome::NeedMore;
      }
      if (ended) break;
      EXPECT_TRUE(decoder.waiting()) << sequence.name << " cut after " << cut;
      const auto key = decoder.expire();
      if (cut == escapes) {
        EXPECT_EQ(key, altKey(static_cast<std::uint8_t>(sequence.bytes[escapes]))) << sequence.name;
      } else {
        EXPECT_FALSE(key.has_value()) << sequence.name << " cut after " << cut;
      }
      EXPECT_FALSE(decoder.waiting()) << sequence.name << " cut after " << cut;
    }
  }
}

TEST(KeyDecoder, AnUnfinishedIntroducerIsAltAndTheNextKeyIsItsOwn) {
  struct Case {
    std::string_view name;
    std::string_view before;
    std::string_view after;
    Keys keys;
  };
  const Case cases[] = {
      {"ESC [ then x", "\x1b[", "x", {ext(26), ch('x')}},
      {"ESC O then X", "\x1bO", "X", {ext(24), ch('X')}},
      {"ESC O then M", "\x1bO", "M", {ext(24), ch('M')}},
      {"ESC [ then Up", "\x1b[", "\x1b[A", {ext(26), ext(scancode::Up)}},
      {"ESC ESC [ then Enter", "\x1b\x1b[", "\r", {ext(26), ch('\r')}},
      {"ESC [ 1 ; 5 then D", "\x1b[1;5", "D", {ch('D')}},
      {"ESC [ O then E", "\x1b[O", "E", {ch('E')}},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder;
    Keys keys = decode(decoder, c.before);
    for (const Key key : decode(decoder, c.after)) keys.push_back(key);
    EXPECT_EQ(keys, c.keys) << c.name;
  }
}

TEST(KeyDecoder, ACharacterBeyondAsciiOrAByteThatIsNoUtf8IsOneKey) {
  const Key beyond = ext(scancode::BeyondAscii);
  struct Case {
    std::string_view name;
    std::string bytes;
    Keys keys;
  };
  const Case cases[] = {
      {"two bytes",
       "\xc3\xa9"
       "a",
       {beyond, ch('a')}},
      {"three bytes", "\xe2\x82\xac", {beyond}},
      {"four bytes", "\xf0\x9f\x8e\xb5", {beyond}},
      {"the highest code point", "\xf4\x8f\xbf\xbf", {beyond}},
      {"eight-bit Alt+p", "\xc3\xb0", {beyond}},
      {"two in a row", "\xc3\xa9\xc3\xa9", {beyond, beyond}},
      {"a stray continuation byte",
       "\xa9"
       "a",
       {beyond, ch('a')}},
      {"overlong two bytes", "\xc0\xaf", {beyond, beyond}},
      {"overlong three bytes", "\xe0\x80\xaf", {beyond, beyond, beyond}},
      {"overlong four bytes", "\xf0\x80\x80\xaf", {beyond, beyond, beyond, beyond}},
      {"a surrogate", "\xed\xa0\x80", {beyond, beyond, beyond}},
      {"past U+10FFFF", "\xf4\x90\x80\x80", {beyond, beyond, beyond, beyond}},
      {"no lead byte at all", "\xff\xfe", {beyond, beyond}},
      {"truncated by a letter",
       "\xe2\x82"
       "x",
       {beyond, ch('x')}},
      {"truncated by Enter", "\xf0\x9f\r", {beyond, ch('\r')}},
      {"truncated by a sequence", "\xe2\x1b[A", {beyond, ext(scancode::Up)}},
      {"Alt with one", "\x1b\xc3\xa9", {ext(scancode::AltOther)}},
      {"cut into a sequence", "\x1b[1\xc3\xa9", {beyond}},
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), c.keys) << c.name;
  // The wait running out in the middle of a character ends it: its key came with its first
  // byte, and what follows is read afresh.
  KeyDecoder decoder;
  EXPECT_EQ(decoder.feed(0xe2), (KeyDecoder::Result{KeyDecoder::Outcome::Key, beyond}));
  EXPECT_TRUE(decoder.waiting());
  EXPECT_FALSE(decoder.expire().has_value());
  EXPECT_EQ(decode(decoder,
                   "\x82"
                   "x"),
            (Keys{beyond, ch('x')}));
}

TEST(KeyDecoder, LoneEscapeWaitsForTheTimeOut) {
  KeyDecoder decoder;
  EXPECT_EQ(decoder.feed(0x1b).outcome, KeyDecoder::Outcome::NeedMore);
  EXPECT_TRUE(decoder.waiting());
  const auto key = decoder.expire();
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(*key, characterKey(keycode::Esc));
  EXPECT_FALSE(decoder.waiting());
  EXPECT_FALSE(decoder.expire().has_value());
  // After the Esc, the next bytes are keys of their own.
  EXPECT_EQ(decode(decoder, "[A"), (Keys{ch('['), ch('A')}));
}

TEST(KeyDecoder, TwoEscapesWaitForTheTimeOutAsOne) {
  KeyDecoder decoder;
  EXPECT_EQ(decoder.feed(0x1b).outcome, KeyDecoder::Outcome::NeedMore);
  EXPECT_EQ(decoder.feed(0x1b).outcome, KeyDecoder::Outcome::NeedMore);
  EXPECT_TRUE(decoder.waiting());
  EXPECT_EQ(decoder.expire(), characterKey(keycode::Esc));
  EXPECT_FALSE(decoder.waiting());
  EXPECT_FALSE(decoder.expire().has_value());
}

TEST(KeyDecoder, ResetForgetsAHalfSequence) {
  KeyDecoder decoder;
  decode(decoder, "\x1b[1;");
  decoder.reset();
  EXPECT_EQ(decode(decoder, "5D"), (Keys{ch('5'), ch('D')}));
}

TEST(KeyDecoder, BurstOfTenThousandBytesKeepsEveryKeyInOrder) {
  std::string bytes;
  Keys expected;
  const std::string_view pieces[] = {"x", "\x1b[B", "\x1bOP", "\r\n", "\x1b[1;5C", "\x7f"};
  const Key keys[] = {ch('x'),  ext(scancode::Down),      ext(59),
                      ch('\r'), ext(scancode::CtrlRight), ch('\b')};
  for (std::size_t i = 0; bytes.size() < 10'000; ++i) {
    bytes += pieces[i % std::size(pieces)];
    expected.push_back(keys[i % std::size(keys)]);
  }
  EXPECT_EQ(decode(bytes), expected);
}

}  // namespace
}  // namespace melvane
