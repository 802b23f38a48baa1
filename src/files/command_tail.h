// SPDX-License-Identifier: MIT
// The command tail: what was typed after the program's name, as one text.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace melvane {

// "--" ends the options: every argument after it is a path, even one that begins with "-".
inline constexpr std::string_view EndOfOptions = "--";

// -r and -R, as arguments of their own: the Linux spellings of the playlist option. They name
// no directory, so they give nothing to the tail ("melvane -r" searches the current directory,
// where "/r" alone searches the root).
bool isPlaylistOption(std::string_view argument) noexcept;
// Whether -r or -R stands before the first "--".
bool asksForPlaylist(std::span<const std::string> arguments) noexcept;

// A path as it enters the tail. One in DOS form (it holds a "\" or begins with a letter and a
// colon) is taken as typed. In any other, a Linux path, each "/" not followed by "?" becomes
// "\": "/" is the option character of the tail, and the components of a Linux path often begin
// with r ("/r" is the directory /r).
std::string pathPartOf(std::string_view argument);

// An argument before "--" as it enters the tail: -r and -R give nothing; the options "/r", "/R",
// "/?" and "?" are taken as typed; any other is a path (pathPartOf).
std::string tailPartOf(std::string_view argument);

// The arguments as tailPartOf gives them, those after the first "--" as pathPartOf does (the
// "--" itself gives nothing), joined with nothing between them (a single argument keeps its
// blanks), cut at the first CR or NUL, leading blanks skipped, letters a to z in capitals.
std::string commandTail(std::span<const std::string> arguments);

// The arguments that are paths, as typed, joined as the tail joins them: the directory as the
// user named it, for the words that tell why it holds no song.
std::string typedPath(std::span<const std::string> arguments);

// What the path arguments alone put in the tail (as commandTail builds it, leading blanks
// kept): the search path when the options took nothing of it ("/r /r x" searches /RX, which
// the path "x" does not name).
std::string pathTail(std::span<const std::string> arguments);

// Whether the arguments hold a path and each of their paths is a Linux path (none in DOS form).
bool namesLinuxPath(std::span<const std::string> arguments);

}  // namespace melvane
