// SPDX-License-Identifier: MIT
// "/" and "n" in the browser, read from the screen model: the find line on row 24, the cursor
// taken to the song found across pages, Enter keeping the place and Esc going back, the bell
// where nothing is found; nothing else changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/browse.h"
#include "browser/browser_support.h"

namespace melvane::testing {
namespace {

constexpr Key Backspace = characterKey(keycode::Backspace);
constexpr Key Tab = characterKey(keycode::Tab);
constexpr Key AltV = extendedKey('/');   // 0 and 47
constexpr Key AltF7 = extendedKey('n');  // 0 and 110
constexpr int Songs = 240;               // three pages

GridPlace placeOfSong(int k) {
  const int slot = (k - 1) % PageCapacity;
  return {(k - 1) / PageCapacity + 1, slot % GridColumns + 1, slot / GridColumns + 1};
}

// The page with the highlight on song k and row 24 showing the text.
Screen expectedScreen(const PageGrid& grid, int k, std::string_view row24) {
  Screen screen = pageWithCursor(grid, placeOfSong(k));
  for (int column = 1; column < ScreenColumns; ++column) {
    const auto at = static_cast<std::size_t>(column - 1);
    screen.at(24, column) = {static_cast<std::uint8_t>(at < row24.size() ? row24[at] : ' '), Plain};
  }
  return screen;
}

struct FindRun {
  explicit FindRun(int songs, const Keys& keys) : grid(gridOf(songs)), console(terminal) {
    for (const Key key : keys) terminal.type(key);
    EXPECT_THROW(browse(console, grid), ScriptEnded);
  }
  PageGrid grid;
  ScriptedTerminal terminal;
  Console console;
};

struct FindCase {
  const char* name;
  Keys keys;
  int song;           // the song highlighted at the end
  std::string row24;  // "" when the find line is closed and row 24 blank
  int bells = 0;
};

const FindCase FindCases[] = {
    {"/ opens the find line", typed("/"), 1, "Find: "},
    {"a character moves the cursor", typed("/2"), 2, "Find: 2"},
    {"each character moves it on", typed("/23"), 23, "Find: 23"},
    {"the page turns to the song found", typed("/230"), 230, "Find: 230"},
    {"small letters as capitals", typed("/s0117"), 117, "Find: s0117"},
    {"from the song the cursor stood on", Keys{Right, Right, Right} + typed("/3"), 13, "Find: 3"},
    {"round past the last song to the first, the page turned back",
     typed("/231") + Keys{Enter} + typed("/19"), 19, "Find: 19"},
    {"no name holds it: the bell, the cursor where the last match put it", typed("/23x"), 23,
     "Find: 23x", 1},
    {"Backspace takes the last back and finds again from the origin",
     typed("/230") + Keys{Backspace}, 23, "Find: 23"},
    {"Backspace to no text goes back to the origin", Keys{Right} + typed("/9") + Keys{Backspace}, 2,
     "Find: "},
    {"Backspace with no text rings", typed("/") + Keys{Backspace}, 1, "Find: ", 1},
    {"other keys ring and change nothing", typed("/2") + Keys{Down, Tab, AltV}, 2, "Find: 2", 3},
    {"a blank is typed like any character", typed("/2") + Keys{Space}, 2, "Find: 2 ", 1},
    {"a character past 126 rings", typed("/2") + Keys{characterKey(200), characterKey(127)}, 2,
     "Find: 2", 2},
    {"/ and n are typed into the line", typed("//n"), 1, "Find: /n", 2},
    {"at most 20 characters", typed("/") + typed(std::string(21, '0')), 1,
     "Find: " + std::string(20, '0'), 18},
    {"Enter keeps the place", typed("/230") + Keys{Enter}, 230, ""},
    {"Esc goes back to the origin across a page turn", Keys{Right} + typed("/230") + Keys{Esc}, 2,
     ""},
    {"Esc after no match goes back", typed("/2x") + Keys{Esc}, 1, "", 1},
    {"n before anything was found rings", typed("n"), 1, "", 1},
    {"n finds the next song", typed("/23") + Keys{Enter} + typed("n"), 123, ""},
    {"n round past the end", typed("/24") + Keys{Enter} + typed("nnnn"), 24, ""},
    {"n from where the cursor was moved", typed("/24") + Keys{Enter, Down} + typed("n"), 124, ""},
    {"n with no other song holding it rings", typed("/230") + Keys{Enter} + typed("n"), 230, "", 1},
    {"n looks for the last text that found a song", typed("/23x") + Keys{Enter} + typed("n"), 123,
     "", 1},
    {"Enter with no text keeps the last text found",
     typed("/24") + Keys{Enter} + typed("/") + Keys{Enter} + typed("n"), 124, ""},
    {"Esc forgets the text of that line", typed("/24") + Keys{Esc} + typed("n"), 1, "", 1},
    {"Alt+V is not /", Keys{AltV}, 1, ""},
    {"Alt+F7 is not n", typed("/24") + Keys{Enter, AltF7}, 24, ""},
};

TEST(BrowseFind, TheFindLineTakesTheCursorToTheSongFound) {
  for (const FindCase& c : FindCases) {
    SCOPED_TRACE(c.name);
    const FindRun run(Songs, c.keys);
    EXPECT_EQ(firstDifference(run.console.screen(), expectedScreen(run.grid, c.song, c.row24)), "");
    EXPECT_EQ(run.terminal.bells, c.bells);
    // The visible cursor stands after the text while the line is open, and is hidden after.
    const VisibleCursor cursor =
        c.row24.empty()
            ? VisibleCursor{}
            : VisibleCursor{CursorShape::Underline, {24, static_cast<int>(c.row24.size()) + 1}};
    EXPECT_EQ(run.terminal.lastCursor, cursor);
  }
}

// Finding moves the cursor and nothing else: the tags stay as they were, and the keys after it
// act as they would without it.
TEST(BrowseFind, FindingChangesNoTag) {
  const FindRun run(
      Songs, Keys{Space} + typed("/130") + Keys{Enter, Space} + typed("/5") + Keys{Esc, Space});
  std::vector<int> tagged;
  for (int k = 1; k <= Songs; ++k) {
    const GridPlace at = placeOfSong(k);
    if (run.grid.at(at.page, at.column, at.row).tagFlag) tagged.push_back(k);
  }
  EXPECT_EQ(tagged, (std::vector<int>{1, 130, 131}));
  EXPECT_EQ(firstDifference(run.console.screen(), expectedScreen(run.grid, 132, "")), "");
}

// A song found on the last row of a page, then the last song of all.
TEST(BrowseFind, EveryPageEdgeIsReached) {
  const FindRun toCorner(Songs, typed("/115"));
  EXPECT_EQ(
      firstDifference(toCorner.console.screen(), expectedScreen(toCorner.grid, 115, "Find: 115")),
      "");
  const FindRun toLast(Songs, typed("/240") + Keys{Enter, Right, Down});
  EXPECT_EQ(firstDifference(toLast.console.screen(), expectedScreen(toLast.grid, 240, "")), "")
      << "the moves after it are refused as on any last song";
}

}  // namespace
}  // namespace melvane::testing
