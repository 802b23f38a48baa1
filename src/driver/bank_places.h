// SPDX-License-Identifier: MIT
// Where the song preview looks for the instrument bank: beside the song first, then in the data
// directories that serve every folder ("melvane" under $XDG_DATA_HOME, then under each of
// $XDG_DATA_DIRS), the bank's name in any letter case there as everywhere.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "driver/environment.h"
#include "files/dos_drive.h"

namespace melvane {

// The host directories a shared bank is looked for in, in order: "melvane" under the user's data
// directory (default ~/.local/share), then under each system one (default /usr/local/share, then
// /usr/share). As the base directory rules say, an empty variable counts as not set, and a path
// that is not absolute is left out.
std::vector<std::string> sharedBankDirectories(const DataDirectoryVariables& variables);

// The host path of the bank for the songs found at searchPath ("", or ending in "\" or ":"):
// the one beside them, else the first in the shared directories; nothing when there is none.
// Only an ordinary file (or a link to one) that can be a bank is one (isUsableBank: not empty,
// no larger than any bank, as long as its header says): anything else of its name is passed
// over, and the search goes on.
std::optional<std::string> findBank(const DosDrive& drive, std::string_view searchPath,
                                    std::span<const std::string> sharedDirectories);

}  // namespace melvane
