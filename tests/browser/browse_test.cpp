// SPDX-License-Identifier: MIT
#include "browser/browse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/browser_support.h"
#include "console/program_end.h"

namespace melvane::testing {
namespace {

// Drives browse() with scripted keys and checks what it leaves on the screen, in the grid's tags
// and in the key queue. Each test queues its keys on a ScriptedTerminal first, then puts a Console
// on it and calls browse(). There are three ways out: Enter makes browse() return, Esc and Ctrl+C
// throw ProgramEnd, and a script with no key left throws ScriptEnded. The last one freezes the
// browser in mid-run, so that the console's screen and the grid can be examined as the final key
// left them.
constexpr Key F5 = extendedKey(63);
// Extended code 32 is a different key from character 32, the space, although the table below
// expects both to tag a song.
constexpr Key AltD = extendedKey(32);
constexpr Key PgDn = extendedKey(scancode::PgDn);
constexpr Key PgUp = extendedKey(scancode::PgUp);
constexpr Key CtrlC = characterKey(keycode::CtrlC);

// The grid place of song S<k>, as placement puts it.
GridPlace placeOfSong(int k) {
  // Songs fill a page row by row, so the slot counted from 0 gives the column by remainder and the
  // row by division. With 5 columns and 23 rows to a page, song 115 has slot 114 and lands on page
  // 1, column 5, row 23; song 117 has slot 1 and lands on page 2, column 2, row 1.
  const int slot = (k - 1) % PageCapacity;
  return {(k - 1) / PageCapacity + 1, slot % GridColumns + 1, slot / GridColumns + 1};
}

// Where the highlight stands, read from the name under it; page 0 when nothing is highlighted.
GridPlace highlighted(const Screen& screen) {
  for (int row = 1; row <= GridRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      // The scan runs left to right and top to bottom, so the first match is the left end of the
      // highlight.
      if (screen.at(row, column).attribute != Highlight) continue;
      // Columns count from 1 and the string from 0, so this starts one cell after the first
      // highlighted one, past the S of the name. Four characters are enough for the digits of song
      // 1000, the largest in the table, and stoi stops at whatever follows a shorter number.
      return placeOfSong(std::stoi(rowText(screen, row).substr(column, 4)));
    }
  }
  // placeOfSong counts pages from 1, so this place equals no expected cursor and a missing
  // highlight shows up as a failed comparison.
  return {0, 0, 0};
}

// Reads the tags from the grid, not from the screen, so songs on pages out of view are found too.
// The numbers come out in rising order, and an expected list has to be written in that order to
// compare equal. Cells past the last song are not looked at.
std::vector<int> taggedSongs(const PageGrid& grid, int count) {
  std::vector<int> tagged;
  for (int k = 1; k <= count; ++k) {
    const GridPlace at = placeOfSong(k);
    if (grid.at(at.page, at.column, at.row).tagFlag) tagged.push_back(k);
  }
  return tagged;
}

// One script and the state it must end in: the keys are typed into a fresh grid of that many
// songs, with the highlight starting on the first name.
struct KeyCase {
  const char* name;
  int songs;
  Keys keys;
  GridPlace cursor;
  // A case that leaves this out still checks the tags: it expects that no song is tagged at the
  // end.
  std::vector<int> tagged = {};
};

// With 23 rows to a page this is 161 presses of Down, which lead from row 1 of page 1 to row 1 of
// page 8. Another 22 reach row 23 of that page.
const int Full7Pages = 7 * GridRows;

// The song counts are picked by how the last page fills at 115 names a page. 115 and 230 fill it
// exactly, and 116 leaves one name on page 2. 200 leaves 85 there, 17 full rows, so End has no row
// 18 to go to; 203 adds three names in row 18, so End works from columns 1 to 3 only. 1000 leaves
// 80 on page 9, which ends at column 5 of row 16. No script may end the browser, so Enter and Esc
// as plain characters appear only where help is open.
const KeyCase KeyCases[] = {
    {"before any key the first name is highlighted", 3, {}, {1, 1, 1}},
    {"3 songs: Right to column 3", 3, times(2, Right), {1, 3, 1}},
    {"3 songs: Right from column 3 is refused", 3, times(3, Right), {1, 3, 1}},
    {"3 songs: Down is refused", 3, {Right, Down}, {1, 2, 1}},
    {"3 songs: Left from column 1 is refused", 3, {Left}, {1, 1, 1}},
    {"5 songs: End is refused", 5, {Right, Right, End}, {1, 3, 1}},
    {"7 songs: End from column 2 goes to row 2", 7, {Right, End}, {1, 2, 2}},
    {"7 songs: End from column 4 is refused", 7, times(3, Right) + Keys{End}, {1, 4, 1}},
    {"7 songs: Left at row 1 column 1 wraps onto the same row", 7, {Left}, {1, 5, 1}},
    {"Right at column 5 goes to the next row", 200, times(5, Right), {1, 1, 2}},
    {"Left at column 1 goes to column 5 of the row above", 200, {Down, Left}, {1, 5, 1}},
    {"Down at row 23 turns to row 1 of the next page",
     200,
     times(2, Right) + times(23, Down),
     {2, 3, 1}},
    {"Up at row 1 turns back to row 23",
     200,
     times(2, Right) + times(23, Down) + Keys{Up},
     {1, 3, 23}},
    {"Left at the top of page 2 turns back to column 5",
     200,
     times(23, Down) + Keys{Left},
     {1, 5, 23}},
    {"Right at row 23 column 5 turns the page", 200, times(22, Down) + times(5, Right), {2, 1, 1}},
    {"Up on row 1 of page 1 changes nothing", 200, {Right, Up}, {1, 2, 1}},
    {"Home goes to row 1", 200, Keys{Right} + times(9, Down) + Keys{Home}, {1, 2, 1}},
    {"End before the last page goes to row 23", 200, {Right, End}, {1, 2, 23}},
    {"End below the last full row is refused", 200, times(23, Down) + Keys{Right, End}, {2, 2, 1}},
    {"End on the last page goes to row LastRows + 1",
     203,
     times(23, Down) + Keys{Right, End},
     {2, 2, 18}},
    {"End past the last name is refused",
     203,
     times(23, Down) + times(3, Right) + Keys{End},
     {2, 4, 1}},
    {"capital M and P are Right and Down", 200, typed("MMPPK"), {1, 2, 3}},
    {"capital H is Up", 200, typed("PPPH"), {1, 1, 3}},
    {"capital G is Home", 200, typed("MPPG"), {1, 2, 1}},
    {"capital O is End", 200, typed("MO"), {1, 2, 23}},
    {"small letters do nothing", 200, typed("mkphgo"), {1, 1, 1}},
    {"other keys do nothing",
     200,
     {extendedKey(scancode::Ins), extendedKey(scancode::F1), characterKey('a'), characterKey('1'),
      characterKey(keycode::Tab)},
     {1, 1, 1}},
    // Ctrl+Up, Alt+Up, Alt+Left, Ctrl+Home, Shift+F1, Alt+Enter, Alt+Space, Alt with a key
    // that has no code.
    {"modified keys do nothing",
     200,
     {extendedKey(141), extendedKey(152), extendedKey(155), extendedKey(119), extendedKey(84),
      extendedKey(28), extendedKey(57), extendedKey(scancode::AltOther)},
     {1, 1, 1}},
    {"Enter and Esc count only as single characters",
     200,
     {extendedKey(keycode::Enter), extendedKey(keycode::Esc), Right},
     {1, 2, 1}},

    {"Space tags and moves right", 7, {Space}, {1, 2, 1}, {1}},
    {"Space again untags", 7, {Space, Left, Space}, {1, 2, 1}},
    {"Space moves on like Right", 7, times(6, Space), {1, 2, 2}, {1, 2, 3, 4, 5, 6}},
    {"Space on the last name tags and stays", 3, {Right, Right, Space}, {1, 3, 1}, {3}},
    {"Alt+D acts as Space", 7, {AltD}, {1, 2, 1}, {1}},
    {"Space on row 23 column 5 tags and turns the page",
     200,
     times(4, Right) + times(22, Down) + Keys{Space},
     {2, 1, 1},
     {115}},

    {"115 songs: Down from row 23 is refused", 115, times(23, Down), {1, 1, 23}},
    {"115 songs: Down never leaves page 1", 115, times(60, Down), {1, 1, 23}},
    {"115 songs: Space on the last cell tags and is refused",
     115,
     times(4, Right) + times(22, Down) + Keys{Space},
     {1, 5, 23},
     {115}},
    {"116 songs: Down lands on the last name of page 2",
     116,
     times(2, Right) + times(23, Down),
     {2, 1, 1}},
    {"116 songs: Down on page 2 is refused", 116, times(24, Down), {2, 1, 1}},
    {"116 songs: End on page 2 stays", 116, times(23, Down) + Keys{End}, {2, 1, 1}},
    {"117 songs: Down from column 4 lands on the last name",
     117,
     times(3, Right) + times(23, Down),
     {2, 2, 1}},
    {"230 songs: Down from page 2 is refused", 230, times(46, Down), {2, 1, 23}},
    {"230 songs: Right from the last cell is refused",
     230,
     times(4, Right) + times(45, Down) + Keys{Right},
     {2, 5, 23}},
    {"1000 songs: Down stops on the last row of page 9",
     1000,
     times(4, Right) + times(300, Down),
     {9, 5, 16}},
    {"1000 songs: Right from page 8 row 23 column 5 turns to page 9",
     1000,
     times(4, Right) + times(22 + Full7Pages, Down) + Keys{Right},
     {9, 1, 1}},
    {"1000 songs: End on page 8 goes to row 23",
     1000,
     times(Full7Pages, Down) + Keys{End},
     {8, 1, 23}},
    {"1000 songs: End on page 9 is refused",
     1000,
     times(8 * GridRows, Down) + Keys{End},
     {9, 1, 1}},

    {"Enter closing help does not leave the browser",
     200,
     {Right, Space, Left, Help, Enter},
     {1, 2, 1},
     {2}},
    {"? closing help does not open it again", 200, {Help, Help}, {1, 1, 1}},
    {"Esc closing help does not end the program",
     200,
     times(23, Down) + Keys{Help, Esc},
     {2, 1, 1}},
    {"F5 acts as ?", 200, {F5, Enter, Right}, {1, 2, 1}},

    // PgDn and PgUp: the same cell of the next or the page before, the next page's last name
    // when that cell is empty, refused (silently) where no page holds names.
    {"1 song: PgDn is refused", 1, {PgDn}, {1, 1, 1}},
    {"1 song: PgUp is refused", 1, {PgUp}, {1, 1, 1}},
    {"115 songs: PgDn from the middle of the one page is refused",
     115,
     times(2, Right) + times(5, Down) + Keys{PgDn},
     {1, 3, 6}},
    {"115 songs: PgDn from the last cell is refused",
     115,
     times(4, Right) + times(22, Down) + Keys{PgDn},
     {1, 5, 23}},
    {"116 songs: PgDn onto an empty cell goes to the last name",
     116,
     times(2, Right) + times(9, Down) + Keys{PgDn},
     {2, 1, 1}},
    {"116 songs: PgDn on the last page is refused", 116, {PgDn, PgDn}, {2, 1, 1}},
    {"116 songs: PgUp goes back to the same cell", 116, {PgDn, PgUp}, {1, 1, 1}},
    {"230 songs: PgDn to the same cell of page 2",
     230,
     times(3, Right) + times(22, Down) + Keys{PgDn},
     {2, 4, 23}},
    {"230 songs: PgDn on page 2 is refused",
     230,
     times(3, Right) + times(22, Down) + Keys{PgDn, PgDn},
     {2, 4, 23}},
    {"230 songs: PgUp from page 2", 230, Keys{Right, Down, PgDn, PgUp}, {1, 2, 2}},
    {"1000 songs: PgDn to a middle page",
     1000,
     Keys{Right} + times(6, Down) + times(3, PgDn),
     {4, 2, 7}},
    {"1000 songs: PgDn to the last page onto an empty cell goes to its last name",
     1000,
     times(4, Right) + times(19, Down) + times(8, PgDn),
     {9, 5, 16}},
    {"1000 songs: PgDn onto the last page's filled cell",
     1000,
     Keys{Right} + times(8, PgDn),
     {9, 2, 1}},
    {"1000 songs: PgDn on the last page is refused", 1000, times(12, PgDn), {9, 1, 1}},
    {"1000 songs: PgUp from the last page",
     1000,
     times(2, Down) + times(8, PgDn) + Keys{PgUp},
     {8, 1, 3}},
    {"1000 songs: PgUp back to page 1 and refused there",
     1000,
     Keys{Right} + times(8, PgDn) + times(10, PgUp),
     {1, 2, 1}},
    {"PgDn keeps the tags", 230, {Space, PgDn, Space, PgUp}, {1, 3, 1}, {1, 117}},
    {"Q and I are no PgDn and PgUp", 230, typed("QQIQ"), {1, 1, 1}},
    // Ctrl+PgDn, Alt+PgDn, Ctrl+PgUp, Alt+PgUp.
    {"PgDn and PgUp with a modifier do nothing",
     230,
     {extendedKey(118), extendedKey(scancode::AltPgDn), extendedKey(132),
      extendedKey(scancode::AltPgUp)},
     {1, 1, 1}},
};

// Runs each script until its keys are used up and then compares three things: the highlighted
// name, the tags in the grid and the whole screen.
TEST(Browse, KeysMoveTheCursorTurnPagesAndTag) {
  for (const KeyCase& c : KeyCases) {
    SCOPED_TRACE(c.name);
    // A new grid, terminal and console for each case, so that neither tags nor unread keys carry
    // over to the next.
    PageGrid grid = gridOf(c.songs);
    ScriptedTerminal terminal;
    for (const Key key : c.keys) terminal.type(key);
    Console console(terminal);
    // The exception is part of the check: if a key made browse() return or end the program,
    // ScriptEnded would not arrive and the case would fail.
    EXPECT_THROW(browse(console, grid), ScriptEnded);
    const GridPlace at = highlighted(console.screen());
    EXPECT_EQ(at, c.cursor) << "page " << at.page << " column " << at.column << " row " << at.row;
    EXPECT_EQ(taggedSongs(grid, c.songs), c.tagged);
    // The expected page is built from the grid as the keys left it, so this compares the drawing
    // with the grid; the check of the tags above is what ties that grid to the table.
    EXPECT_EQ(firstDifference(console.screen(), pageWithCursor(grid, c.cursor)), "");
  }
}

// Each script ends with the key that opens help, so the help page is still on the screen when the
// keys run out. Space moves on to the next name after tagging, which is why the tagged cases need
// Left to return to the tagged one.
TEST(Browse, HelpShowsInTheColoursOfTheCellUnderTheCursor) {
  const struct {
    const char* name;
    Keys keys;
    std::uint8_t attribute;
  } cases[] = {
      {"untagged", {Help}, Plain},
      {"tagged", {Space, Left, Help}, Tagged},
      {"F5 on a tagged cell", {Space, Left, F5}, Tagged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PageGrid grid = gridOf(7);
    ScriptedTerminal terminal;
    for (const Key key : c.keys) terminal.type(key);
    Console console(terminal);
    EXPECT_THROW(browse(console, grid), ScriptEnded);  // the script runs out in the help's wait
    // Makes sure that the help page is showing before its colours are judged.
    EXPECT_EQ(rowText(console.screen(), 1).substr(0, 8), "Melvane ");
    for (int row = 1; row <= ScreenRows; ++row) {
      for (int column = 1; column <= ScreenColumns; ++column) {
        // An assertion that ends the test at the first wrong cell; with EXPECT_EQ a wrong colour
        // would be reported once for every cell of the screen.
        ASSERT_EQ(console.screen().at(row, column).attribute, c.attribute)
            << "row " << row << " column " << column;
      }
    }
  }
}

TEST(Browse, EnterReturnsWithTheScreenClearedInLightGreyOnBlack) {
  PageGrid grid = gridOf(7);
  // The x after Enter must stay unread: the count of one key left shows that browse() returned at
  // Enter without taking another.
  ScriptedTerminal terminal{Space, Enter, characterKey('x')};
  Console console(terminal);
  browse(console, grid);
  EXPECT_EQ(firstDifference(console.screen(), Screen{}), "");
  EXPECT_EQ(console.colour(), Plain);
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(console.printPosition(), (Position{1, 1}));
  EXPECT_EQ(terminal.keysLeft(), 1u);
  // Leaving with Enter keeps the tags: song 1, tagged by the Space, is still tagged in the
  // caller's grid.
  EXPECT_EQ(taggedSongs(grid, 7), std::vector<int>{1});
}

// Esc leaves browse() by an exception, so the screen and the colour are checked after the catch,
// which shows that they were reset before the throw.
TEST(Browse, EscEndsTheProgramWithTheScreenCleared) {
  PageGrid grid = gridOf(7);
  ScriptedTerminal terminal{Space, Esc};
  Console console(terminal);
  try {
    browse(console, grid);
    // Reached only when browse() returns as it does for Enter; without this line such a return
    // would pass unnoticed, since the check in the handler would not run.
    ADD_FAILURE() << "browse returned after Esc";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.way, ProgramEnd::Way::Normal);
  }
  EXPECT_EQ(firstDifference(console.screen(), Screen{}), "");
  EXPECT_EQ(console.colour(), Plain);
}

// Ctrl+C ends the program as SIGINT does, in the browser, in the find line and at the help's
// wait; nothing of the tags is kept.
TEST(Browse, CtrlCEndsAsTheInterruptSignal) {
  const struct {
    const char* name;
    Keys keys;
  } cases[] = {
      {"in the browser", {Space, CtrlC}},
      {"in the find line", Keys{Space} + typed("/S0") + Keys{CtrlC}},
      {"at the help's wait", {Space, Help, CtrlC}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PageGrid grid = gridOf(7);
    ScriptedTerminal terminal;
    for (const Key key : c.keys) terminal.type(key);
    // Were Ctrl+C ignored in the browser, this Enter would make browse() return and the failure
    // below would be recorded. As it should be, it stays in the queue and is the one key counted
    // at the end.
    terminal.type(Enter);  // never reached
    Console console(terminal);
    try {
      browse(console, grid);
      ADD_FAILURE() << "browse returned";
    } catch (const ProgramEnd& end) {
      // The way tells this end from that of Esc, which is Normal, and the signal says which one
      // the program ends by.
      EXPECT_EQ(end.way, ProgramEnd::Way::Signal);
      EXPECT_EQ(end.signal, InterruptSignal);
    }
    EXPECT_EQ(terminal.keysLeft(), 1u);
  }
}

}  // namespace
}  // namespace melvane::testing
