// SPDX-License-Identifier: MIT
// The one drive C: over the Linux file system: its root is "/", its current directory the
// process's working directory, and every host entry has a DOS 8.3 name or alias.
#pragma once

#include <source_location>
#include <string>

namespace melvane {

class DosDrive {
 public:
  // The current directory in DOS form, from the root: "\" or "\TMP\MELVAN~1".
  std::string currentDirectory(std::source_location where = std::source_location::current()) const;
};

}  // namespace melvane
