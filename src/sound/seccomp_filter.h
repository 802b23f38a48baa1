// SPDX-License-Identifier: MIT
// The system calls a locked-down player never needs, refused by a seccomp filter on every
// thread of the process and on all it could start: starting programs and processes, making or
// connecting sockets, reaching other processes by signal or tracing, and pushing input into a
// terminal. Built with libseccomp where it was found when the build was configured.
#pragma once

#include <sys/types.h>

#include <string>

namespace melvane {

struct SeccompHold {
  bool builtIn = false;  // this build has seccomp (libseccomp was found)
  bool held = false;     // the filter is loaded
  std::string failure;   // why it is not, when built in
};

// Loads the filter for good; `self` is the process's own pid, the only one a signal may reach.
// Needs no_new_privs set before.
SeccompHold refuseSystemCalls(pid_t self) noexcept;

}  // namespace melvane
