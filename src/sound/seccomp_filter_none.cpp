// SPDX-License-Identifier: MIT
// The filter in a build without libseccomp: nothing is refused, and the player says so.
#include "sound/seccomp_filter.h"

namespace melvane {

SeccompHold refuseSystemCalls(pid_t) noexcept {
  return {};
}

}  // namespace melvane
