// SPDX-License-Identifier: MIT
// The walls of the table of rooms judged on what the build made (compiler_view.h reads it): every
// object, whichever target or kind of library holds it, by the source it came from.
//
// For an object of room R (its source, or the header it compiles on its own, below the tree):
// - every symbol it uses, weak ones too, is defined by R, by a room R may use, or, when none of
//   our rooms defines it, by the runtime: in a standard room only what the C++ runtime's
//   libraries (libstdc++, libgcc, libm) define and what the table's "runtime:" lines name; where
//   the object was linked, the room that defines a symbol is the one the linker's map names;
// - a standard room defines names of its own alone (no C library name, replacing it for all);
// - a standard room's code holds no system-call instruction (its disassembly);
// - every file it reached lies in the tree and runs down the arrows, or is a header of the system
//   (below the compiler's own search directories), or is one the table names as built;
// and besides:
// - a library or program that holds an object of the tree holds only objects of one room's folder
//   (a source outside the tree only when the table names it as built), and a program of the tree
//   links only the libraries of the rooms its room reaches down the arrows, with a map;
// - every file of the tree is compiled or reached by a compiled source of the tree, or is a
//   README, rooms.txt or a CMakeLists.txt, or the table names it as built from or elsewhere.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "layering/compiler_view.h"
#include "layering/layering_check.h"

namespace melvane::layering {

struct BuiltObject {
  std::filesystem::path source;           // absolute
  std::string name;                       // below the tree's top, with '/'; "" when outside it
  bool alone = false;                     // the object of a header compiled on its own
  std::vector<std::string> reachedNames;  // the files below the tree's top it reached
  std::vector<std::filesystem::path> reachedElsewhere;  // the other files it reached
  Symbols symbols;
  std::vector<Function> code;
};

struct BuildView {
  std::filesystem::path build;     // the build's folder
  std::vector<std::string> files;  // every file below the tree's top, with '/'
  std::map<std::filesystem::path, BuiltObject> objects;  // by the object's path
  std::vector<LinkStep> links;
  std::vector<std::filesystem::path> maps;  // the linker maps to read the cross reference of
  std::set<std::string> runtime;            // what the C++ runtime's libraries define
  std::vector<std::filesystem::path> systemDirs;
};

// The build of a Ninja build folder as its records give it: `alone` is the folder of the sources
// that each include one header of the tree; the code of the table's standard rooms, the files
// each object reached and the maps of the tree's programs are read when `withCode`.
BuildView viewOfBuild(const Table& table, const std::filesystem::path& top,
                      const std::filesystem::path& build, const std::filesystem::path& alone,
                      const std::string& ninja, bool withCode);

// What the compiler, nm and objdump say of one object compiled from `source`.
BuiltObject objectOf(const std::filesystem::path& top, const std::filesystem::path& source,
                     const std::vector<std::filesystem::path>& reached, bool alone);

// Every file below the top, with '/'.
std::vector<std::string> filesBelow(const std::filesystem::path& top);

// What the C++ runtime's libraries define, as the compiler finds them.
std::set<std::string> runtimeOf(const std::string& compiler);

// The faults of the build against the table, sorted: of every object, or only of those `judged`
// names, and of its links and files.
std::vector<Fault> buildFaultsOf(const Table& table, const BuildView& view,
                                 const std::set<std::filesystem::path>* judged = nullptr);

}  // namespace melvane::layering
