// SPDX-License-Identifier: MIT
#include "files/linux_path.h"

#include <optional>
#include <source_location>
#include <vector>

#include "files/name_lookup.h"
#include "files/name_rules.h"
#include "host/host_path.h"
#include "text/failure.h"
#include "text/text_ops.h"

namespace melvane {

namespace {

// The host name of the entry that a typed component stands for in the host directory: its own
// name when an entry has exactly that, else the entry the DOS rules find; nothing when neither.
std::optional<std::string> entryFor(const std::string& directory, std::string_view component) {
  const HostResult<bool> there = pathExists(hostPathIn(directory, component));
  if (there && *there) return std::string(component);
  const std::optional<std::string> form = componentForm(component);
  if (!form) return std::nullopt;
  try {
    EntryLookup found = lookUpEntry(directory, *form, std::source_location::current());
    if (found.outcome == Lookup::Found) return std::move(found.hostName);
  } catch (const Failure&) {
    // A directory that cannot be looked into: the search will tell what it makes of it.
  }
  return std::nullopt;
}

}  // namespace

LinuxPathForm dosFormOfLinuxPath(std::string_view linuxPath, const DosDrive& drive) {
  const bool fromRoot = linuxPath.starts_with('/');
  std::vector<std::string> components;  // of the DOS form
  // The host directory each component stands in, and last the one reached.
  std::vector<std::string> hosts;
  std::vector<std::string> fromTheRoot;  // the DOS names of the directory reached
  if (fromRoot) {
    hosts.emplace_back("/");
  } else {
    DosDirectory current = drive.current();
    fromTheRoot = std::move(current.dosComponents);
    hosts.push_back(std::move(current.hostPath));
  }
  bool found = true;  // every component so far names an entry
  splitPath(
      linuxPath, [](char c) { return c == '/'; },
      [&](std::string_view component, char) {
        if (component.empty() || (found && component == ".")) return;
        if (!found) {
          components.push_back(toCapitals(component));
          return;
        }
        if (component == "..") {
          if (!components.empty() && components.back() != "..") {
            components.pop_back();
            hosts.pop_back();
          } else if (!fromTheRoot.empty()) {  // above where the path started
            components.emplace_back("..");
            hosts.push_back(hostPathIn(hosts.back(), ".."));
          }
          if (!fromTheRoot.empty()) fromTheRoot.pop_back();
          return;
        }
        const std::optional<std::string> entry = entryFor(hosts.back(), component);
        if (!entry) {
          found = false;
          components.push_back(toCapitals(component));
          return;
        }
        components.push_back(dosNameIn(hosts.back(), *entry));
        fromTheRoot.push_back(components.back());
        hosts.push_back(hostPathIn(hosts.back(), *entry));
      });
  std::string form = fromRoot ? std::string("\\") : std::string();
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (i > 0) form.push_back('\\');
    form += components[i];
  }
  LinuxPathForm result{form.empty() ? std::string(".") : std::move(form), std::nullopt};
  if (found) result.found = DosDirectory{std::move(fromTheRoot), std::move(hosts.back())};
  return result;
}

}  // namespace melvane
