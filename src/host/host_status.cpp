// SPDX-License-Identifier: MIT
#include "host/host_status.h"

namespace melvane {

// Wraps stat, so a link to nothing gives an error, not the link's own status.
HostResult<struct stat> statusOf(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return HostError::last(HostAction::Searching);
  return status;
}

}  // namespace melvane
