// SPDX-License-Identifier: MIT
#include "harness/screen_emulator.h"

#include <vterm.h>

#include <stdexcept>

namespace melvane::e2e {
namespace {

// Bytes given to feed() go into libvterm, which holds the screen; callbacks set up in the
// constructor copy the cursor's visibility and shape and the bells into members as the bytes are
// parsed. Cells are read back from libvterm on request: cell() serves rowText(), on which text(),
// contains() and isBlank() rest. feed() also keeps the raw bytes, and autowrap() and
// keypadTransmit() search those rather than ask libvterm.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // U+00E9 becomes C3 A9: 0xE9 >> 6 is 3, and 0xE9 & 0x3F is 0x29.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

int paletteIndex(const VTermColor& colour, bool foreground) {
  // libvterm marks a default colour by a flag beside its type, so this must come before the test
  // for an index.
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
    return kDefaultColour;
  }
  return VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx : kDirectColour;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Position& position) {
  return out << "(row " << position.row << ", col " << position.col << ")";
}

ScreenEmulator::ScreenEmulator(int rows, int cols)
    : vterm_(vterm_new(rows, cols), vterm_free), rows_(rows), cols_(cols) {
  if (!vterm_) throw std::runtime_error("vterm_new failed");
  vterm_set_utf8(vterm_.get(), 1);
  screen_ = vterm_obtain_screen(vterm_.get());
  // Static because libvterm keeps the pointer, not a copy; one table serves every emulator, and
  // the user pointer tells them apart.
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c{};
    c.settermprop = [](VTermProp property, VTermValue* value, void* user) {
      auto& self = *static_cast<ScreenEmulator*>(user);
      if (property == VTERM_PROP_CURSORVISIBLE) self.cursorVisible_ = value->boolean != 0;
      if (property == VTERM_PROP_CURSORSHAPE) {
        // The enum's values 1 to 3 match libvterm's own numbers for the shapes, so a cast is
        // enough.
        self.cursorShape_ = static_cast<CursorShape>(value->number);
      }
      return 1;
    };
    c.bell = [](void* user) {
      ++static_cast<ScreenEmulator*>(user)->bells_;
      return 1;
    };
    return c;
  }();
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_output_set_callback(
      vterm_.get(),
      [](const char* bytes, size_t length, void* user) {
        auto& self = *static_cast<ScreenEmulator*>(user);
        // Runs inside vterm_input_write, so an answer goes out before feed() returns; with no
        // receiver set it is dropped.
        if (self.reply_) self.reply_(std::string_view(bytes, length));
      },
      this);
  // libvterm needs a reset before its first input. Coming after the callbacks, it reports the
  // cursor's initial state through them.
  vterm_screen_reset(screen_, 1);
}

ScreenEmulator::~ScreenEmulator() = default;

void ScreenEmulator::feed(std::string_view bytes) {
  received_ += bytes;
  vterm_input_write(vterm_.get(), bytes.data(), bytes.size());
  vterm_screen_flush_damage(screen_);
}

// The callbacks still run here: a bell in these bytes is counted, while autowrap() and
// keypadTransmit() do not see them.
void ScreenEmulator::preload(std::string_view bytes) {
  vterm_input_write(vterm_.get(), bytes.data(), bytes.size());
  vterm_screen_flush_damage(screen_);
}

void ScreenEmulator::resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  vterm_set_size(vterm_.get(), rows, cols);
  vterm_screen_flush_damage(screen_);
}

Cell ScreenEmulator::cell(int row, int col) const {
  if (row < 1 || row > rows_ || col < 1 || col > cols_) {
    throw std::out_of_range("no cell at row " + std::to_string(row) + ", col " +
                            std::to_string(col));
  }
  VTermScreenCell raw{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &raw);
  // Starts as a blank, which a cell never written (chars[0] is 0) keeps.
  Cell cell;
  // The right half of a double-width character holds 0xFFFFFFFF.
  if (raw.chars[0] == 0xFFFFFFFF)
    cell.character = 0;
  else if (raw.chars[0] != 0)
    cell.character = raw.chars[0];
  cell.foreground = paletteIndex(raw.fg, true);
  cell.background = paletteIndex(raw.bg, false);
  cell.blink = raw.attrs.blink != 0;
  return cell;
}

std::string ScreenEmulator::rowText(int row) const {
  std::string text;
  for (int col = 1; col <= cols_; ++col) {
    const char32_t character = cell(row, col).character;
    // A wide character thus adds one character for its two columns, so offsets in the text can
    // fall behind the columns.
    if (character != 0) appendUtf8(text, character);
  }
  // In a row of blanks nothing is found: npos + 1 wraps to 0 and the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string ScreenEmulator::text() const {
  std::string text;
  for (int row = 1; row <= rows_; ++row) text += rowText(row) + "\n";
  return text;
}

bool ScreenEmulator::contains(std::string_view wanted) const {
  for (int row = 1; row <= rows_; ++row) {
    // Each row is searched alone, without its trailing blanks, so text wrapped onto the next row
    // is not found.
    if (rowText(row).find(wanted) != std::string::npos) return true;
  }
  return false;
}

bool ScreenEmulator::isBlank() const {
  for (int row = 1; row <= rows_; ++row) {
    if (!rowText(row).empty()) return false;
  }
  return true;
}

Position ScreenEmulator::cursor() const {
  VTermPos position;
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_.get()), &position);
  return {position.row + 1, position.col + 1};
}

bool ScreenEmulator::autowrap() const {
  const auto off = received_.rfind("\x1b[?7l");
  const auto on = received_.rfind("\x1b[?7h");
  // On until switched off: with neither sequence received this is true; with off at byte 10 and on
  // at byte 40 it is true again.
  return off == std::string::npos || (on != std::string::npos && on > off);
}

bool ScreenEmulator::keypadTransmit() const {
  const auto on = received_.rfind("\x1b[?1h\x1b=");
  const auto off = received_.rfind("\x1b[?1l\x1b>");
  // Unlike auto-wrap, this is false until the first sequence arrives; its two escapes must stand
  // directly together to count.
  return on != std::string::npos && (off == std::string::npos || off < on);
}

}  // namespace melvane::e2e
