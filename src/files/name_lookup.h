// SPDX-License-Identifier: MIT
// Finding the host entries that the components of a normalised DOS name stand for.
#pragma once

#include <optional>
#include <source_location>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/dos_drive.h"

namespace melvane {

// A normalised name ("C:\SONGS\*.ROL") taken apart: the components of its directory from the
// root, empty ones left out, and its last component (empty when the name ends in a separator).
struct NameParts {
  std::vector<std::string_view> directory;
  std::string_view last;
};
NameParts partsOf(std::string_view normalised);

enum class Lookup { Found, NoEntry, NoDirectory };
struct EntryLookup {
  Lookup outcome = Lookup::NoEntry;
  std::string hostName;
};

// The entry of the host directory whose DOS name is the component or, failing that, whose own
// name takes the component's form; the first in listing order where several do.
EntryLookup lookUpEntry(const std::string& directory, std::string_view component,
                        const std::source_location& where);

// The host path of the directory the components name, or nothing when one names no entry.
std::optional<std::string> hostDirectoryOf(const DosDrive& drive,
                                           std::span<const std::string_view> components,
                                           const std::source_location& where);

// The host path of the entry a normalised file name stands for (Found), or of the new entry
// that would take the name (NoEntry): failure 76 when its directory does not exist, 75 when the
// name ends in a separator (it names a directory).
struct HostFile {
  Lookup outcome = Lookup::NoEntry;
  std::string path;
};
HostFile hostFileOf(const DosDrive& drive, const std::string& normalised,
                    const std::source_location& where);

// The host path of the existing entry that a DOS file name stands for, found by the rules the
// file channel finds its files by (a name in any case, an alias, a directory of the name's own);
// nothing when there is none, or when the name is refused or cannot be looked up.
std::optional<std::string> existingHostFile(std::string_view name, const DosDrive& drive);

// existingHostFile of each name, with each directory read once for them all: many songs are
// found at the cost of a few.
std::vector<std::optional<std::string>> existingHostFiles(std::span<const std::string> names,
                                                          const DosDrive& drive);

// The host path of the existing entry of a host directory that a DOS file name (no directory)
// stands for, by the same rules; nothing when there is none or the directory cannot be read.
std::optional<std::string> existingEntryIn(const std::string& directory, std::string_view name);

// Whether the host path names an ordinary file, through symbolic links too: not a directory, a
// FIFO or a device; not when nothing is there or the file system cannot tell.
bool isOrdinaryFile(const std::string& path);

// The host path of an entry named `name` in the host directory.
std::string hostEntryPath(std::string_view directory, std::string_view name);

// The DOS name that the entry has in the host directory.
std::string dosNameIn(const std::string& directory, std::string_view hostName);

}  // namespace melvane
