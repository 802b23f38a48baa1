// SPDX-License-Identifier: MIT
// The command tail: what was typed after the program's name, as one text.
#pragma once

#include <span>
#include <string>

namespace melvane {

// The arguments joined with nothing between them (a single argument keeps its blanks), cut at
// the first CR or NUL, leading blanks skipped, letters a to z in capitals.
std::string commandTail(std::span<const std::string> arguments);

}  // namespace melvane
