// SPDX-License-Identifier: MIT
#include "driver/command_line.h"

#include "browser/help_screens.h"
#include "catalogue/playlist_loader.h"
#include "files/command_tail.h"
#include "text/text_ops.h"

namespace melvane {

void removeAll(std::string& subject, std::string_view pattern) {
  if (findText(subject, pattern) == 0) return;
  const int patternLength = textLength(pattern);
  int p = 0;
  for (;;) {
    ++p;
    if (compareText(middlePart(subject, p, patternLength), pattern) == Order::Equal) {
      subject = joinText(leftPart(subject, p - 1), middlePart(subject, p + patternLength, 32767));
    }
    if (p > textLength(subject)) return;
  }
}

SearchPaths parseCommandLine(Console& console, FileChannel& channel, std::string_view tail,
                             LoadedList& loaded, bool playlistOption) {
  if (findText(tail, "/?") != 0 || tail == "?") showCommandHelp(console);

  std::string working(tail);
  if (findText(tail, "/R") != 0 || findText(tail, "/r") != 0) {
    removeAll(working, "/R");
    removeAll(working, "/r");
    playlistOption = true;
  }
  if (playlistOption) loadPlaylist(console, channel, loaded);

  SearchPaths paths{working, {}};
  if (!tail.empty() && !paths.searchPath.ends_with('\\') && !paths.searchPath.ends_with(':')) {
    paths.searchPath += '\\';
  }
  paths.searchSpec = paths.searchPath + "*.rol";
  return paths;
}

CommandLine readCommandLine(std::span<const std::string> arguments) {
  return {commandTail(arguments), asksForPlaylist(arguments), typedPath(arguments)};
}

}  // namespace melvane
