// SPDX-License-Identifier: MIT
// The run's phases in their fixed order, each once.
#pragma once

#include <string_view>

#include "console/console.h"
#include "files/directory_search.h"
#include "files/dos_drive.h"
#include "files/file_channel.h"

namespace melvane {

inline constexpr std::string_view NoSongsMessage = "ERROR!!!! NO ROL FILES FOUND!";

// Ends the program by throwing ProgramEnd (or a Failure); it never returns.
[[noreturn]] void mainSequence(Console& console, FileChannel& channel, DirectorySearch& search,
                               const DosDrive& drive, std::string_view tail);

}  // namespace melvane
