// SPDX-License-Identifier: MIT
#include "driver/main_sequence.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "browser/browse.h"
#include "catalogue/catalogue_scan.h"
#include "driver/bank_places.h"
#include "driver/command_line.h"
#include "driver/help_and_version.h"
#include "files/searched_directory.h"
#include "playlist/playlist_writer.h"
#include "preview/sound_preview.h"
#include "sound/player_location.h"

namespace melvane {

namespace {

// The tables of one run, created empty at start and living until the program ends.
struct ProgramData {
  LoadedList loaded;
  ScanList scanList;
  PageGrid grid;
};

}  // namespace

std::string noSongsReason(const SearchPaths& paths, std::string_view named, const DosDrive& drive) {
  std::string what;
  switch (searchedDirectoryOf(paths.searchSpec, drive)) {
    case SearchedDirectory::There:
      return {};
    case SearchedDirectory::Missing:
      what.append("no directory ").append(named);
      break;
    case SearchedDirectory::NotADirectory:
      what.append(named).append(" is not a directory");
      break;
  }
  return complaint(what);
}

void mainSequence(Console& console, FileChannel& channel, DirectorySearch& search, DosDrive& drive,
                  const CommandLine& commandLine, std::span<const std::string> sharedBanks,
                  std::string& reason) {
  // The tables are large; they live on the heap, owned here for the whole run.
  const auto data = std::make_unique<ProgramData>();
  console.clearScreen();
  const SearchPaths parsed = parseCommandLine(console, channel, commandLine.tail, data->loaded,
                                              commandLine.playlistOption);
  const SearchPaths paths = searchOf(parsed, commandLine, drive);
  const int songCount = std::min(countSongs(search, paths.searchSpec), ScanCapacity);
  if (songCount == 0) {
    reason = noSongsReason(paths, searchedDirectoryName(parsed, commandLine, drive), drive);
    console.printText(NoSongsMessage, Separator::EndLine);
    console.beep();
    console.endProgram();
  }
  scanSongs(search, paths.searchSpec, songCount, data->scanList);
  placeSongs(console, data->scanList, songCount, data->loaded, data->grid);
  {
    // The song preview lives as long as the browser; however it is left, the song is stopped.
    // Its player is the one installed with this program, and stops with it as a job.
    const SongPlaces places{.drive = drive, .searchPath = paths.searchPath, .bank = [&] {
                              return findBank(drive, paths.searchPath, sharedBanks);
                            }};
    SoundPreview preview(places, playerOfThisProgram());
    const JobStopScope stopsWithTheProgram(console, preview);
    browse(console, data->grid, preview);
  }
  writePlaylist(console, channel, data->grid, data->loaded);
}

}  // namespace melvane
