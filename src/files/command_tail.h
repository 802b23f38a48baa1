// SPDX-License-Identifier: MIT
// The command tail: what was typed after the program's name, as one text.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace melvane {

// One argument as it enters the tail. An argument in DOS form (it holds a "\" or begins with a
// letter and a colon) and the options "/r", "/R", "/?" and "?" are taken as typed, and "-r" is
// "/r". In any other argument, a Linux path, each "/" not followed by "?" becomes "\": "/" is
// the option character of the tail, and the components of a Linux path often begin with r.
std::string tailPartOf(std::string_view argument);

// The arguments as tailPartOf gives them, joined with nothing between them (a single argument
// keeps its blanks), cut at the first CR or NUL, leading blanks skipped, letters a to z in
// capitals.
std::string commandTail(std::span<const std::string> arguments);

}  // namespace melvane
