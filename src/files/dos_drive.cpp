// SPDX-License-Identifier: MIT
#include "files/dos_drive.h"

#include <cerrno>
#include <string_view>
#include <vector>

#include "files/name_lookup.h"
#include "host/host_path.h"

namespace melvane {

std::string DosDrive::currentDirectory(std::source_location where) const {
  const std::string host = workingDirectory(where);
  std::string dos;
  std::string parent = "/";
  std::string_view rest = host;
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const std::string_view name = rest.substr(0, slash);
    rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash + 1);
    if (name.empty()) continue;
    dos.push_back('\\');
    dos += dosNameIn(parent, name);
    parent = hostPathIn(parent, name);
  }
  return dos.empty() ? std::string("\\") : dos;
}

}  // namespace melvane
