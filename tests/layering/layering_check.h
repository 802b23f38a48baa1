// SPDX-License-Identifier: MIT
// The checker's table and its rules of text: reads the table of rooms, judges one include and
// one symbol against it, and reads as text what no compiler sees. The build itself is judged by
// build_walls.h on what the toolchain made.
//
// What it refuses, for a file in room R:
// - an include of a header of a room that R may not use (faultOf): R may use what its line
//   names, but not what those rooms use in turn (build_walls.h holds every file an object reached
//   to the same, however the include was written);
// - in a room of kind "standard": a symbol left to be linked from outside our rooms that is not of
//   the runtime the table's "runtime:" lines name (symbolFaultOf; build_walls.h adds what the C++
//   runtime's libraries define);
// - as text, what the compiler never sees: a folder with no line in the table, inline assembly in
//   a standard room, and the includes of a header that no include names (a room's header in angle
//   brackets, a quoted one that names no room, ".." or "/" in a path, a room R may not use, and in
//   a standard room an angle-bracket header that is not among the standard ones allowed).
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

struct Table {
  Rooms rooms;
  // What a standard room's objects may leave to the runtime besides what the C++ runtime's own
  // libraries define: names as runtimeNameOf gives them, or prefixes of them ending in '*'.
  std::vector<std::string> runtime;
  // A file the build makes, below its folder, and the file of the tree it is made from.
  std::map<std::string, std::string, std::less<>> built;
  // Files of the tree that only another configuration of the build compiles.
  Names elsewhere;
  // What the C++ runtime's libraries define that reaches the system, and so is not of the runtime
  // a standard room may use: names or prefixes as in `runtime`.
  std::vector<std::string> systemFacing;
};

// The table's text, a room a line, "room kind: the rooms it uses", kind "system" or "standard",
// "runtime: name ..." and "system-facing: name ..." lines, "built: made from" pairs and
// "elsewhere: file ..." lines; lines that begin with '#' and empty lines are left out. Throws
// std::invalid_argument naming a line it cannot read or a room that is used but has no line.
Table readTable(std::string_view table);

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

struct Fault {
  std::string file;  // the path below the top, with '/'
  int line = 0;      // 0: the file as a whole
  std::string what;
};

// A demangled symbol's name as the table's runtime lines give it: without "vtable for " and the
// like, up to its first '(', '<' or '[', blanks as '_' ("operator_new"), and a fortified C call
// (__memcpy_chk) as the call (memcpy).
std::string runtimeNameOf(std::string_view symbol);

// Whether a name as runtimeNameOf gives it is one of `names` or has one of its prefixes ('*').
bool isNamedBy(const std::vector<std::string>& names, std::string_view name);

// What is wrong with a symbol a standard room's library leaves to be linked, or nothing. Our own
// (melvane::) are the links' and the includes' to hold.
std::optional<std::string> symbolFaultOf(const Table& table, std::string_view symbol);

// The room of a file by its path below the top, with '/'.
std::string roomOf(std::string_view file);

// The faults of the tree whose top folder holds rooms.txt that only its text shows.
std::vector<Fault> textFaultsIn(const std::filesystem::path& top);

// The faults a line each: "file:line: what".
std::string listed(const std::vector<Fault>& faults);

}  // namespace melvane::layering
