// SPDX-License-Identifier: MIT
// Brings a terminal up to date with the screen model: only the cells that changed since the
// last frame, the fewest cursor moves and colour changes. It only builds the bytes; sending
// them is the caller's business, so that a frame can leave in one write.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/screen.h"
#include "console/terminal.h"
#include "terminal/cp437.h"

namespace melvane {

struct TerminalSize {
  int rows = 24;
  int columns = 80;
  friend bool operator==(TerminalSize, TerminalSize) = default;
};

// The least the screen needs; row 25 is drawn only when the terminal has it.
inline constexpr TerminalSize MinimumSize{24, 80};

// Taking the terminal over: cursor hidden, no automatic wrap at the right edge, keypad transmit
// mode (curses' smkx, ESC [ ? 1 h ESC =; rmkx gives it back below): with it every terminal sends
// its cursor and editing keys as the sequences of keys (st sends Del as ESC [ P without it).
inline constexpr std::string_view StartSequence = "\x1b[?25l\x1b[?7l\x1b[?1h\x1b=";
// Giving it back as well as it can be done without knowing anything: colours reset,
// automatic wrap on, the keypad local, the cursor visible; and, once a shape was set, in the
// terminal's own shape again (not sent otherwise: a terminal that knows no cursor shapes might
// show it).
inline constexpr std::string_view RestoreSequence = "\x1b[0m\x1b[?7h\x1b[?1l\x1b>\x1b[?25h";
inline constexpr std::string_view RestoreWithShape =
    "\x1b[0m\x1b[?7h\x1b[?1l\x1b>\x1b[0 q\x1b[?25h";

// Which of the two gives the terminal back.
enum class Restore : std::uint8_t { Plain, WithShape };

constexpr std::string_view restoreSequenceOf(Restore restore) noexcept {
  return restore == Restore::WithShape ? RestoreWithShape : RestoreSequence;
}

class Renderer {
 public:
  explicit Renderer(GlyphSet glyphs) noexcept : glyphs_(glyphs) {}

  // Appends what turns the terminal's contents into the screen with the cursor given. The
  // first frame, and the first after invalidate or a change of size, clears the terminal
  // window and draws everything. A terminal smaller than MinimumSize gets a notice instead.
  void render(const Screen& screen, const VisibleCursor& cursor, TerminalSize size,
              std::string& out);

  // The terminal no longer shows what was sent (it was resized, or given to another program).
  void invalidate() noexcept;

  // What gives the terminal back in one go, the cursor where it stands.
  Restore restore() const noexcept { return shapeSet_ ? Restore::WithShape : Restore::Plain; }
  std::string_view restoreSequence() const noexcept { return restoreSequenceOf(restore()); }

  // The last frame, then the terminal's own state back and the cursor at the print position.
  void handBack(const Screen& screen, Position printPosition, TerminalSize size, std::string& out);

 private:
  bool drawn(TerminalSize size) const noexcept;
  void drawNotice(TerminalSize size, std::string& out);
  void hideCursor(std::string& out);
  void placeCursor(const VisibleCursor& cursor, int rows, std::string& out);
  void moveTo(Position to, const Screen* screen, std::string& out);
  void setAttribute(std::uint8_t attribute, std::string& out);
  void writeCell(Position at, Cell cell, std::string& out);

  GlyphSet glyphs_;
  std::optional<Screen> sent_;        // what the terminal shows; none when unknown
  std::optional<TerminalSize> size_;  // the size the last frame was drawn for
  bool notice_ = false;               // the last frame was the notice
  int noticeRows_ = 0;
  std::optional<std::uint8_t> colour_;  // the terminal's colour; none when unknown
  std::optional<Position> at_;          // the terminal's cursor; none when unknown
  bool cursorVisible_ = false;
  CursorShape shape_ = CursorShape::Hidden;  // the last shape set; Hidden when not known
  bool shapeSet_ = false;                    // a shape was set at some time
};

}  // namespace melvane
