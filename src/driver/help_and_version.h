// SPDX-License-Identifier: MIT
// The answers written without the terminal: --help and --version on standard output as plain
// text, so that they work in a pipe, and the complaints on standard error.
#pragma once

#include <string>
#include <string_view>

namespace melvane {

// The lines of the command-line help, then an empty line and the usage (the options and the
// keys), each ending in a line feed.
std::string plainCommandHelp();
// "melvane" and the version, on one line.
std::string versionLine();

// One line for standard error: "melvane: " and what is wrong.
std::string complaint(std::string_view what);
// The two lines that refuse an unknown option: its name, and where to look.
std::string unknownOptionText(std::string_view option);

}  // namespace melvane
