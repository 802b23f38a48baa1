// SPDX-License-Identifier: MIT
// The checker behind the layering test: reads the table of rooms and a source tree, and lists
// every place where the tree runs against the table.
//
// What it refuses, for a file in room R:
// - an include of a header of a room that R may not use ("room/file.h" names the room; a quoted
//   header that names no room, and a room's header in angle brackets, are refused too);
// - a header that R may not use reached through the headers of ours that R includes,
//   transitively: R may use what its line names, but not what those rooms use in turn, so a
//   header of an allowed room that includes a header of a room R may not use shows that room to
//   R, and R is refused there (named by the include of R that leads to it). Headers are followed
//   only through R's own room and the rooms it may use; a header the tree does not hold (a
//   generated one) is followed no further;
// - ".." in an include, or a path from "/": the path must say which room it opens;
// - in a room of kind "standard": any angle-bracket header not on the allow-list of standard
//   headers, and, in its code (comments and literals left out), a call of the global namespace
//   (::name(...)), the standard library's ways to the system (std::filesystem, std::getenv, ...),
//   the system calls by their C names, and errno or its values. The angle-bracket headers that a
//   host header includes are the host's own: a standard room that may use the host (the file
//   services) sees them through it, and its code is still held to the rules on calls.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace melvane::layering {

using Names = std::set<std::string, std::less<>>;

struct Room {
  bool system = false;  // talks to Linux: may include its headers and make its calls
  Names uses;           // the rooms it may use besides itself
};
// By name; "main" holds the files directly in the tree's top folder.
using Rooms = std::map<std::string, Room, std::less<>>;

// The table's text, a room a line, "room kind: the rooms it uses", kind "system" or "standard";
// lines that begin with '#' and empty lines are left out. Throws std::invalid_argument naming a
// line it cannot read or a room that is used but has no line.
Rooms readRooms(std::string_view table);

struct Include {
  std::string header;
  bool quoted = false;  // "..." rather than <...>
  int line = 0;
};

// The #include lines of a source text.
std::vector<Include> includesOf(std::string_view text);

// The text with its comments and its string and character literals blanked, lines kept.
std::string codeOf(std::string_view text);

// What is wrong with one include of a file in `room` on its own, or nothing.
std::optional<std::string> faultOf(const Rooms& rooms, std::string_view room,
                                   const Include& include);

struct WordFault {
  int line = 0;
  std::string word;  // as written: "::kill", "std::filesystem", "errno"
  std::string what;
};

// The calls and names of the system in the code of a file of a standard room.
std::vector<WordFault> wordFaultsOf(std::string_view text);

struct Fault {
  std::string file;  // the path below the top, with '/'
  int line = 0;      // 0: the file as a whole
  std::string what;
  // What names the fault for a list of known ones: "<file> includes <header>", "<file> names
  // <word>", or "<header> shows <header>" for a header of ours reached through another.
  std::string key;
};

// Every fault of the tree whose top folder holds rooms.txt and a folder for each room.
std::vector<Fault> faultsIn(const std::filesystem::path& top);

// The faults a line each: "file:line: what".
std::string listed(const std::vector<Fault>& faults);

}  // namespace melvane::layering
