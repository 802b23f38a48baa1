// SPDX-License-Identifier: MIT
// The command tail: what was typed after the program's name, as one text.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace melvane {

// "--" ends the options: every argument after it is a path, even one that begins with "-".
inline constexpr std::string_view EndOfOptions = "--";

// -r and -R, as arguments of their own: the Linux spellings of the playlist option.
bool isPlaylistOption(std::string_view argument) noexcept;

// A path as it enters the tail. One in DOS form (it holds a "\" or begins with a letter and a
// colon) is taken as typed. In any other, a Linux path, each "/" not followed by "?" becomes
// "\": "/" is the option character of the tail, and the components of a Linux path often begin
// with r ("/r" is the directory /r).
std::string pathPartOf(std::string_view argument);

// An argument before "--" as it enters the tail: -r and -R are "/r" and "/R"; the options "/r",
// "/R", "/?" and "?" are taken as typed; any other is a path (pathPartOf).
std::string tailPartOf(std::string_view argument);

// The arguments as tailPartOf gives them, those after the first "--" as pathPartOf does (the
// "--" itself gives nothing), joined with nothing between them (a single argument keeps its
// blanks), cut at the first CR or NUL, leading blanks skipped, letters a to z in capitals.
std::string commandTail(std::span<const std::string> arguments);

}  // namespace melvane
