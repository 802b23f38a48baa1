// SPDX-License-Identifier: MIT
// --help and --version: answered on standard output as plain text, without the terminal, so
// that they work in a pipe.
#pragma once

#include <span>
#include <string>

namespace melvane {

enum class PlainAnswer { None, Help, Version };

// The first of --help, -h, --version and -V given as an argument of its own (a directory of
// such a name is written ./--help).
PlainAnswer plainAnswerAsked(std::span<const std::string> arguments) noexcept;

// The lines of the command-line help, each ending in a line feed.
std::string plainCommandHelp();
// "melvane" and the version, on one line.
std::string versionLine();

}  // namespace melvane
