// SPDX-License-Identifier: MIT
// Where the player program is: beside the program (as built), or in the program's libexec
// directory (as installed).
#pragma once

#include <string>
#include <string_view>

namespace melvane {

inline constexpr std::string_view PlayerName = "melvane-player";

// The player of the program whose own path is `program`: <dir>/melvane-player, else
// <dir>/../libexec/melvane/melvane-player, the first that is a regular file this process may
// execute; empty when neither is.
std::string playerOf(const std::string& program);

// The player of the program running, from its own path as the system gives it
// (/proc/self/exe); empty when there is none.
std::string playerOfThisProgram();

}  // namespace melvane
