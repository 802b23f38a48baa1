// SPDX-License-Identifier: MIT
#include "driver/main_sequence.h"

#include <algorithm>
#include <memory>

#include "browser/browse.h"
#include "catalogue/catalogue_scan.h"
#include "driver/command_line.h"
#include "playlist/playlist_writer.h"

namespace melvane {

namespace {

// The tables of one run, created empty at start and living until the program ends.
struct ProgramData {
  LoadedList loaded;
  ScanList scanList;
  PageGrid grid;
};

}  // namespace

void mainSequence(Console& console, FileChannel& channel, DirectorySearch& search,
                  std::string_view tail) {
  // The tables are large; they live on the heap, owned here for the whole run.
  const auto data = std::make_unique<ProgramData>();
  console.clearScreen();
  const SearchPaths paths = parseCommandLine(console, channel, tail, data->loaded);
  const int songCount = std::min(countSongs(search, paths.searchSpec), ScanCapacity);
  if (songCount == 0) {
    console.printText(NoSongsMessage, Separator::EndLine);
    console.beep();
    console.endProgram();
  }
  scanSongs(search, paths.searchSpec, songCount, data->scanList);
  placeSongs(console, data->scanList, songCount, data->loaded, data->grid);
  browse(console, data->grid);
  writePlaylist(console, channel, data->grid, data->loaded);
}

}  // namespace melvane
