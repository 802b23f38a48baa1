// SPDX-License-Identifier: MIT
// The run's phases in their fixed order, each once.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "console/console.h"
#include "files/directory_search.h"
#include "files/dos_drive.h"
#include "files/file_channel.h"

namespace melvane {

inline constexpr std::string_view NoSongsMessage = "ERROR!!!! NO ROL FILES FOUND!";

// Ends the program by throwing ProgramEnd (or a Failure); it never returns. sharedBanks: the
// directories a bank is looked for in when there is none beside the songs.
[[noreturn]] void mainSequence(Console& console, FileChannel& channel, DirectorySearch& search,
                               const DosDrive& drive, std::string_view tail,
                               std::span<const std::string> sharedBanks);

}  // namespace melvane
