// SPDX-License-Identifier: MIT
// What the player gives up before it parses a song or a bank, for itself and for all it could
// start, for good: every file system access (but reading the files it is told to keep), the
// network, starting programs and processes, signalling or tracing other processes, new
// privileges, and the ioctls that push input into a terminal. Landlock and seccomp give these
// without privileges; where the kernel (or the build) lacks a part, the rest still holds.
#pragma once

#include <string>
#include <vector>

#include "sound/landlock_rules.h"
#include "sound/seccomp_filter.h"

namespace melvane {

struct LockdownHold {
  bool noNewPrivs = false;
  LandlockHold landlock;
  SeccompHold seccomp;
};

// Gives it all up; `readable`: the regular files that may still be read. Descriptors already
// open (the sound device's, its sockets, the channel) keep working.
LockdownHold lockDown(const std::vector<std::string>& readable) noexcept;

// One line for each protection: whether it holds and by what.
std::vector<std::string> protectionLines(const LockdownHold& hold);

// Points every descriptor that is open on a terminal at /dev/null instead, so that none of the
// process's own reaches one; false when /dev/null cannot be opened.
bool dropTerminals() noexcept;

}  // namespace melvane
