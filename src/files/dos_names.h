// SPDX-License-Identifier: MIT
// The DOS names of the entries of one host directory: an entry whose name fits the 8.3 form has
// it in capitals, any other gets a short alias such as MYLONG~1.ROL.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace melvane {

struct DosEntry {
  std::string hostName;
  std::string dosName;     // set by assignDosNames
  unsigned char type = 0;  // the directory's d_type for the entry
};

// The order a directory is listed in: names compared in capitals, byte order breaking ties.
bool listsBefore(std::string_view a, std::string_view b) noexcept;

// 1 to 8 name characters, optionally a dot and 1 to 3 more, all of them DOS name characters.
bool fitsDosForm(std::string_view hostName) noexcept;

// The extension the entry's DOS name has, whatever name it gets. Entries can only share a DOS
// name when they share this, so a directory can be named one extension at a time.
std::string dosExtensionOf(std::string_view hostName);

// Whether a DOS name has the shape of an alias: its name part ends in "~" and digits. Only a
// plain name of that shape can stand in the way of an alias.
bool looksLikeAlias(std::string_view dosName) noexcept;

// Sorts the entries into listing order and gives each its DOS name. The entries must be every
// entry of the directory whose DOS extension is among theirs; or the first of those in listing
// order, with `alsoTaken` holding the plain names of the rest that look like aliases (a name
// depends only on the entries before it and on which plain names the directory holds).
void assignDosNames(std::vector<DosEntry>& entries,
                    const std::unordered_set<std::string>& alsoTaken = {});

}  // namespace melvane
