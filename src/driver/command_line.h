// SPDX-License-Identifier: MIT
// The command line: help, the playlist option and the directory to search.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "catalogue/loaded_list.h"
#include "console/console.h"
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
};
CommandLine readCommandLine(std::span<const std::string> arguments);

}  // namespace melvane
