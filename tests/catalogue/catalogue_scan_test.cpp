// SPDX-License-Identifier: MIT
#include "catalogue/catalogue_scan.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/screen_text.h"
#include "support/scripted_terminal.h"
#include "support/song_names.h"
#include "support/temp_dir.h"
#include "text/failure.h"

namespace melvane {
namespace {

using testing::ScriptedTerminal;
using testing::songName;
using testing::TempDir;
using testing::WorkingDirectory;

// Checks the way from a directory to a grid of songs: countSongs() counts the matching files,
// scanSongs() searches again and lists them, and placeSongs() spreads the list over the pages and
// tags the names found in a loaded playlist. The count from the first search is handed to the
// second, so the two must agree. The placing tests fill the list by hand and need no files, while
// the scan tests work in a temporary directory made the current one.
std::string rowText(const Console& console, int r) {
  return testing::rowText(console.screen(), r);
}

// The console is built on the terminal, so the terminal has to be declared before it. The list is
// filled from index 1, and must be complete before placeSongs() reads it.
struct Placed {
  ScriptedTerminal terminal;
  Console console{terminal};
  std::unique_ptr<ScanList> scanList = std::make_unique<ScanList>();
  std::unique_ptr<PageGrid> grid = std::make_unique<PageGrid>();
  LoadedList loaded;

  explicit Placed(int count) {
    for (int k = 1; k <= count; ++k) (*scanList)[k] = songName(k);
    placeSongs(console, *scanList, count, loaded, *grid);
  }
};

TEST(PlaceSongs, NamesRunAlongRowsDownPagesAndRecordTheLastPage) {
  // The expected values follow count / 115 + 1 for the page and count % 115 / 5 for its full rows.
  // 1000 gives page 9 and 80 / 5 = 16 rows. 115 gives page 2 with 0 rows, although the last name
  // stands on page 1.
  const struct {
    int count;
    int lastPage, lastRows;
    int lastNamePage, lastNameRow, lastNameColumn;
  } cases[] = {
      {1, 1, 0, 1, 1, 1},   {7, 1, 1, 1, 2, 2},      {115, 2, 0, 1, 23, 5},
      {116, 2, 0, 2, 1, 1}, {1000, 9, 16, 9, 16, 5},
  };
  for (const auto& c : cases) {
    const Placed placed(c.count);
    const PageGrid& grid = *placed.grid;
    EXPECT_EQ(grid.lastPage, c.lastPage) << c.count;
    EXPECT_EQ(grid.lastRows, c.lastRows) << c.count;
    EXPECT_EQ(grid.at(c.lastNamePage, c.lastNameColumn, c.lastNameRow).name, songName(c.count))
        << c.count;
    EXPECT_EQ(grid.at(1, 1, 1).name, songName(1));
    // The cell after the last name is empty.
    int page = c.lastNamePage, row = c.lastNameRow, column = c.lastNameColumn + 1;
    // Steps on as the names do, with the column carrying into the row and the row into the page.
    // After song 115 the place goes from column 6 to row 24, and so to page 2, row 1, column 1.
    if (column > GridColumns) column = 1, ++row;
    if (row > GridRows) row = 1, ++page;
    EXPECT_EQ(grid.at(page, column, row).name, "") << c.count;
    EXPECT_EQ(rowText(placed.console, 1), "LOGGING FILE NUMBER: " + std::to_string(c.count))
        << c.count;
  }
}

TEST(PlaceSongs, OnlyNamesOfTheLoadedPlaylistStartTagged) {
  ScriptedTerminal terminal;
  Console console(terminal);
  auto scanList = std::make_unique<ScanList>();
  auto grid = std::make_unique<PageGrid>();
  (*scanList)[1] = "WALTZ";
  (*scanList)[2] = "TANGO";
  (*scanList)[3] = "waltz";
  LoadedList loaded;
  loaded[1] = "WALTZ";
  // A playlist name that the scan did not find must not tag anything.
  loaded[2] = "GONE";
  loaded.loadedCount = 2;
  loaded.playlistLoaded = true;
  placeSongs(console, *scanList, 3, loaded, *grid);
  EXPECT_TRUE(grid->at(1, 1, 1).tagFlag);
  EXPECT_FALSE(grid->at(1, 2, 1).tagFlag);
  EXPECT_FALSE(grid->at(1, 3, 1).tagFlag);  // case counts

  loaded.playlistLoaded = false;  // a list that was not loaded tags nothing
  // A new grid, so that a tag set by the first call cannot be mistaken for one set by the second.
  auto fresh = std::make_unique<PageGrid>();
  placeSongs(console, *scanList, 3, loaded, *fresh);
  EXPECT_FALSE(fresh->at(1, 1, 1).tagFlag);
}

TEST(ScanSongs, TwoSearchesCountAndListTheDirectory) {
  TempDir dir;
  for (const char* name : {"WALTZ.ROL", "bach.rol", "TANGO.ROL", "NOTE.TXT"}) dir.write(name);
  // The search pattern names no directory, so the files are found only through the current one.
  const WorkingDirectory cwd(dir.path());
  const DosDrive drive;
  DirectorySearch search(drive);
  const int count = countSongs(search, "*.rol");
  ASSERT_EQ(count, 3);
  auto scanList = std::make_unique<ScanList>();
  scanSongs(search, "*.rol", count, *scanList);
  // The names come back without extension, in capitals and in alphabetical order, though the files
  // were written in another order and one in small letters.
  EXPECT_EQ((*scanList)[1], "BACH");
  EXPECT_EQ((*scanList)[2], "TANGO");
  EXPECT_EQ((*scanList)[3], "WALTZ");
}

TEST(ScanSongs, ADirectoryThatLostFilesBetweenTheSearchesIsAFailure) {
  TempDir dir;
  dir.write("A.ROL");
  dir.write("B.ROL");
  const WorkingDirectory cwd(dir.path());
  const DosDrive drive;
  DirectorySearch search(drive);
  const int count = countSongs(search, "*.rol");
  // The count stays 2 while only one file is left for the second search.
  std::filesystem::remove(dir.path() / "B.ROL");
  auto scanList = std::make_unique<ScanList>();
  try {
    scanSongs(search, "*.rol", count, *scanList);
    // Reached only if scanSongs() returns. EXPECT_THROW would check the type alone, and the
    // failure's number matters here.
    ADD_FAILURE() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), 5);
  }
}

TEST(CountSongs, NoMatchingFileGivesZero) {
  TempDir dir;
  dir.write("README.TXT");
  const WorkingDirectory cwd(dir.path());
  const DosDrive drive;
  DirectorySearch search(drive);
  EXPECT_EQ(countSongs(search, "*.rol"), 0);
  // A directory that does not exist also counts as zero files and is not a failure.
  EXPECT_EQ(countSongs(search, "MISSING\\*.rol"), 0);
}

}  // namespace
}  // namespace melvane
