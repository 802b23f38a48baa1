// SPDX-License-Identifier: MIT
#include "browser/browse.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "browser/find_line.h"
#include "browser/grid_songs.h"
#include "browser/help_screens.h"
#include "browser/page_view.h"
#include "console/program_end.h"
#include "preview/run_order.h"

namespace melvane {

namespace {

struct CellPosition {
  int column = 1;
  int row = 1;
};

struct Browser {
  Console& console;
  PageGrid& grid;
  SongPreview& preview;
  Cursor cursor{};
  std::string status{};   // what row 24 shows of the preview; empty while the row is blank
  std::string lacking{};  // what row 25 shows: the instruments the song's bank lacks
  bool bellDue = false;   // a refusal to ring for once the key's repaint is done
  bool refusal = false;   // the status is a refusal, which the next key takes away
  FindLine find{};        // while open, row 24 is its own
  // The songs in page order, made at the first find: the names never change while browsing.
  std::optional<SongOrder> songs{};
  std::optional<GridSongs> tagged{};  // the songs as a run of the tagged ones goes through them

  GridCell& cell() { return grid.at(cursor.page, cursor.column, cursor.row); }
  const SongOrder& songOrder() {
    if (!songs) songs = songOrderOf(grid);
    return *songs;
  }
  const GridSongs& taggedSongs() {
    if (!tagged) tagged.emplace(grid, songOrder());
    return *tagged;
  }
};

// Row 24 shows the find line while it is open, with the visible cursor after it, and the
// preview's status otherwise.
void showRow24(Browser& browser) {
  if (browser.find.isOpen()) {
    writeStatusRow(browser.console, browser.find.text());
    browser.console.showCursor(CursorShape::Underline, {StatusRow, browser.find.cursorColumn()});
  } else {
    writeStatusRow(browser.console, browser.status);
    browser.console.hideCursor();
  }
}

// Row 24 is written only when what it shows changes, so that without "p" it never is.
void showStatus(Browser& browser, const PreviewStatus& status) {
  browser.refusal = status.bell || status.untilKey;
  if (status.lacking != browser.lacking) {
    browser.lacking = status.lacking;
    writeLackingRow(browser.console, browser.lacking);
  }
  if (status.line != browser.status) {
    browser.status = status.line;
    if (!browser.find.isOpen()) writeStatusRow(browser.console, browser.status);
  }
  browser.bellDue = browser.bellDue || status.bell;
}

// A refusal is news of the "p" that asked: it stands until the next key. Nothing plays after
// one (the song that played was stopped for the one refused), so the row is blank again.
// One that came while the find line held the row is shown once the line closes, and stands
// until the key after that.
void takeAwayRefusal(Browser& browser) {
  if (browser.find.isOpen() || !std::exchange(browser.refusal, false)) return;
  browser.status.clear();
  writeStatusRow(browser.console, browser.status);
}

// A page drawn again has cleared row 24: it shows the status (or the find line) again.
void drawPageOf(Browser& browser) {
  drawPage(browser.console, browser.grid, browser.cursor.page);
  if (!browser.status.empty() || browser.find.isOpen()) showRow24(browser);
  if (!browser.lacking.empty()) writeLackingRow(browser.console, browser.lacking);
}

// A song that ends while the help shows is reaped at once; row 24 tells of it afterwards.
void showHelpOver(Browser& browser) {
  std::optional<PreviewStatus> meanwhile;
  showHelp(browser.console, browser.grid, browser.cursor.page,
           {[&] { return browser.preview.watch(); },
            [&] {
              if (auto news = browser.preview.news()) meanwhile = std::move(news);
            }});
  if (!browser.status.empty()) writeStatusRow(browser.console, browser.status);
  if (!browser.lacking.empty()) writeLackingRow(browser.console, browser.lacking);
  if (meanwhile) showStatus(browser, *meanwhile);
}

void togglePreview(Browser& browser) {
  if (browser.cell().name.empty()) return;
  showStatus(browser, browser.preview.toggle(browser.cell().name));
}

// The code the browser compares a key by: the last character of the key's text alone, so an
// extended key counts by its scan code: Right (scan code 77) is the same key as a typed "M", Up
// (72) as "H", F5 (63) as "?" and Alt+D (32) as Space.
constexpr std::uint8_t browserCode(Key key) noexcept {
  return key.code != 0 ? key.code : key.scan;
}

// The preview's and the find's keys count as their plain characters alone, so that no extended
// key starts them: Alt+F9 (0 and 112) is no "p", Alt+V (0 and 47) no "/", Alt+F7 (0 and 110) no
// "n", Ctrl+F4 (0 and 97) no "a", Ctrl+Right (0 and 116) no "t".
constexpr std::string_view CharacterOnlyKeys = "p/nat";

// PgUp and PgDn count as the extended keys alone: "I" and "Q", whose codes are theirs (73 and
// 81), turn no page, nor do PgUp and PgDn with a modifier, which have codes of their own.
constexpr std::uint8_t ExtendedOnlyKeys[] = {scancode::PgUp, scancode::PgDn};

constexpr bool isBrowserKey(Key key, std::uint8_t code) noexcept {
  if (CharacterOnlyKeys.find(static_cast<char>(code)) != std::string_view::npos) {
    return isCharacter(key, code);
  }
  if (std::find(std::begin(ExtendedOnlyKeys), std::end(ExtendedOnlyKeys), code) !=
      std::end(ExtendedOnlyKeys)) {
    return key == extendedKey(code);
  }
  return browserCode(key) == code;
}

// Puts the cursor on a song, turning the page as a move off the page does.
void placeCursor(Browser& browser, SongPlace place) {
  Cursor& cursor = browser.cursor;
  if (place.page != cursor.page) {
    cursor.page = place.page;
    drawPageOf(browser);
  }
  cursor.column = place.column;
  cursor.row = place.row;
}

std::size_t cursorSong(const Browser& browser, const SongOrder& songs) {
  return songAt(songs, {browser.cursor.page, browser.cursor.column, browser.cursor.row});
}

void openFindLine(Browser& browser) {
  browser.find.open(cursorSong(browser, browser.songOrder()));
  showRow24(browser);
}

void findNext(Browser& browser) {
  const SongOrder& songs = browser.songOrder();
  if (const auto next = browser.find.next(songs, cursorSong(browser, songs))) {
    placeCursor(browser, songs[*next].place);
  } else {
    browser.bellDue = true;
  }
}

// The bell when no song is tagged; a song playing then plays on.
void playTagged(Browser& browser) {
  const GridSongs& tagged = browser.taggedSongs();
  const std::size_t from = cursorSong(browser, browser.songOrder());
  if (!firstOfRun(tagged, from)) {
    browser.bellDue = true;
    return;
  }
  showStatus(browser, browser.preview.playTagged(tagged, from));
}

// How long the tagged songs play in all, told once found.
void measureTagged(Browser& browser) {
  if (const auto answer = browser.preview.measureTagged(browser.taggedSongs())) {
    showStatus(browser, *answer);
  }
}

void tagAndStepRight(Browser& browser) {
  browser.cell().tagFlag = !browser.cell().tagFlag;
  ++browser.cursor.column;
  // A run's "K of N" counts the tags as they stand.
  if (const auto news = browser.preview.tagsChanged()) showStatus(browser, *news);
}

// The last name of a page in reading order, if the page holds any.
std::optional<CellPosition> lastNameOn(const PageGrid& grid, int page) {
  for (int row = GridRows; row >= 1; --row) {
    for (int column = GridColumns; column >= 1; --column) {
      if (!grid.at(page, column, row).name.empty()) return CellPosition{column, row};
    }
  }
  return std::nullopt;
}

// The same cell of the next page, or its last name when that cell is empty; refused on the last
// page that holds names.
void pageDown(Browser& browser) {
  Cursor& cursor = browser.cursor;
  if (cursor.page == PageCount) return;
  const auto last = lastNameOn(browser.grid, cursor.page + 1);
  if (!last) return;
  ++cursor.page;
  drawPageOf(browser);
  if (browser.cell().name.empty()) {
    cursor.column = last->column;
    cursor.row = last->row;
  }
}

// The same cell of the page before, which is full; refused on page 1.
void pageUp(Browser& browser) {
  if (browser.cursor.page == 1) return;
  --browser.cursor.page;
  drawPageOf(browser);
}

// Row 23, or on the last page the row below the last full one.
void toLastRow(Browser& browser) {
  const bool onLastPage = browser.cursor.page == browser.grid.lastPage;
  browser.cursor.row = onLastPage ? browser.grid.lastRows + 1 : GridRows;
}

struct KeyAction {
  std::uint8_t code;  // as isBrowserKey compares it
  void (*act)(Browser&);
};

// What each key does before the page rules apply; any other key only repaints the cursor.
// Help shows in the colours the cursor's cell was just repainted in.
constexpr KeyAction KeyActions[] = {
    {'?', showHelpOver},
    {'p', togglePreview},
    {'a', playTagged},
    {'t', measureTagged},
    {'/', openFindLine},
    {'n', findNext},
    {keycode::Space, tagAndStepRight},
    {scancode::Right, [](Browser& b) { ++b.cursor.column; }},
    {scancode::Left, [](Browser& b) { --b.cursor.column; }},
    {scancode::Down, [](Browser& b) { ++b.cursor.row; }},
    {scancode::Up, [](Browser& b) { --b.cursor.row; }},
    {scancode::Home, [](Browser& b) { b.cursor.row = 1; }},
    {scancode::End, toLastRow},
    {scancode::PgDn, pageDown},
    {scancode::PgUp, pageUp},
};

// A key while the find line is open: the cursor goes where the line's text takes it.
void typeIntoFindLine(Browser& browser, Key key) {
  const SongOrder& songs = browser.songOrder();
  const FindLine::Step step = browser.find.key(key, songs);
  if (step.moveTo) placeCursor(browser, songs[*step.moveTo].place);
  browser.bellDue = browser.bellDue || step.bell;
  showRow24(browser);
}

void move(Browser& browser, Key key) {
  if (browser.find.isOpen()) return typeIntoFindLine(browser, key);
  const auto action = std::find_if(std::begin(KeyActions), std::end(KeyActions),
                                   [&](const KeyAction& a) { return isBrowserKey(key, a.code); });
  if (action != std::end(KeyActions)) action->act(browser);
}

// Wraps a column run off either side onto the next or previous row, and turns the page when the
// row runs off the top or the bottom. True when the page turned downwards.
bool turnPage(Browser& browser, CellPosition previous) {
  Cursor& cursor = browser.cursor;
  if (cursor.column > GridColumns) {
    cursor.column = 1;
    ++cursor.row;
  }
  if (cursor.column < 1) {
    cursor.column = GridColumns;
    --cursor.row;
  }
  if (cursor.row < 1) {
    if (cursor.page > 1) {
      cursor.row = GridRows;
      --cursor.page;
      drawPageOf(browser);
    } else {
      cursor.row = 1;
    }
  }
  if (cursor.row > GridRows) {
    if (cursor.page < PageCount) {
      ++cursor.page;
      drawPageOf(browser);
      cursor.row = 1;
      return true;
    }
    // There is no page after the last one.
    cursor.column = previous.column;
    cursor.row = previous.row;
  }
  return false;
}

// A move onto an empty cell is refused: the cursor goes back where it was. A page turned
// downwards ends on its last name instead, or is refused too when it holds none.
void refuse(Browser& browser, CellPosition previous, bool turnedDown) {
  Cursor& cursor = browser.cursor;
  if (!browser.cell().name.empty()) return;
  CellPosition to = previous;
  if (turnedDown) {
    if (const auto last = lastNameOn(browser.grid, cursor.page)) {
      to = *last;
    } else {
      --cursor.page;
      drawPageOf(browser);
    }
  }
  cursor.column = to.column;
  cursor.row = to.row;
}

// Shows the cell the cursor left in its tag colours (after Space, its new tag) and the highlight
// where the cursor now stands.
void repaint(Browser& browser, CellPosition previous) {
  Cursor& cursor = browser.cursor;
  const GridCell& left = browser.grid.at(cursor.page, previous.column, previous.row);
  paintCell(browser.console, left, previous.row, cursor.screenColumn, tagColours(left));
  cursor.screenColumn = screenColumnOf(cursor.column);
  paintCell(browser.console, browser.cell(), cursor.row, cursor.screenColumn, CursorColours);
}

// One key: the cursor's cell loses the highlight, the key moves the cursor, the page rules
// apply, and the cells the key touched are repainted.
void handleKey(Browser& browser, Key key) {
  Cursor& cursor = browser.cursor;
  paintCell(browser.console, browser.cell(), cursor.row, cursor.screenColumn,
            tagColours(browser.cell()));
  const CellPosition previous{cursor.column, cursor.row};
  move(browser, key);
  const bool turnedDown = turnPage(browser, previous);
  refuse(browser, previous, turnedDown);
  repaint(browser, previous);
}

}  // namespace

void browse(Console& console, PageGrid& grid) {
  NoPreview none;
  browse(console, grid, none);
}

void browse(Console& console, PageGrid& grid, SongPreview& preview) {
  console.clearScreen();
  Browser browser{.console = console, .grid = grid, .preview = preview};
  // However the browser is left (a failure, a signal, a hang-up), the song does not play on.
  // Made after the browser, so that it is undone first: a run of the tagged songs holds the
  // browser's list of them until the preview stops.
  struct StopOnLeaving {
    SongPreview& preview;
    ~StopOnLeaving() { preview.stop(); }
  } const stopOnLeaving{preview};
  drawPage(console, grid, browser.cursor.page);
  // A key that matches none, so that the first pass only paints the cursor.
  std::optional<Key> key = characterKey('1');
  for (;;) {
    if (key) {
      takeAwayRefusal(browser);
      // The measuring of "t" ends unseen, and its answer goes as a refusal does.
      if (const auto left = preview.keyCame()) showStatus(browser, *left);
    }
    // While the find line is open every key is its own, Enter and Esc too.
    if (key && browser.find.isOpen()) {
      handleKey(browser, *key);
      key.reset();
    }
    // Enter and Esc count only as themselves, before the last-character rule of browserCode.
    if (key && key->code == keycode::Enter) {
      preview.stop();
      setColours(console, UntaggedColours);
      console.clearScreen();
      return;
    }
    if (key && key->code == keycode::Esc) {
      preview.stop();
      setColours(console, UntaggedColours);
      console.clearScreen();
      console.endProgram();
    }
    if (key) {
      handleKey(browser, *key);
    } else if (const auto news = preview.news()) {
      // The wait woke for what the preview watches: its player's news, or its time.
      showStatus(browser, *news);
    }
    if (std::exchange(browser.bellDue, false)) console.beep();
    key = console.pollKeyOr(preview.watch()).typed();
    // Raw mode gives Ctrl+C as a key, in the find line too: it ends the program as SIGINT would.
    if (key && key->code == keycode::CtrlC) endAsInterrupted();
    if (key && key->code == keycode::CtrlZ) {
      console.suspend();  // raw mode keeps Ctrl+Z from the terminal's own suspend
      key.reset();
    }
  }
}

}  // namespace melvane
