// SPDX-License-Identifier: MIT
// Planted: the file services reading errno, declared by a host header they include.
#include "host/host_directory.h"

namespace melvane {

bool interrupted() {
  return errno == EINTR;
}

}  // namespace melvane
