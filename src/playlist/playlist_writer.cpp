// SPDX-License-Identifier: MIT
#include "playlist/playlist_writer.h"

#include "console/line_input.h"
#include "text/text_ops.h"

namespace melvane {

void writePlaylistLine(FileChannel& channel, std::string_view name) {
  channel.writeText(name, Separator::NextZone);
  channel.writeText("*", Separator::Adjacent);
  channel.writeText(name, Separator::Adjacent);
  channel.writeText("*", Separator::EndLine);
}

void writePlaylist(Console& console, FileChannel& channel, const PageGrid& grid,
                   const LoadedList& loaded) {
  if (loaded.playlistLoaded == 1) channel.closeFile();
  const std::string name = toCapitals(inputText(console, SavePrompt));
  channel.openOutput(name);
  for (int page = 1; page <= PageCount; ++page) {
    for (int row = 1; row <= GridRows; ++row) {
      for (int column = 1; column <= GridColumns; ++column) {
        const GridCell& cell = grid.at(page, column, row);
        if (cell.tagFlag == 1) writePlaylistLine(channel, cell.name);
      }
    }
  }
  channel.closeFile();
  console.endProgram();
}

}  // namespace melvane
