// SPDX-License-Identifier: MIT
// Finding the song files and laying their names out on the pages of the grid.
#pragma once

#include <string_view>

#include "catalogue/loaded_list.h"
#include "catalogue/page_grid.h"
#include "catalogue/scan_list.h"
#include "console/console.h"
#include "files/directory_search.h"

namespace melvane {

inline constexpr std::string_view ProgressLabel = "LOGGING FILE NUMBER:";

// The number of names one complete search returns for the pattern.
int countSongs(DirectorySearch& search, std::string_view pattern);
// A second search fills the list from name 1 on: as many names as songCount (at most the
// list holds), each less its last four characters.
void scanSongs(DirectorySearch& search, std::string_view searchSpec, int songCount,
               ScanList& scanList);
// Fills the grid in page, row, column order, tags the loaded songs and shows the running count.
void placeSongs(Console& console, const ScanList& scanList, int songCount, const LoadedList& loaded,
                PageGrid& grid);

}  // namespace melvane
