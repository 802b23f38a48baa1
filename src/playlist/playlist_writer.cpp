// SPDX-License-Identifier: MIT
#include "playlist/playlist_writer.h"

#include "console/line_input.h"
#include "text/failure.h"
#include "text/messages.h"
#include "text/text_ops.h"

namespace melvane {

namespace {

// Opens the file, writes the line of every tagged cell and closes it: the whole write, which
// either puts the new file in place or leaves the old one as it was.
void writeTaggedLines(FileChannel& channel, std::string_view name, const PageGrid& grid) {
  channel.openOutput(name);
  for (int page = 1; page <= PageCount; ++page) {
    for (int row = 1; row <= GridRows; ++row) {
      for (int column = 1; column <= GridColumns; ++column) {
        const GridCell& cell = grid.at(page, column, row);
        if (cell.tagFlag) writePlaylistLine(channel, cell.name);
      }
    }
  }
  channel.closeFile();
}

}  // namespace

void writePlaylistLine(FileChannel& channel, std::string_view name) {
  channel.writeText(name, Separator::NextZone);
  channel.writeText("*", Separator::Adjacent);
  channel.writeText(name, Separator::Adjacent);
  channel.writeText("*", Separator::EndLine);
}

void writePlaylist(Console& console, FileChannel& channel, const PageGrid& grid,
                   const LoadedList& loaded) {
  if (loaded.playlistLoaded) channel.closeFile();
  for (;;) {
    const Answer answer = inputAnswer(console, SavePrompt);
    const std::string name = toCapitals(answer.item);
    // The one place below the top that catches a failure, and only the file's: the tags of the
    // whole run are in hand here, and a slip at the prompt (a missing directory, a read-only
    // file) or a full disk must not throw them away. The user reads what went wrong and names
    // another file. Everything else still ends the program at the top.
    try {
      writeTaggedLines(channel, name, grid);
      break;
    } catch (const FailureAfterNaming&) {
      throw;  // the new file has its name and the old one is gone: nothing to try again
    } catch (const Failure& failure) {
      channel.abandon();  // the new file goes; the old one was never touched
      moveBelow(console, answer);
      console.printText(failureMessage(failure.number()), Separator::EndLine);
    }
  }
  console.endProgram();
}

}  // namespace melvane
