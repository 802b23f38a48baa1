// SPDX-License-Identifier: MIT
#include "catalogue/catalogue_scan.h"

#include <algorithm>

#include "text/numbers.h"
#include "text/text_ops.h"

namespace melvane {

namespace {

constexpr int ProgressColumn = 21;

// A name less its dot and three-letter extension. The empty text, which a directory that
// changed between the two searches gives, is an illegal function call.
std::string songNameOf(const std::string& entry, std::source_location where) {
  return leftPart(entry, textLength(entry) - 4, where);
}

}  // namespace

int countSongs(DirectorySearch& search, std::string_view pattern) {
  int n = 0;
  for (std::string name = search.findFirst(pattern); !name.empty(); name = search.findNext()) {
    ++n;
  }
  return n;
}

void scanSongs(DirectorySearch& search, std::string_view searchSpec, int songCount,
               ScanList& scanList) {
  const int kept = std::min(songCount, ScanCapacity);
  scanList[1] = songNameOf(search.findFirst(searchSpec), std::source_location::current());
  for (int k = 2; k <= kept; ++k) {
    scanList[k] = songNameOf(search.findNext(), std::source_location::current());
  }
}

void placeSongs(Console& console, const ScanList& scanList, int songCount, const LoadedList& loaded,
                PageGrid& grid) {
  const int kept = std::min(songCount, ScanCapacity);
  int page = 1;
  int row = 1;
  int column = 1;
  console.locate(1, 1);
  console.printText(ProgressLabel, Separator::EndLine);
  for (int k = 1; k <= kept; ++k) {
    if (column == GridColumns + 1) {
      column = 1;
      ++row;
    }
    GridCell& cell = grid.at(page, column, row);
    cell.name = scanList[k];
    cell.tagFlag = loaded.playlistLoaded && isLoaded(loaded, cell.name);
    ++column;
    if (k % PageCapacity == 0) {
      ++page;
      row = 1;
      column = 1;
    }
    console.locate(1, ProgressColumn);
    console.printNumber(static_cast<Number>(k));
    console.flushIfDue();
  }
  console.flush();  // the final count stays visible until the page replaces it
  grid.lastPage = page;
  grid.lastRows = static_cast<int>(wholePart(remainderOf(static_cast<Number>(kept), PageCapacity) /
                                             static_cast<Number>(GridColumns)));
}

}  // namespace melvane
