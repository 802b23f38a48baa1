// SPDX-License-Identifier: MIT
// The key decoder on arbitrary terminal bytes, read in arbitrary pieces with the lone-ESC wait
// running out between some of them.
//
// Input: byte 0 gives the number n (0 to 15) of piece bytes that follow; piece byte i gives the
// length of read i (1 to 64) and, in its top bit, whether the ESC wait runs out after it. The
// rest is what the terminal sends; what the pieces do not cover is one last read.
//
// Checked against a model of the byte forms that knows where each ESC [ and ESC O sequence
// begins and ends, and which modifiers it carries, but not which key a sequence means:
// - outside sequences every ASCII byte gives exactly its own key (127 is Backspace, a line feed
//   right after a carriage return and NUL give none), ESC with a letter or digit gives that Alt
//   key, and ESC with any other byte an Alt key too, never the byte's own key;
// - a character beyond ASCII (UTF-8 of two to four bytes, no overlong form, surrogate or code
//   point past U+10FFFF) gives one key at its first byte and none for the rest; each byte that
//   begins no such character, or does not continue one, is one key of its own (a byte that
//   cuts a character short is read afresh); with ESC before it the character is Alt's key;
// - ESC ESC waits like one ESC: a third ESC makes it Alt+Esc, "[" or "O" begins a sequence (Alt
//   with its key), and anything else is as after one ESC; ESC [ O (qterminal's keypad) goes on
//   as ESC O does;
// - inside a sequence no byte gives a key until the one that ends it, and that one gives no
//   printable character other than one of the keypad's grey keys (ESC O j, k, l, m, o and X),
//   nor a code that no PC key has;
// - the key that ends a sequence is of its modifiers' kind: with Alt or Meta (xterm's bits 2 and
//   8, or an ESC before the sequence) an Alt key; else with Ctrl (bit 4, rxvt's "^" and "@" and
//   ESC O a to d) a Ctrl key or a character; else with Shift (bit 1, rxvt's "$" and ESC [ a to
//   d) a plain or Shift key or a character; with none a plain key or a character; the keypad's
//   5 has one code whatever is held;
// - a control byte cuts a sequence short and is a key of its own;
// - rxvt's ESC [ 25 ~ to ESC [ 34 ~ hold Shift, ESC [ Z is Shift+Tab; xterm's ESC [ 27 ; m ; c ~
//   is the character c (a character beyond ASCII past 127), or with Alt an Alt key;
// - the wait running out gives Esc exactly when an ESC (or two) is pending, Alt with "[" or "O"
//   when a sequence has nothing after its introducer, and nothing else; every wait is over
//   after it;
// - the same bytes give the same keys however they are split, when the wait never ended
//   anything, and at every place of one cut in an input of at most 32 bytes.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/keys.h"
#include "fuzz_check.h"
#include "terminal/key_decoder.h"

namespace melvane {
namespace {

using fuzz::require;

constexpr std::uint8_t Esc = 0x1B;
constexpr std::size_t MaxCutLength = 32;

struct Piece {
  std::size_t length;
  bool waitRunsOut;
};

// What a scan code is: the key alone, with Shift, with Ctrl or with Alt, as the PC gives them.
// Beyond: a character beyond ASCII, or a byte that is no UTF-8.
enum class Kind { None, Plain, Shift, Ctrl, Alt, Beyond };

constexpr bool within(std::uint8_t scan, int low, int high) noexcept {
  return scan >= low && scan <= high;
}

constexpr Kind kindOf(std::uint8_t scan) noexcept {
  if (within(scan, 59, 68) || within(scan, 71, 73) || within(scan, 75, 77) ||
      within(scan, 79, 83) || scan == 133 || scan == 134) {
    return Kind::Plain;  // the cursor block, the keypad's 5, F1 to F12
  }
  if (within(scan, 84, 93) || scan == 135 || scan == 136 || scan == 15) {
    return Kind::Shift;  // Shift+F1 to F12, Shift+Tab
  }
  if (scan == scancode::BeyondAscii) return Kind::Beyond;
  if (within(scan, 94, 103) || within(scan, 115, 119) || scan == 132 || scan == 137 ||
      scan == 138 || scan == 141 || within(scan, 145, 147)) {
    return Kind::Ctrl;
  }
  if (within(scan, 104, 113) || scan == 139 || scan == 140 || within(scan, 151, 153) ||
      scan == 155 || scan == 157 || within(scan, 159, 163)) {
    return Kind::Alt;  // Alt with the cursor block and the function keys
  }
  // Alt with a key that types a character: the letters, the top row, the other keys, Space,
  // Enter, Tab, Backspace, Esc, and the one code for Alt with a key that has none.
  if (within(scan, 16, 25) || within(scan, 30, 38) || within(scan, 44, 50) ||
      within(scan, 120, 131) || within(scan, 26, 28) || within(scan, 39, 41) ||
      within(scan, 51, 53)) {
    return Kind::Alt;
  }
  switch (scan) {
    case 43:   // Alt+backslash
    case 57:   // Alt+Space
    case 165:  // Alt+Tab
    case 14:   // Alt+Backspace
    case scancode::AltEsc:
    case scancode::AltOther:
      return Kind::Alt;
    default:
      return Kind::None;
  }
}

bool isPossibleKey(Key key) noexcept {
  if (key.code != 0) return key.scan == 0 && key.code != 127;
  return kindOf(key.scan) != Kind::None;
}

// The PC scan code of Alt with a letter or digit, from the keyboard's rows.
std::optional<std::uint8_t> altCodeOf(std::uint8_t byte) noexcept {
  constexpr std::string_view rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  constexpr std::uint8_t firsts[] = {16, 30, 44};
  const auto upper = static_cast<char>((byte >= 'a' && byte <= 'z') ? byte - 32 : byte);
  for (std::size_t row = 0; row < 3; ++row) {
    const auto at = rows[row].find(upper);
    if (at != std::string_view::npos) return static_cast<std::uint8_t>(firsts[row] + at);
  }
  if (byte >= '1' && byte <= '9') return static_cast<std::uint8_t>(120 + (byte - '1'));
  if (byte == '0') return 129;
  return std::nullopt;
}

// The modifiers a sequence carries.
struct Held {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// xterm's modifier parameter m: m - 1 is 1 Shift, 2 Alt, 4 Ctrl, 8 Meta (which is Alt).
Held xtermHeld(int m) noexcept {
  const int bits = m > 1 ? m - 1 : 0;
  return {(bits & 1) != 0, (bits & 4) != 0, (bits & 10) != 0};
}

// Whether a key may end a sequence that carries these modifiers.
bool ofItsKind(Key key, Held held) noexcept {
  if (key == extendedKey(76)) return true;  // the keypad's 5, with any modifier
  const Kind kind = key.code != 0 ? Kind::None : kindOf(key.scan);
  if (held.alt) return kind == Kind::Alt;
  if (held.ctrl) return key.code != 0 || kind == Kind::Ctrl;
  if (held.shift) return key.code != 0 || kind == Kind::Plain || kind == Kind::Shift;
  return key.code != 0 || kind == Kind::Plain;
}

// The parameters of a sequence: at most two numbers of at most four digits, else none.
std::optional<std::vector<int>> simpleParameters(std::string_view text) noexcept {
  std::vector<int> numbers{0};
  std::size_t digits = 0;
  for (const char c : text) {
    if (c == ';' && numbers.size() < 2) {
      numbers.push_back(0);
      digits = 0;
    } else if (c >= '0' && c <= '9' && digits < 4) {
      numbers.back() = numbers.back() * 10 + (c - '0');
      ++digits;
    } else {
      return std::nullopt;
    }
  }
  if (text.empty()) numbers.clear();
  return numbers;
}

// Where the bytes stand: between keys, after an ESC, or inside a sequence.
class FormModel {
 public:
  // Checks the decoder's answer to the byte against what the byte's place allows.
  void check(std::uint8_t byte, const KeyDecoder::Result& result) {
    const std::optional<Key> key =
        result.outcome == KeyDecoder::Outcome::Key ? std::optional<Key>(result.key) : std::nullopt;
    if (key) require(isPossibleKey(*key), "a key no terminal key can give");
    const bool afterCarriageReturn = std::exchange(afterCarriageReturn_, false);
    switch (place_) {
      case Place::Ground:
        ground(byte, key, afterCarriageReturn);
        return;
      case Place::Escape:
        escape(byte, key);
        return;
      case Place::DoubleEscape:
        doubleEscape(byte, key);
        return;
      case Place::Sequence:
        sequence(byte, key);
        return;
      case Place::Character:
        character(byte, key);
        return;
    }
  }

  void checkWait(const std::optional<Key>& key) {
    if (place_ == Place::Escape || place_ == Place::DoubleEscape) {
      require(key == characterKey(keycode::Esc), "a lone ESC that is not Esc when the wait ends");
    } else if (place_ == Place::Sequence && !begun_) {
      // Alt+[ is 26, Alt+O is 24.
      require(key == extendedKey(csi_ ? 26 : 24), "an unfinished introducer that is not Alt");
    } else {
      require(!key, "a key from the wait running out with nothing to end");
    }
    place_ = Place::Ground;
  }

  bool waiting() const noexcept { return place_ != Place::Ground; }

 private:
  enum class Place { Ground, Escape, DoubleEscape, Sequence, Character };

  void ground(std::uint8_t byte, const std::optional<Key>& key, bool afterCarriageReturn) {
    switch (byte) {
      case 0:
        require(!key, "NUL gave a key");
        return;
      case Esc:
        require(!key, "ESC gave a key before the next byte");
        place_ = Place::Escape;
        return;
      case 13:
        require(key == characterKey(keycode::Enter), "carriage return is not Enter");
        afterCarriageReturn_ = true;
        return;
      case 10:
        if (afterCarriageReturn) {
          require(!key, "the line feed after a carriage return gave a key");
        } else {
          require(key == characterKey(10), "a lone line feed is not Ctrl+J");
        }
        return;
      case 127:
        require(key == characterKey(keycode::Backspace), "127 is not Backspace");
        return;
      default:
        if (byte >= 0x80) {
          require(key == extendedKey(scancode::BeyondAscii), "a byte beyond ASCII is not one key");
          beginCharacter(byte);
          return;
        }
        require(key == characterKey(byte), "a byte outside a sequence is not its own key");
        return;
    }
  }

  void escape(std::uint8_t byte, const std::optional<Key>& key, bool doubled = false) {
    if (byte == Esc) {  // Esc tapped twice, or Alt with a key that begins with ESC
      require(!key, "ESC ESC gave a key before the next byte");
      place_ = Place::DoubleEscape;
      return;
    }
    if (byte == '[' || byte == 'O') {
      require(!key, "ESC [ or ESC O gave a key");
      place_ = Place::Sequence;
      csi_ = byte == '[';
      linuxFunction_ = false;
      begun_ = false;
      alt_ = doubled;
      text_.clear();
      return;
    }
    place_ = Place::Ground;
    afterCarriageReturn_ = byte == 13;
    if (byte >= 0x80) {
      require(key == extendedKey(scancode::AltOther), "ESC and a character is not Alt's key");
      beginCharacter(byte);
      return;
    }
    if (const auto alt = altCodeOf(byte)) {
      require(key == extendedKey(*alt), "ESC and a letter or digit is not its Alt key");
    } else {
      require(key && key->code == 0 && kindOf(key->scan) == Kind::Alt,
              "ESC and a byte is not an Alt key");
    }
  }

  void doubleEscape(std::uint8_t byte, const std::optional<Key>& key) {
    if (byte == Esc) {
      require(key == extendedKey(scancode::AltEsc), "ESC ESC ESC did not give Alt+Esc");
      place_ = Place::Escape;
      return;
    }
    escape(byte, key, true);
  }

  void sequence(std::uint8_t byte, const std::optional<Key>& key) {
    if (byte < 0x20 || byte >= 0x7F) {  // cut short: the byte is a key of its own
      place_ = Place::Ground;
      ground(byte, key, false);
      return;
    }
    const bool first = !begun_;
    begun_ = true;
    if (linuxFunction_) {  // ESC [ [ and one more byte
      finalByte(byte, key);
      return;
    }
    if (csi_ && first && byte == '[') {
      require(!key, "ESC [ [ gave a key");
      linuxFunction_ = true;
      return;
    }
    if (csi_ && first && byte == 'O') {
      require(!key, "ESC [ O gave a key");
      csi_ = false;
      return;
    }
    if ((byte >= 0x40 && byte <= 0x7E) || (csi_ && byte == '$')) {
      finalByte(byte, key);
      return;
    }
    require(!key, "a key from inside a sequence");
    text_.push_back(static_cast<char>(byte));
  }

  // The bytes that follow a character's first, and the range of the second, by the rules of
  // UTF-8 written out byte by byte.
  void beginCharacter(std::uint8_t first) {
    low_ = 0x80;
    high_ = 0xBF;
    if (first >= 0xC2 && first <= 0xDF) {
      left_ = 1;
    } else if (first >= 0xE0 && first <= 0xEF) {
      left_ = 2;
      if (first == 0xE0) low_ = 0xA0;   // no overlong form
      if (first == 0xED) high_ = 0x9F;  // no surrogate
    } else if (first >= 0xF0 && first <= 0xF4) {
      left_ = 3;
      if (first == 0xF0) low_ = 0x90;
      if (first == 0xF4) high_ = 0x8F;  // nothing past U+10FFFF
    } else {
      left_ = 0;
    }
    place_ = left_ > 0 ? Place::Character : Place::Ground;
  }

  void character(std::uint8_t byte, const std::optional<Key>& key) {
    if (byte < low_ || byte > high_) {  // cut short: the byte is read afresh
      place_ = Place::Ground;
      ground(byte, key, false);
      return;
    }
    require(!key, "a key from a byte that continues a character");
    low_ = 0x80;
    high_ = 0xBF;
    if (--left_ == 0) place_ = Place::Ground;
  }

  void finalByte(std::uint8_t byte, const std::optional<Key>& key) {
    place_ = Place::Ground;
    if (csi_ && !linuxFunction_ && byte == '~') {
      if (const auto other = otherKeyForm(); other) {
        checkOtherKey(*other, key);
        return;
      }
    }
    if (key) {
      if (const auto held = heldBy(byte)) require(ofItsKind(*key, *held), "a key of another kind");
      if (csi_ && !linuxFunction_ && byte == 'Z') {
        require(key->code == 0, "Shift+Tab that is a character, such as Tab");
      }
    }
    if (!key || key->code == 0 || key->code < 0x20 || key->code >= 0x7F) return;
    // Only the keypad's grey keys give printable characters, whatever NumLock says: ESC O j, k,
    // l, m and o for * + , - /, and ESC O X for "=". Its digits and "." come as ESC O p to y and
    // ESC O n only with NumLock off, and are keys without a character then.
    constexpr std::string_view letters = "jklmoX";
    constexpr std::string_view typed = "*+,-/=";
    const auto at = letters.find(static_cast<char>(byte));
    const bool greyKey = !csi_ && !linuxFunction_ && at != std::string_view::npos &&
                         key->code == static_cast<std::uint8_t>(typed[at]);
    require(greyKey, "a printable character from a sequence");
  }

  // xterm's ESC [ 27 ; m ; c ~: m and c, when the text is that form.
  struct OtherKey {
    int modifiers;
    int code;
  };
  std::optional<OtherKey> otherKeyForm() const {
    std::vector<int> numbers{0};
    for (const char c : text_) {
      if (c == ';') {
        numbers.push_back(0);
      } else if (c >= '0' && c <= '9') {
        numbers.back() = std::min(numbers.back() * 10 + (c - '0'), 9999);
      } else {
        return std::nullopt;
      }
    }
    if (numbers.size() != 3 || numbers[0] != 27) return std::nullopt;
    return OtherKey{numbers[1], numbers[2]};
  }

  void checkOtherKey(OtherKey other, const std::optional<Key>& key) const {
    const bool alt = alt_ || xtermHeld(other.modifiers).alt;
    if (other.code == 0) {
      require(!key, "a key from ESC [ 27 ; m ; 0 ~");
    } else if (other.code >= 0x80) {
      require(key == extendedKey(alt ? scancode::AltOther : scancode::BeyondAscii),
              "a character past 127 from ESC [ 27 ; m ; c ~ that is not one key beyond ASCII");
    } else if (alt) {
      require(key && key->code == 0 && kindOf(key->scan) == Kind::Alt,
              "ESC [ 27 ; m ; c ~ with Alt is not an Alt key");
    } else {
      const int expected = other.code == 127 ? keycode::Backspace : other.code;
      require(key == characterKey(static_cast<std::uint8_t>(expected)),
              "ESC [ 27 ; m ; c ~ is not the character c");
    }
  }

  // The modifiers of the sequence that the byte ends, when the model knows them.
  std::optional<Held> heldBy(std::uint8_t final) const {
    std::optional<Held> held;
    const auto parameters = simpleParameters(text_);
    if (linuxFunction_) {
      held = Held{};
    } else if (csi_ && (final == '^' || final == '@')) {
      held = Held{final == '@', true, false};
    } else if (csi_ && (final == '$' || (final >= 'a' && final <= 'd'))) {
      held = Held{true, false, false};
    } else if (!csi_ && final >= 'a' && final <= 'd') {
      held = Held{false, true, false};
    } else if (csi_ && final == 'Z' && parameters) {
      held = Held{true, false, false};  // Shift+Tab
      if (parameters && !parameters->empty()) held->alt = xtermHeld(parameters->back()).alt;
    } else if (parameters && final == '~') {
      held = xtermHeld(parameters->size() == 2 ? (*parameters)[1] : 1);
      // rxvt's Shift+F3 to Shift+F10.
      constexpr int shifted[] = {25, 26, 28, 29, 31, 32, 33, 34};
      if (!parameters->empty() && std::find(std::begin(shifted), std::end(shifted),
                                            (*parameters)[0]) != std::end(shifted)) {
        held->shift = true;
      }
    } else if (parameters && final != '~') {
      held = xtermHeld(parameters->size() == 2   ? (*parameters)[1]
                       : parameters->size() == 1 ? (*parameters)[0]
                                                 : 1);
    }
    if (alt_) {
      held = held.value_or(Held{});
      held->alt = true;  // with an ESC before it, whatever else is held
    }
    return held;
  }

  Place place_ = Place::Ground;
  bool afterCarriageReturn_ = false;
  bool alt_ = false;  // the sequence came after ESC ESC
  std::string text_;  // the bytes between the introducer and the final
  bool csi_ = false;
  bool linuxFunction_ = false;
  bool begun_ = false;  // a byte after ESC [ or ESC O came
  int left_ = 0;        // the bytes still to come of a character beyond ASCII
  std::uint8_t low_ = 0x80;
  std::uint8_t high_ = 0xBF;
};

struct Decoded {
  std::vector<Key> keys;
  bool waitRanOut = false;  // the wait ended something: an ESC, a sequence, a character
};

Decoded decode(std::span<const std::uint8_t> bytes, std::span<const Piece> pieces) {
  Decoded decoded;
  KeyDecoder decoder;
  FormModel model;
  std::size_t at = 0;
  std::size_t piece = 0;
  while (at < bytes.size()) {
    const bool last = piece == pieces.size();
    const std::size_t length = last ? bytes.size() - at : pieces[piece].length;
    const std::size_t end = std::min(bytes.size(), at + length);
    for (; at < end; ++at) {
      const KeyDecoder::Result result = decoder.feed(bytes[at]);
      model.check(bytes[at], result);
      if (result.outcome == KeyDecoder::Outcome::Key) decoded.keys.push_back(result.key);
      require(decoder.waiting() == model.waiting(), "a wait for more bytes out of place");
    }
    if (!last && pieces[piece].waitRunsOut) {
      decoded.waitRanOut = decoded.waitRanOut || decoder.waiting();
      const std::optional<Key> key = decoder.expire();
      model.checkWait(key);
      if (key) decoded.keys.push_back(*key);
      require(!decoder.waiting(), "still waiting once the wait ran out");
    }
    if (!last) ++piece;
  }
  return decoded;
}

}  // namespace
}  // namespace melvane

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace melvane;
  if (size == 0) return 0;
  const std::size_t count = std::min<std::size_t>(data[0] & 0x0F, size - 1);
  std::vector<Piece> pieces;
  for (std::size_t i = 0; i < count; ++i) {
    pieces.push_back({static_cast<std::size_t>(data[1 + i] & 0x3F) + 1, (data[1 + i] & 0x80) != 0});
  }
  const std::span<const std::uint8_t> bytes(data + 1 + count, size - 1 - count);

  const Decoded split = decode(bytes, pieces);
  const Decoded whole = decode(bytes, {});
  if (!split.waitRanOut) {
    fuzz::require(split.keys == whole.keys, "the keys depend on how the bytes were split");
  }
  // Every place of a single cut, in a short input: the same keys.
  if (bytes.size() <= MaxCutLength) {
    for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
      const Piece first[] = {{cut, false}};
      fuzz::require(decode(bytes, first).keys == whole.keys, "the keys depend on where a cut is");
    }
  }
  return 0;
}
