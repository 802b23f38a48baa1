// SPDX-License-Identifier: MIT
#include "catalogue/playlist_loader.h"

#include "console/line_input.h"
#include "text/text_ops.h"

namespace melvane {

std::string firstWord(std::string_view line) {
  // A line without a space (an empty one too) is taken whole: it names at most one song.
  return std::string(line.substr(0, line.find(' ')));
}

void loadPlaylist(Console& console, FileChannel& channel, LoadedList& loaded) {
  const std::string name = toCapitals(inputText(console, LoadPrompt));
  channel.openInput(name);
  int i = 1;
  // Lines past the table's end are not read: no file the writer makes has that many.
  while (i <= LoadedCapacity && !channel.atEnd()) {
    loaded[i] = firstWord(channel.readLine());
    ++i;
  }
  loaded.loadedCount = i - 1;
  loaded.playlistLoaded = true;
}

}  // namespace melvane
