// SPDX-License-Identifier: MIT
#include "terminal/renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "support/sample_screens.h"
#include "support/virtual_terminal.h"
#include "terminal/cp437.h"

namespace melvane {
namespace {

using testing::browserLikeScreen;
using testing::putText;
using testing::VirtualTerminal;

// The colour sequences in the bytes, in order.
std::vector<std::string> colourChanges(std::string_view bytes) {
  std::vector<std::string> changes;
  // The search resumes one byte after the last match, so sequences standing directly next to each
  // other are each found.
  for (auto at = bytes.find("\x1b["); at != std::string_view::npos;
       at = bytes.find("\x1b[", at + 1)) {
    // The scan stops at the first byte that is neither a digit nor a semicolon. For ESC[2J that is
    // 'J' and for ESC[?25l it is '?', so clears and cursor switches are passed over and only
    // sequences ending in 'm' are kept.
    const auto end = bytes.find_first_not_of("0123456789;", at + 2);
    if (end != std::string_view::npos && bytes[end] == 'm') {
      changes.emplace_back(bytes.substr(at, end + 1 - at));
    }
  }
  return changes;
}

constexpr TerminalSize Standard{25, 80};
constexpr VisibleCursor NoCursor{};

// Renders a first frame and returns the renderer, the terminal and what the frame cost.
struct Drawn {
  Renderer renderer{GlyphSet::Utf8};
  VirtualTerminal terminal;
  std::string bytes;

  // The terminal has to take StartSequence before the first frame, as it would in a real session.
  // That sequence is not added to bytes, so the tests can compare the frame alone.
  Drawn(const Screen& screen, TerminalSize size = Standard, const VisibleCursor& cursor = NoCursor)
      : terminal(size) {
    terminal.feed(StartSequence);
    renderer.render(screen, cursor, size, bytes);
    terminal.feed(bytes);
  }

  // Uses the same renderer and terminal as the first frame, so the result is only what the
  // renderer sends to get from the last frame to this one. Leaving out the cursor asks for a
  // hidden one, which matters after a call that showed it.
  std::string next(const Screen& screen, TerminalSize size = Standard,
                   const VisibleCursor& cursor = NoCursor) {
    std::string out;
    renderer.render(screen, cursor, size, out);
    terminal.feed(out);
    return out;
  }
};

TEST(Renderer, FirstFrameClearsTheWindowAndDrawsEverything) {
  const Screen screen = browserLikeScreen();
  Drawn drawn(screen);
  // Both sequences are four bytes long, hence 8. The reset comes first because many terminals
  // clear with the background colour in force at that moment.
  EXPECT_EQ(drawn.bytes.substr(0, 8), "\x1b[0m\x1b[2J");
  EXPECT_TRUE(drawn.terminal.shows(screen, 25));
  // A newline on the bottom row would scroll the window, so rows have to be reached by cursor
  // moves.
  EXPECT_EQ(drawn.bytes.find('\n'), std::string::npos);
  // 25 x 80 is 2000 cells, so 6144 bytes leave about three per cell, colours and moves included.
  EXPECT_LE(drawn.bytes.size(), 6u * 1024) << "a full frame in several colours";
}

TEST(Renderer, WritesNothingWhileNothingChanged) {
  Screen screen = browserLikeScreen();
  Drawn drawn(screen);
  EXPECT_EQ(drawn.next(screen), "");
  const VisibleCursor cursor{CursorShape::Underline, {5, 10}};
  // This frame pays for showing the cursor and its bytes are ignored. The next call repeats the
  // same cursor and must be free.
  drawn.next(screen, Standard, cursor);
  EXPECT_EQ(drawn.next(screen, Standard, cursor), "");
}

TEST(Renderer, OneChangedCellCostsACursorMoveAndItsGlyph) {
  Screen screen;
  Drawn drawn(screen);
  struct Change {
    const char* name;
    Position at;
    Cell cell;
    std::string_view bytes;
  };
  // The order matters, because one screen and one renderer serve all the cases. Only the last
  // changes colours: 31 is 15 plus 16 for blinking, giving 97 and 5, and background 5 gives 45. A
  // row or column of 1 is left out of the move, since the terminal takes 1 when the number is
  // missing.
  const Change changes[] = {
      {"same colour", {10, 20}, {'X', attributeOf(7, 0)}, "\x1b[10;20HX"},
      {"first column", {3, 1}, {'Y', attributeOf(7, 0)}, "\x1b[3HY"},
      {"home", {1, 1}, {'Z', attributeOf(7, 0)}, "\x1b[HZ"},
      {"glyph of three bytes", {2, 2}, {176, attributeOf(7, 0)}, "\x1b[2;2H\xe2\x96\x91"},
      {"new colours", {25, 80}, {219, attributeOf(31, 5)}, "\x1b[25;80H\x1b[97;45;5m\xe2\x96\x88"},
  };
  for (const Change& change : changes) {
    screen.at(change.at.row, change.at.column) = change.cell;
    const std::string bytes = drawn.next(screen);
    EXPECT_EQ(bytes, change.bytes) << change.name;
    // The dearest case takes 21 bytes: 8 for the move, 10 for the colours and 3 for the glyph.
    EXPECT_LE(bytes.size(), 32u) << change.name;
    EXPECT_TRUE(drawn.terminal.shows(screen, 25)) << change.name;
  }
}

TEST(Renderer, MovesAsLittleAsItCan) {
  const Screen screen;
  struct Case {
    const char* name;
    std::vector<Position> cells;
    std::string_view bytes;
  };
  // After the X in column 10 the cursor stands in column 11. Reaching column 13 takes two blanks,
  // cheaper than the four bytes of ESC[2C. Reaching column 30 takes 19 steps, where ESC[19C costs
  // five bytes instead of 19.
  const Case cases[] = {
      {"adjacent cells continue", {{4, 10}, {4, 11}, {4, 12}}, "\x1b[4;10HXXX"},
      {"a short gap is written again", {{4, 10}, {4, 13}}, "\x1b[4;10HX  X"},
      {"a longer gap is skipped", {{4, 10}, {4, 30}}, "\x1b[4;10HX\x1b[19CX"},
      {"the next row is a new position", {{4, 80}, {5, 1}}, "\x1b[4;80HX\x1b[5HX"},
  };
  for (const Case& c : cases) {
    // A new renderer and terminal for each case, so that no case starts from the cursor position
    // the one before it left behind.
    Drawn drawn(screen);
    Screen changed = screen;
    for (const Position at : c.cells) changed.at(at.row, at.column) = {'X', attributeOf(7, 0)};
    EXPECT_EQ(drawn.next(changed), c.bytes) << c.name;
    EXPECT_TRUE(drawn.terminal.shows(changed, 25)) << c.name;
  }
  // From a known place on the same row, the moves are relative.
  Drawn drawn(screen);
  Screen changed = screen;
  changed.at(4, 10) = {'X', attributeOf(7, 0)};
  drawn.next(changed);
  // The X in column 10 left the cursor in column 11, so column 5 is 6 to the left. Writing there
  // leaves it in column 6, and column 40 is then 34 to the right.
  changed.at(4, 5) = {'X', attributeOf(7, 0)};
  EXPECT_EQ(drawn.next(changed), "\x1b[6DX");
  changed.at(4, 40) = {'X', attributeOf(7, 0)};
  EXPECT_EQ(drawn.next(changed), "\x1b[34CX");
}

TEST(Renderer, PaletteNumbersBecomeTheTerminalsStandardColours) {
  struct Colour {
    int palette;
    std::string_view foreground;
    // Backgrounds 8 to 15 repeat the codes of 0 to 7, so palette 9 gives 94 in front but 44
    // behind, and no blinking comes with it.
    std::string_view background;
  };
  // The PC's order (blue, green, cyan, red) is not the terminal's (red, green, yellow, blue).
  const Colour colours[] = {
      {0, "30", "40"},  {1, "34", "44"},  {2, "32", "42"},  {3, "36", "46"},
      {4, "31", "41"},  {5, "35", "45"},  {6, "33", "43"},  {7, "37", "47"},
      {8, "90", "40"},  {9, "94", "44"},  {10, "92", "42"}, {11, "96", "46"},
      {12, "91", "41"}, {13, "95", "45"}, {14, "93", "43"}, {15, "97", "47"},
  };
  for (const Colour& colour : colours) {
    Screen screen;
    // One attribute for the whole screen means that a second colour change in the frame would be a
    // wasted one.
    screen.fill(attributeOf(colour.palette, colour.palette));
    Renderer renderer(GlyphSet::Utf8);
    std::string bytes;
    renderer.render(screen, NoCursor, Standard, bytes);
    const std::string expected =
        "\x1b[0;" + std::string(colour.foreground) + ";" + std::string(colour.background) + "m";
    // The reset before the window is cleared, then one change for the one colour.
    EXPECT_EQ(colourChanges(bytes), (std::vector<std::string>{"\x1b[0m", expected}))
        << "palette " << colour.palette;
  }
  // Changes give only what changed; blinking is SGR 5 and ends with SGR 25.
  Screen screen;
  Drawn drawn(screen);
  // Each row starts from the colours the row before it left, so the order is part of the test.
  // From blinking 17 on 4 to 12 on 4, the foreground becomes 91 and blinking ends with 25, while
  // the unchanged background is not sent.
  const struct {
    std::uint8_t attribute;
    std::string_view sgr;
  } changes[] = {{attributeOf(1, 0), "\x1b[34m"},
                 {attributeOf(1, 4), "\x1b[41m"},
                 {attributeOf(17, 4), "\x1b[5m"},
                 {attributeOf(12, 4), "\x1b[91;25m"},
                 {attributeOf(7, 0), "\x1b[37;40m"}};
  for (const auto& change : changes) {
    screen.at(1, 1) = {'A', change.attribute};
    EXPECT_EQ(colourChanges(drawn.next(screen)), std::vector<std::string>{std::string(change.sgr)})
        << int(change.attribute);
  }
}

TEST(Renderer, ShowsEveryByteAsItsCodePageGlyph) {
  const struct {
    std::uint8_t byte;
    std::string_view glyph;
  } glyphs[] = {{0, " "},        {1, "\u263A"},   {2, "\u263B"},   {10, "\u25D9"},
                {13, "\u266A"},  {27, "\u2190"},  {65, "A"},       {127, "\u2302"},
                {128, "\u00C7"}, {176, "\u2591"}, {179, "\u2502"}, {201, "\u2554"},
                {219, "\u2588"}, {225, "\u00DF"}, {254, "\u25A0"}, {255, " "}};
  for (const auto& g : glyphs) EXPECT_EQ(cp437Glyph(g.byte), g.glyph) << int(g.byte);

  // No byte of a text reaches the terminal as it is: every byte value, drawn, comes out as
  // glyphs (checked by the terminal above, which fails on any control byte).
  Screen screen;
  // Lays the bytes out row by row from the top left corner. Byte 255 lands in row 1 + 3 and column
  // 1 + 15.
  for (int b = 0; b < 256; ++b) screen.at(1 + b / 80, 1 + b % 80) = {std::uint8_t(b), 0x07};
  for (const GlyphSet glyphs : {GlyphSet::Utf8, GlyphSet::Ascii}) {
    VirtualTerminal terminal(Standard);
    terminal.feed(StartSequence);
    // A renderer that had already drawn this screen would send only differences, so each glyph set
    // gets its own renderer and an empty terminal.
    Renderer renderer(glyphs);
    std::string bytes;
    renderer.render(screen, NoCursor, Standard, bytes);
    terminal.feed(bytes);
    EXPECT_TRUE(terminal.shows(screen, 25, glyphs));
  }
}

TEST(Renderer, WithoutUtf8ShowsQuestionMarksOutsidePrintableAscii) {
  // Bytes 0 and 255 are blanks in the code page and stay blanks here. Bytes 1, 27 and 127 have
  // pictures there that ASCII lacks, so they become question marks.
  const struct {
    std::uint8_t byte;
    char shown;
  } cases[] = {{'A', 'A'}, {'~', '~'}, {' ', ' '}, {0, ' '},   {255, ' '},
               {1, '?'},   {27, '?'},  {127, '?'}, {176, '?'}, {200, '?'}};
  for (const auto& c : cases) {
    std::string out;
    appendGlyph(out, c.byte, GlyphSet::Ascii);
    // Exactly one character must come out for each byte, or the rest of the row would shift.
    EXPECT_EQ(out, std::string(1, c.shown)) << int(c.byte);
  }
}

TEST(Renderer, KeepsTheWindowInStepWithTheModel) {
  // Many rounds of scattered changes on windows of several sizes: after each frame the
  // window shows the model, and nothing is ever written past column 80 or as a newline.
  for (const TerminalSize size :
       {TerminalSize{24, 80}, TerminalSize{25, 80}, TerminalSize{50, 132}}) {
    Screen screen = browserLikeScreen();
    Drawn drawn(screen, size);
    // The fixed seed, set again for each window size, lets a failing round be repeated.
    std::uint32_t seed = 12345;
    const auto random = [&seed](std::uint32_t below) {
      seed = seed * 1103515245u + 12345u;
      // The low bits of such a generator repeat after short periods, so they are dropped. The
      // result runs from 0 to below - 1, which is why rows and columns add 1.
      return (seed >> 8) % below;
    };
    for (int round = 0; round < 200; ++round) {
      const int changes = 1 + static_cast<int>(random(40));
      for (int i = 0; i < changes; ++i) {
        screen.at(1 + static_cast<int>(random(25)), 1 + static_cast<int>(random(80))) = {
            static_cast<std::uint8_t>(random(256)), static_cast<std::uint8_t>(random(256))};
      }
      // Rounds 49, 99, 149 and 199 scroll, which moves whole rows at once on top of the scattered
      // changes.
      if (round % 50 == 49) screen.scrollUp(attributeOf(7, 0));
      drawn.next(screen, size);
      // With 24 rows only those 24 are compared, and with 50 only the model's 25. It asserts
      // because every later frame builds on this one, so going on after a mismatch would mostly
      // repeat it.
      ASSERT_TRUE(drawn.terminal.shows(screen, std::min(size.rows, ScreenRows)))
          << size.rows << "x" << size.columns << " round " << round;
    }
  }
}

TEST(Renderer, TwentyFourRowsLeaveRowTwentyFiveOut) {
  constexpr TerminalSize size{24, 80};
  Screen screen;
  Drawn drawn(screen, size);
  // Looks for a move to row 25, such as ESC[25;1H. The cursor switch ESC[?25l does not match
  // because of its question mark.
  EXPECT_EQ(drawn.bytes.find("\x1b[25"), std::string::npos);
  putText(screen, 25, 1, "bottom", attributeOf(7, 0));
  EXPECT_EQ(drawn.next(screen, size), "");
}

// The words the window shows, each row's words joined by one blank to the next row's.
std::string wordsShown(const VirtualTerminal& terminal, TerminalSize size) {
  std::string words;
  for (int r = 1; r <= size.rows; ++r) {
    std::string row;
    for (int c = 1; c <= size.columns; ++c) row += terminal.at(r, c).glyph;
    // On a row of blanks the search returns npos, and npos + 1 wraps to 0, so the whole row is
    // erased and then skipped below. Blanks at the start of a row are kept, so an indented notice
    // would not match.
    row.erase(row.find_last_not_of(' ') + 1);
    if (row.empty()) continue;
    if (!words.empty()) words += ' ';
    words += row;
  }
  return words;
}

constexpr std::string_view NoticeText =
    "Please make the terminal at least 80 x 24. Ctrl+C ends the program.";

TEST(Renderer, SmallWindowShowsANoticeUntilItIsLargeEnough) {
  const Screen screen = browserLikeScreen();
  Renderer renderer(GlyphSet::Utf8);
  enum class Shows { Notice, Nothing, Screen };
  // One renderer goes through all the steps, so what it last drew decides the next. 79 columns and
  // 23 rows each miss the minimum by one. A repeated size writes nothing, while a new size that is
  // still too small brings the notice again.
  const struct {
    TerminalSize size;
    Shows shows;
  } steps[] = {{{24, 79}, Shows::Notice},  {{24, 79}, Shows::Nothing}, {{10, 20}, Shows::Notice},
               {{23, 80}, Shows::Notice},  {{24, 80}, Shows::Screen},  {{24, 80}, Shows::Nothing},
               {{20, 100}, Shows::Notice}, {{25, 80}, Shows::Screen}};
  for (const auto& step : steps) {
    const std::string name =
        std::to_string(step.size.columns) + "x" + std::to_string(step.size.rows);
    // The terminal is new and empty at each step, so a notice or screen passes only if it was
    // drawn in full.
    VirtualTerminal terminal(step.size);
    terminal.feed(StartSequence);
    std::string bytes;
    renderer.render(screen, NoCursor, step.size, bytes);
    terminal.feed(bytes);
    switch (step.shows) {
      case Shows::Notice:
        EXPECT_EQ(wordsShown(terminal, step.size), NoticeText) << name;
        break;
      case Shows::Nothing:
        EXPECT_EQ(bytes, "") << name;
        break;
      case Shows::Screen:
        EXPECT_TRUE(terminal.shows(screen, std::min(step.size.rows, ScreenRows))) << name;
        break;
    }
  }
}

TEST(Renderer, NoticeWrapsToANarrowWindow) {
  Renderer renderer(GlyphSet::Utf8);
  // The notice just fits: "Please make", "the terminal", "at least 80", "x 24. Ctrl+C", "ends the"
  // and "program." fill six rows, and two of them use all 12 columns. A longer text would need a
  // larger window here.
  constexpr TerminalSize narrow{6, 12};
  VirtualTerminal terminal(narrow);
  terminal.feed(StartSequence);
  std::string bytes;
  renderer.render(Screen{}, NoCursor, narrow, bytes);
  terminal.feed(bytes);  // fails on any write past the window
  EXPECT_EQ(wordsShown(terminal, narrow), NoticeText) << "the whole notice, Ctrl+C too";
}

TEST(Renderer, ChangeOfSizeOrInvalidateDrawsEverythingAgain) {
  Screen screen = browserLikeScreen();
  Drawn drawn(screen);
  const std::string resized = drawn.next(screen, {30, 100});
  EXPECT_NE(resized.find("\x1b[2J"), std::string::npos);
  drawn.renderer.invalidate();
  // An empty terminal shows whether the frame after invalidate() relies on anything drawn earlier.
  VirtualTerminal fresh(Standard);
  fresh.feed(StartSequence);
  std::string again;
  drawn.renderer.render(screen, NoCursor, Standard, again);
  fresh.feed(again);
  // A renderer's very first frame starts with the colour reset instead. After invalidate() the
  // cursor is no longer taken to be hidden, although it was never shown here.
  EXPECT_EQ(again.substr(0, 6), "\x1b[?25l") << "the cursor is hidden to be sure";
  EXPECT_TRUE(fresh.shows(screen, 25));
}

TEST(Renderer, VisibleCursorTakesItsShapeAndPlace) {
  Screen screen;
  Drawn drawn(screen);
  struct Step {
    const char* name;
    VisibleCursor cursor;
    std::string_view bytes;
  };
  // Each step sends only its difference from the one before. Column 10 to 12 is ESC[2C, and 12 to
  // 11 is ESC[D with the count of 1 left out. Column 81 is held at 80. Hiding keeps place and
  // shape, so showing the cursor again at the same place needs only the switch.
  const Step steps[] = {
      {"underline", {CursorShape::Underline, {5, 10}}, "\x1b[5;10H\x1b[3 q\x1b[?25h"},
      {"same again", {CursorShape::Underline, {5, 10}}, ""},
      {"moved right", {CursorShape::Underline, {5, 12}}, "\x1b[2C"},
      {"moved left", {CursorShape::Underline, {5, 11}}, "\x1b[D"},
      {"block", {CursorShape::HalfBlock, {5, 11}}, "\x1b[1 q"},
      {"past the right edge", {CursorShape::HalfBlock, {6, 81}}, "\x1b[6;80H"},
      {"hidden", {}, "\x1b[?25l"},
      {"shown again", {CursorShape::HalfBlock, {6, 80}}, "\x1b[?25h"},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(drawn.next(screen, Standard, step.cursor), step.bytes) << step.name;
  }
  // Writing with the cursor shown hides it first and puts it back after.
  screen.at(6, 79) = {'a', attributeOf(7, 0)};
  const VisibleCursor cursor{CursorShape::HalfBlock, {6, 80}};
  // From column 80, one step left reaches column 79, and writing the 'a' brings the cursor back to
  // 80. That is already its place, so no move follows.
  EXPECT_EQ(drawn.next(screen, Standard, cursor), "\x1b[?25l\x1b[Da\x1b[?25h");
  EXPECT_TRUE(drawn.terminal.cursorVisible);
  EXPECT_EQ(drawn.terminal.row, 6);
  EXPECT_EQ(drawn.terminal.column, 80);
  EXPECT_EQ(drawn.terminal.cursorShape, 1);
}

TEST(Renderer, HandBackRestoresTheTerminalAtThePrintPosition) {
  struct Case {
    const char* name;
    TerminalSize size;
    Position print;
    Position cursor;
    int scrolled;
  };
  // A print position in column 81 means that the next character belongs on a new row: {5, 81}
  // becomes {6, 1}. On the window's last row that takes a scroll of one. Row 25 in a window of 24
  // rows is held at row 24 and keeps its column.
  const Case cases[] = {
      {"inside the screen", {24, 80}, {5, 40}, {5, 40}, 0},
      {"past the right edge", {24, 80}, {5, 81}, {6, 1}, 0},
      {"past the edge of the last row", {24, 80}, {24, 81}, {24, 1}, 1},
      {"row 25 on 25 rows", {25, 80}, {25, 81}, {25, 1}, 1},
      {"row 25 on 24 rows", {24, 80}, {25, 10}, {24, 10}, 0},
      {"large window", {50, 132}, {25, 81}, {26, 1}, 0},
  };
  for (const Case& c : cases) {
    const Screen screen = browserLikeScreen();
    // Showing a cursor here sets a shape, which is why the hand-back must end with
    // RestoreWithShape.
    Drawn drawn(screen, c.size, {CursorShape::Underline, {3, 3}});
    std::string bytes;
    drawn.renderer.handBack(screen, c.print, c.size, bytes);
    drawn.terminal.feed(bytes, true);
    EXPECT_TRUE(bytes.ends_with(RestoreWithShape)) << c.name;
    EXPECT_EQ(drawn.terminal.row, c.cursor.row) << c.name;
    EXPECT_EQ(drawn.terminal.column, c.cursor.column) << c.name;
    EXPECT_EQ(drawn.terminal.scrolled, c.scrolled) << c.name;
    EXPECT_TRUE(drawn.terminal.cursorVisible) << c.name;
    EXPECT_TRUE(drawn.terminal.autowrap) << c.name;
    EXPECT_EQ(drawn.terminal.cursorShape, 0) << c.name;
  }
}

TEST(Renderer, HandBackLeavesTheShapeAloneWhenItWasNeverSet) {
  const Screen screen;
  Drawn drawn(screen);
  std::string bytes;
  drawn.renderer.handBack(screen, {2, 1}, Standard, bytes);
  // Nothing was left to draw, so only the colour reset, the move to the print position and the
  // restoring sequence remain.
  EXPECT_EQ(bytes, "\x1b[0m\x1b[2H" + std::string(RestoreSequence));
  EXPECT_EQ(bytes.find(" q"), std::string::npos);
}

TEST(Renderer, HandBackDrawsWhatIsLeftFirst) {
  Screen screen;
  Drawn drawn(screen);
  // This text is never rendered by next(), so handBack() itself has to find and draw it before it
  // restores the terminal.
  putText(screen, 7, 1, "Hit any key", attributeOf(7, 0));
  std::string bytes;
  drawn.renderer.handBack(screen, {8, 1}, Standard, bytes);
  EXPECT_TRUE(bytes.starts_with("\x1b[7HHit any key")) << bytes;
  drawn.terminal.feed(bytes, true);
  // The fifth character of "Hit any key" is the 'a', after three letters and a blank.
  EXPECT_EQ(drawn.terminal.at(7, 5).glyph, "a");
}

}  // namespace
}  // namespace melvane
