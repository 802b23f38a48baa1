// SPDX-License-Identifier: MIT
// What the compiler and the linker's tools say of our sources: the headers a source reaches (its
// dependency list) and the symbols an object or a library leaves to others (nm). The walls are
// checked on these, so that no way of writing an include or a call gets past them.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace melvane::layering {

// The symbols an object file or a library uses and does not define itself, demangled.
std::vector<std::string> undefinedSymbolsOf(const std::filesystem::path& file);

struct Compiled {
  bool compiled = false;
  std::string output;                          // what the compiler said
  std::vector<std::filesystem::path> reached;  // every file the source reached
  std::vector<std::string> undefined;          // what its object leaves to others
};

// Compiles one source with `compiler` (C++20, the given include folders) into `scratch`.
Compiled compile(const std::string& compiler, const std::filesystem::path& source,
                 const std::vector<std::filesystem::path>& includes,
                 const std::filesystem::path& scratch);

// The files each object of a Ninja build reached, by the object's first dependency (its source),
// as ninja's own log of them gives them (`ninja -t deps`).
std::map<std::filesystem::path, std::vector<std::filesystem::path>> ninjaDeps(
    const std::string& ninja, const std::filesystem::path& build);

}  // namespace melvane::layering
