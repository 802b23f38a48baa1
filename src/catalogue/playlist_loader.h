// SPDX-License-Identifier: MIT
// Reading an existing playlist, so that the songs it names start out tagged.
#pragma once

#include <string_view>

#include "catalogue/loaded_list.h"
#include "console/console.h"
#include "files/file_channel.h"

namespace melvane {

inline constexpr std::string_view LoadPrompt = "Enter the filename to load (i.e.:MUSILAN.DAT): ";

// Asks for the file's name, keeps the first word of each line and leaves the file open on the
// channel until the writer closes it.
void loadPlaylist(Console& console, FileChannel& channel, LoadedList& loaded);

// The first word of a playlist line: everything before its first space, or the whole line.
std::string firstWord(std::string_view line);

}  // namespace melvane
