// SPDX-License-Identifier: MIT
// The command line: help, the playlist option and the directory to search.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "catalogue/loaded_list.h"
#include "console/console.h"
#include "files/dos_drive.h"
#include "files/file_channel.h"

namespace melvane {

struct SearchPaths {
  std::string searchPath;  // empty, or ending in "\" or ":"
  std::string searchSpec;  // searchPath followed by "*.rol"
};

// Removes occurrences of the pattern; after a removal the scan moves on, so an occurrence that
// begins right where a removed one ended stays ("/R/R" keeps "/R").
void removeAll(std::string& subject, std::string_view pattern);

// Shows the command-line help (and ends) or loads a playlist when asked (by the tail, or by -r
// beside it: playlistOption), then gives the search.
SearchPaths parseCommandLine(Console& console, FileChannel& channel, std::string_view tail,
                             LoadedList& loaded, bool playlistOption = false);

// What the program takes from its arguments.
struct CommandLine {
  std::string tail;             // commandTail
  bool playlistOption = false;  // -r or -R, which enter no tail
  std::string typedPath;        // the directory as the user named it
  std::string pathTail;         // what the paths alone put in the tail
  bool linuxPath = false;       // the paths are Linux paths, none in DOS form
};
CommandLine readCommandLine(std::span<const std::string> arguments);

// Whether the search path is the directory the path arguments named: the options took nothing
// of it, nor joined anything to it.
bool searchesTypedPath(const SearchPaths& parsed, const CommandLine& line);

// The search where the arguments named a Linux path: the directory that path names as Linux
// takes it, in DOS form (dosFormOfLinuxPath), made known to the drive when it is there; any
// other search as parsed.
SearchPaths searchOf(const SearchPaths& parsed, const CommandLine& line, DosDrive& drive);

// How the words on standard error name the directory searched: as the user typed it when the
// arguments named it, else in the DOS form of the search path ("/R\" is "/R"; an empty one is
// the current directory). Never empty.
std::string searchedDirectoryName(const SearchPaths& parsed, const CommandLine& line,
                                  const DosDrive& drive);

}  // namespace melvane
