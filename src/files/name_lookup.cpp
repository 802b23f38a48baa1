// SPDX-License-Identifier: MIT
#include "files/name_lookup.h"

#include <algorithm>
#include <unordered_map>

#include "files/dos_names.h"
#include "files/name_rules.h"
#include "files/normalise_name.h"
#include "host/host_directory.h"
#include "host/host_errors.h"
#include "host/host_path.h"
#include "text/failure.h"
#include "text/text_ops.h"

namespace melvane {

namespace {

// Turns a normalised DOS name into a host path, one component at a time. hostFileOf splits the
// name, walks its directories through hostDirectoryOf and looks up the last component; lookUpEntry
// does the matching at each step by reading the host directory. The functions returning an
// optional host file or entry turn a Failure into nothing, while dosNameIn goes the other way,
// from a host entry to its DOS name.
constexpr std::size_t DriveLength = 2;  // "C:"

std::string toSmallLetters(std::string_view text) {
  std::string small(text);
  for (char& c : small) {
    // Only A to Z change ('A' 65 becomes 'a' 97), so the bytes of other characters stay as they
    // are.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return small;
}

// A directory that may be passed through but not read: only the name as typed, or in small
// letters, can be tried. Neither there: the directory's refusal stands.
EntryLookup probeUnreadable(const std::string& directory, std::string_view component,
                            const HostError& refusal, const std::source_location& where) {
  const std::string typed(withoutEmptyExtension(component));
  // The typed spelling wins when both exist. A probe that fails counts as not there, so the
  // directory's own refusal is what gets reported.
  for (const std::string& name : {typed, toSmallLetters(typed)}) {
    const HostResult<bool> there = pathExists(hostPathIn(directory, name));
    if (there && *there) return {Lookup::Found, name};
  }
  raiseHostError(refusal, where);
}

// The names the entries of a listed host directory answer to: each entry's DOS name, given
// within its DOS extension, and the form its own name takes (the first entry in listing order
// where several take one form). A component stands for the entry of its DOS name or, failing
// that, the entry of its own name.
class EntryNames {
 public:
  // Of every entry or, given a component, of only the entries that may stand for it: those of
  // its DOS extension are named, no others.
  EntryNames(HostDirectory& listing, std::optional<std::string_view> only) {
    const std::optional<std::string> wanted =
        only ? std::optional<std::string>(withoutEmptyExtension(*only)) : std::nullopt;
    const auto isWanted = [&wanted](std::string_view name) { return !wanted || name == *wanted; };
    std::string_view extension;
    if (only) {
      const auto dot = only->find('.');
      if (dot != std::string_view::npos) extension = only->substr(dot + 1);
    }
    std::unordered_map<std::string, std::vector<DosEntry>> byExtension;
    error_ = listing.forEach([&](std::string_view name, unsigned char type) {
      std::string entryExtension = dosExtensionOf(name);
      if (!wanted || entryExtension == extension) {
        byExtension[std::move(entryExtension)].push_back({std::string(name), {}, type});
      }
      const auto form = componentForm(name);
      if (!form) return;
      const std::string_view key = withoutEmptyExtension(*form);
      if (!isWanted(key)) return;
      const auto [own, added] = byOwnName_.try_emplace(std::string(key), name);
      if (!added && listsBefore(name, own->second)) own->second = name;
    });
    for (auto& [entryExtension, entries] : byExtension) {
      assignDosNames(entries);
      for (DosEntry& entry : entries) {
        const std::string_view key = withoutEmptyExtension(entry.dosName);
        if (isWanted(key)) byDosName_.try_emplace(std::string(key), std::move(entry.hostName));
      }
    }
  }

  // The error that stopped the listing, if one did.
  const HostError& error() const noexcept { return error_; }

  // The host name of the entry the component stands for, if any.
  const std::string* find(std::string_view component) const {
    const std::string name(withoutEmptyExtension(component));
    if (const auto dos = byDosName_.find(name); dos != byDosName_.end()) return &dos->second;
    if (const auto own = byOwnName_.find(name); own != byOwnName_.end()) return &own->second;
    return nullptr;
  }

 private:
  std::unordered_map<std::string, std::string> byDosName_;
  std::unordered_map<std::string, std::string> byOwnName_;
  HostError error_;
};

}  // namespace

// For "C:\SONGS\*.ROL" the drive is cut off, the empty piece before the first separator is
// dropped, SONGS goes to the directory and *.ROL is last. The parts are views, so the normalised
// text must outlive them.
NameParts partsOf(std::string_view normalised) {
  NameParts parts;
  splitPath(normalised.substr(std::min(DriveLength, normalised.size())), isSeparator,
            [&parts](std::string_view component, char after) {
              if (after == '\0') {
                parts.last = component;
              } else if (!component.empty()) {
                parts.directory.push_back(component);
              }
            });
  return parts;
}

EntryLookup lookUpEntry(const std::string& directory, std::string_view component,
                        const std::source_location& where) {
  HostResult<HostDirectory> listing = HostDirectory::open(directory);
  if (!listing) {
    const HostError& error = listing.error();
    if (error.nothingThere()) return {Lookup::NoDirectory, {}};
    if (error.noAccess()) return probeUnreadable(directory, component, error, where);
    raiseHostError(error, where);
  }
  const EntryNames names(*listing, component);
  // A directory removed meanwhile holds nothing.
  if (names.error() && !names.error().nothingThere()) raiseHostError(names.error(), where);
  if (const std::string* host = names.find(component)) return {Lookup::Found, *host};
  return {Lookup::NoEntry, {}};
}

std::optional<std::string> hostDirectoryOf(const DosDrive& drive,
                                           std::span<const std::string_view> components,
                                           const std::source_location& where) {
  LookupStart start = drive.startOf(components, where);
  std::string directory = std::move(start.hostPath);
  for (const std::string_view component : components.subspan(start.covered)) {
    EntryLookup found = lookUpEntry(directory, component, where);
    if (found.outcome != Lookup::Found) return std::nullopt;
    directory = hostPathIn(directory, found.hostName);
  }
  return directory;
}

HostFile hostFileOf(const DosDrive& drive, const std::string& normalised,
                    const std::source_location& where) {
  const NameParts parts = partsOf(normalised);
  const auto directory = hostDirectoryOf(drive, parts.directory, where);
  if (!directory) raiseFailure(FailureCode::PathNotFound, where);
  if (parts.last.empty()) raiseFailure(FailureCode::PathFileAccessError, where);  // a directory
  EntryLookup found = lookUpEntry(*directory, parts.last, where);
  switch (found.outcome) {
    // The path was found above, but opening it can still show that no directory is there.
    case Lookup::NoDirectory:
      raiseFailure(FailureCode::PathNotFound, where);
    case Lookup::Found:
      return {Lookup::Found, hostPathIn(*directory, found.hostName)};
    case Lookup::NoEntry:
      break;
  }
  // A new file gets its name without a trailing dot: "SONG." is created as "SONG".
  return {Lookup::NoEntry, hostPathIn(*directory, withoutEmptyExtension(parts.last))};
}

std::optional<std::string> existingHostFile(std::string_view name, const DosDrive& drive) {
  // Any Failure ends in the catch below, so this location never reaches the caller.
  const auto where = std::source_location::current();
  try {
    HostFile file = hostFileOf(drive, normaliseName(name, drive, where), where);
    if (file.outcome == Lookup::Found) return std::move(file.path);
  } catch (const Failure&) {
    // Refused or unreadable: for the one who asks, there is no such file.
  }
  return std::nullopt;
}

namespace {

// A host directory read once, its entries' names as lookUpEntry finds them; nothing when it
// cannot be read: each name is then looked up alone.
std::optional<EntryNames> readEntryNames(const std::string& directory) {
  HostResult<HostDirectory> listing = HostDirectory::open(directory);
  if (!listing) return std::nullopt;
  EntryNames names(*listing, std::nullopt);
  if (names.error() && !names.error().nothingThere()) return std::nullopt;
  return names;
}

}  // namespace

std::vector<std::optional<std::string>> existingHostFiles(std::span<const std::string> names,
                                                          const DosDrive& drive) {
  std::vector<std::optional<std::string>> paths(names.size());
  // By the normalised name's directory part: its host directory, read.
  struct Directory {
    std::string path;
    std::optional<EntryNames> read;
  };
  std::unordered_map<std::string, std::optional<Directory>> directories;
  const auto where = std::source_location::current();
  for (std::size_t i = 0; i < names.size(); ++i) {
    try {
      const std::string normalised = normaliseName(names[i], drive, where);
      const NameParts parts = partsOf(normalised);
      if (parts.last.empty()) continue;  // a directory
      const std::string key = normalised.substr(0, normalised.size() - parts.last.size());
      auto directory = directories.find(key);
      if (directory == directories.end()) {
        std::optional<Directory> found;
        if (auto path = hostDirectoryOf(drive, parts.directory, where)) {
          found = Directory{*path, readEntryNames(*path)};
        }
        directory = directories.emplace(key, std::move(found)).first;
      }
      const std::optional<Directory>& found = directory->second;
      if (!found) continue;
      const Directory& in = *found;
      if (!in.read) {
        paths[i] = existingHostFile(names[i], drive);
      } else if (const std::string* host = in.read->find(parts.last)) {
        paths[i] = hostPathIn(in.path, *host);
      }
    } catch (const Failure&) {
      // Refused or unreadable: for the one who asks, there is no such file.
    }
  }
  return paths;
}

std::optional<std::string> existingEntryIn(const std::string& directory, std::string_view name) {
  try {
    const EntryLookup found = lookUpEntry(directory, name, std::source_location::current());
    if (found.outcome == Lookup::Found) return hostPathIn(directory, found.hostName);
  } catch (const Failure&) {
    // Unreadable: for the one who asks, there is no such file.
  }
  return std::nullopt;
}

bool isOrdinaryFile(const std::string& path) {
  // No type from a directory: the file system is asked.
  const HostResult<bool> regular = isRegularFile(path, 0);
  return regular && *regular;
}

std::string hostEntryPath(std::string_view directory, std::string_view name) {
  return hostPathIn(directory, name);
}

// An alias depends on its neighbours, so the entry is named together with all those sharing its
// extension.
std::string dosNameIn(const std::string& directory, std::string_view hostName) {
  const std::string extension = dosExtensionOf(hostName);
  std::vector<DosEntry> sameExtension;
  bool listed = false;
  HostResult<HostDirectory> listing = HostDirectory::open(directory);
  if (listing) {
    // forEach returns an error that is true on failure, hence the negation.
    listed = !listing->forEach([&](std::string_view name, unsigned char type) {
      if (dosExtensionOf(name) == extension) {
        sameExtension.push_back({std::string(name), {}, type});
      }
    });
  }
  // A directory that cannot be read names the entry as if it stood there alone.
  if (!listed) sameExtension.assign(1, DosEntry{std::string(hostName), {}, 0});
  assignDosNames(sameExtension);
  for (const DosEntry& entry : sameExtension) {
    if (entry.hostName == hostName) return entry.dosName;
  }
  // The directory was read but the entry was not in it, so it is named alone as well.
  std::vector<DosEntry> alone{DosEntry{std::string(hostName), {}, 0}};
  assignDosNames(alone);
  return alone.front().dosName;
}

}  // namespace melvane
