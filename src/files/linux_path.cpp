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

std::string dosFormOfLinuxPath(std::string_view linuxPath, const DosDrive& drive) {
  const bool fromRoot = linuxPath.starts_with('/');
  std::vector<std::string> components;  // of the DOS form
  // hosts[i]: the host directory that components[i] (or what follows them all) stands in.
  std::vector<std::string> hosts;
  std::size_t depth = 0;  // how many components below the root the form has reached
  if (fromRoot) {
    hosts.emplace_back("/");
  } else {
    CurrentDirectory current = drive.current();
    depth = current.dosComponents.size();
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
          } else if (depth > 0) {  // above where the path started
            components.emplace_back("..");
            hosts.push_back(hostPathIn(hosts.back(), ".."));
          }
          if (depth > 0) --depth;
          return;
        }
        const std::optional<std::string> entry = entryFor(hosts.back(), component);
        if (!entry) {
          found = false;
          components.push_back(toCapitals(component));
          return;
        }
        components.push_back(dosNameIn(hosts.back(), *entry));
        hosts.push_back(hostPathIn(hosts.back(), *entry));
        ++depth;
      });
  std::string form = fromRoot ? std::string("\\") : std::string();
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (i > 0) form.push_back('\\');
    form += components[i];
  }
  return form.empty() ? std::string(".") : form;
}

}  // namespace melvane
