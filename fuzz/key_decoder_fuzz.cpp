// SPDX-License-Identifier: MIT
// The key decoder on arbitrary terminal bytes, read in arbitrary pieces with the lone-ESC wait
// running out between some of them.
//
// Input: byte 0 gives the number n (0 to 15) of piece bytes that follow; piece byte i gives the
// length of read i (1 to 64) and, in its top bit, whether the ESC wait runs out after it. The
// rest is what the terminal sends; what the pieces do not cover is one last read.
//
// Checked against a model of the byte forms that knows where each ESC [ and ESC O sequence
// begins and ends, but not which key a sequence means:
// - outside sequences every byte gives exactly its own key (127 is Backspace, a line feed right
//   after a carriage return and NUL give none), and ESC with a letter or digit gives that Alt key;
// - ESC ESC waits like one ESC: a third ESC makes it Alt+Esc, "[" or "O" begins a sequence (Alt
//   with its key), and anything else is as after one ESC;
// - inside a sequence no byte gives a key until the one that ends it, and that one gives no
//   printable character other than a keypad key, nor a code that no PC key has;
// - a control byte cuts a sequence short and is a key of its own;
// - the wait running out gives Esc exactly when an ESC (or two) is pending, and nothing else;
// - the same bytes give the same keys however they are split, when the wait never ran out.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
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

struct Piece {
  std::size_t length;
  bool waitRunsOut;
};

// The scan codes a terminal key can give: the cursor block, F1 to F12, the Ctrl forms the line
// editor needs, Alt with a letter or digit, and Alt with Esc, the cursor block and F1 to F12.
constexpr bool isKnownScanCode(std::uint8_t scan) noexcept {
  if (scan >= scancode::F1 && scan <= scancode::F10) return true;  // F1 to F10
  if (scan >= scancode::AltF1 && scan <= scancode::AltF10) return true;
  if (scan >= scancode::AltHome && scan <= scancode::AltDel && scan != 154 && scan != 156 &&
      scan != 158) {
    return true;  // Alt with the cursor block
  }
  if (scan >= 16 && scan <= 25) return true;    // Alt+Q to Alt+P
  if (scan >= 30 && scan <= 38) return true;    // Alt+A to Alt+L
  if (scan >= 44 && scan <= 50) return true;    // Alt+Z to Alt+M
  if (scan >= 120 && scan <= 129) return true;  // Alt+1 to Alt+0
  switch (scan) {
    case scancode::Home:
    case scancode::Up:
    case scancode::PgUp:
    case scancode::Left:
    case scancode::Right:
    case scancode::End:
    case scancode::Down:
    case scancode::PgDn:
    case scancode::Ins:
    case scancode::Del:
    case scancode::CtrlLeft:
    case scancode::CtrlRight:
    case scancode::CtrlEnd:
    case scancode::F11:
    case scancode::F12:
    case scancode::AltEsc:
    case scancode::AltF11:
    case scancode::AltF12:
      return true;
    default:
      return false;
  }
}

bool isPossibleKey(Key key) noexcept {
  if (key.code != 0) return key.scan == 0 && key.code != 127;
  return isKnownScanCode(key.scan);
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
    }
  }

  void checkWait(const std::optional<Key>& key) {
    if (place_ == Place::Escape || place_ == Place::DoubleEscape) {
      require(key == characterKey(keycode::Esc), "a lone ESC that is not Esc when the wait ends");
      place_ = Place::Ground;
    } else {
      require(!key, "a key from the wait running out with no ESC pending");
    }
  }

  bool escapePending() const noexcept {
    return place_ == Place::Escape || place_ == Place::DoubleEscape;
  }

 private:
  enum class Place { Ground, Escape, DoubleEscape, Sequence };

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
        require(key == characterKey(byte), "a byte outside a sequence is not its own key");
        return;
    }
  }

  void escape(std::uint8_t byte, const std::optional<Key>& key) {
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
      return;
    }
    place_ = Place::Ground;
    if (const auto alt = altCodeOf(byte)) {
      require(key == extendedKey(*alt), "ESC and a letter or digit is not its Alt key");
    } else {
      require(!key, "ESC and a byte with no Alt code gave a key");
    }
  }

  void doubleEscape(std::uint8_t byte, const std::optional<Key>& key) {
    if (byte == Esc) {
      require(key == extendedKey(scancode::AltEsc), "ESC ESC ESC did not give Alt+Esc");
      place_ = Place::Escape;
      return;
    }
    escape(byte, key);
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
    if ((byte >= 0x40 && byte <= 0x7E) || (csi_ && byte == '$')) {
      finalByte(byte, key);
      return;
    }
    require(!key, "a key from inside a sequence");
  }

  void finalByte(std::uint8_t byte, const std::optional<Key>& key) {
    place_ = Place::Ground;
    if (!key || key->code == 0 || key->code < 0x20 || key->code >= 0x7F) return;
    // Only the keypad in application mode gives printable characters: ESC O j to ESC O y, and
    // ESC O X for "=".
    constexpr std::string_view keypad = "*+,-./0123456789";
    const bool keypadKey = !csi_ && !linuxFunction_ &&
                           ((byte >= 'j' && byte <= 'y' && key->code == keypad[byte - 'j']) ||
                            (byte == 'X' && key->code == '='));
    require(keypadKey, "a printable character from a sequence");
  }

  Place place_ = Place::Ground;
  bool afterCarriageReturn_ = false;
  bool csi_ = false;
  bool linuxFunction_ = false;
  bool begun_ = false;  // a byte after ESC [ or ESC O came
};

struct Decoded {
  std::vector<Key> keys;
  bool waitRanOut = false;  // an Esc came from the wait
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
      require(decoder.escapePending() == model.escapePending(), "an ESC pending out of place");
    }
    if (!last && pieces[piece].waitRunsOut) {
      const std::optional<Key> key = decoder.expire();
      model.checkWait(key);
      if (key) {
        decoded.keys.push_back(*key);
        decoded.waitRanOut = true;
      }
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
  if (!split.waitRanOut) {
    const Decoded whole = decode(bytes, {});
    fuzz::require(split.keys == whole.keys, "the keys depend on how the bytes were split");
  }
  return 0;
}
