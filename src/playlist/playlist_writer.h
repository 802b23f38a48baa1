// SPDX-License-Identifier: MIT
// Writing the playlist: one line for each tagged song, in page, row, column order.
#pragma once

#include <string_view>

#include "catalogue/loaded_list.h"
#include "catalogue/page_grid.h"
#include "console/console.h"
#include "files/file_channel.h"

namespace melvane {

inline constexpr std::string_view SavePrompt = "Enter the filename (i.e.:MUSILAN.DAT): ";

// Asks for the file's name, writes the lines, closes the file and ends the program. When the
// file cannot be written, its failure's message stands below the answer and the name is asked
// for again, as often as needed; the old file stays as it was. A failure once the new file has
// taken the name (its close, the directory's sync) ends the program as any other failure does.
[[noreturn]] void writePlaylist(Console& console, FileChannel& channel, const PageGrid& grid,
                                const LoadedList& loaded);

// The four writes of one line: the name to the next print zone, "*", the name, "*".
void writePlaylistLine(FileChannel& channel, std::string_view name);

}  // namespace melvane
