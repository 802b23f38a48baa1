// SPDX-License-Identifier: MIT
// A terminal emulator (libvterm) that shows what the program's bytes would show, and keeps them.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace melvane::e2e {

// Colours are the 16 standard colours as the program selected them: SGR 30-37 and 40-47 give 0-7,
// 90-97 and 100-107 give 8-15 (0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan,
// 7 white).
inline constexpr int kDefaultColour = -1;  // no colour selected (SGR 39, 49 or 0)
inline constexpr int kDirectColour = -2;   // an RGB colour, which the program never sends

struct Cell {
  char32_t character = U' ';  // blank where nothing was written; 0 right of a wide one
  int foreground = kDefaultColour;
  int background = kDefaultColour;
  bool blink = false;
};

// Rows and columns count from 1 at the top-left, as on the program's screen.
struct Position {
  int row = 1;
  int col = 1;
  bool operator==(const Position&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Position& position);

enum class CursorShape { Block = 1, Underline = 2, Bar = 3 };

class ScreenEmulator {
 public:
  ScreenEmulator(int rows, int cols);
  ~ScreenEmulator();
  ScreenEmulator(const ScreenEmulator&) = delete;
  ScreenEmulator& operator=(const ScreenEmulator&) = delete;

  void feed(std::string_view bytes);
  // Shows bytes without counting them as received, as if they were on the screen beforehand.
  void preload(std::string_view bytes);
  void resize(int rows, int cols);
  // Where the terminal's answers to queries (cursor position reports and the like) go.
  void onReply(std::function<void(std::string_view)> reply) { reply_ = std::move(reply); }

  int rows() const noexcept { return rows_; }
  int cols() const noexcept { return cols_; }
  // The row's characters in UTF-8, without trailing blanks.
  std::string rowText(int row) const;
  // Every row, one per line, for failure messages.
  std::string text() const;
  bool contains(std::string_view text) const;
  bool isBlank() const;
  Cell cell(int row, int col) const;

  Position cursor() const;
  bool cursorVisible() const noexcept { return cursorVisible_; }
  CursorShape cursorShape() const noexcept { return cursorShape_; }
  // Whether auto-wrap (DECAWM) is on, judged by the last ESC [ ? 7 h or l received.
  bool autowrap() const;
  // Whether the last of the keypad transmit and keypad local sequences received was the first.
  bool keypadTransmit() const;
  // Every byte the terminal received.
  const std::string& received() const noexcept { return received_; }
  // How many times the bell rang.
  int bells() const noexcept { return bells_; }

 private:
  std::unique_ptr<VTerm, void (*)(VTerm*)> vterm_;
  VTermScreen* screen_;
  int rows_;
  int cols_;
  bool cursorVisible_ = true;
  CursorShape cursorShape_ = CursorShape::Block;
  int bells_ = 0;
  std::string received_;
  std::function<void(std::string_view)> reply_;
};

}  // namespace melvane::e2e
