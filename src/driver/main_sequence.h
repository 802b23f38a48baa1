// SPDX-License-Identifier: MIT
// The run's phases in their fixed order, each once.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "console/console.h"
#include "driver/command_line.h"
#include "files/directory_search.h"
#include "files/dos_drive.h"
#include "files/file_channel.h"

namespace melvane {

inline constexpr std::string_view NoSongsMessage = "ERROR!!!! NO ROL FILES FOUND!";

// Ends the program by throwing ProgramEnd (or a Failure); it never returns. sharedBanks: the
// directories a bank is looked for in when there is none beside the songs. When no song is
// found because the directory named is missing or no directory, `reason` gets the line that
// says so, for standard error once the terminal is given back.
[[noreturn]] void mainSequence(Console& console, FileChannel& channel, DirectorySearch& search,
                               DosDrive& drive, const CommandLine& commandLine,
                               std::span<const std::string> sharedBanks, std::string& reason);

// The line that tells why the search found no song, or the empty text when its directory is
// there: "melvane: no directory songs/old", "melvane: README.md is not a directory", the
// directory as `named` names it (searchedDirectoryName).
std::string noSongsReason(const SearchPaths& paths, std::string_view named, const DosDrive& drive);

}  // namespace melvane
