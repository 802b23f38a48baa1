// SPDX-License-Identifier: MIT
// The file system, TCP, and signals and abstract sockets beyond the process, given up with
// Landlock: as much of it as the running kernel's Landlock has, asked at run time.
#pragma once

#include <string>
#include <vector>

namespace melvane {

// What Landlock holds once restrictFiles() has run.
struct LandlockHold {
  int abi = 0;              // the kernel's Landlock version; 0: it has none (or it is off)
  bool files = false;       // no path opened, made, linked or removed, but those kept readable
  bool tcp = false;         // no TCP port bound or connected (from version 4)
  bool scoped = false;      // no signal, no abstract socket, beyond the process (from version 6)
  bool allThreads = false;  // every thread of the process, not only the calling one
  std::string failure;      // why nothing holds although the kernel has Landlock
};

// Restricts the process for good: every file system access is refused but reading the regular
// files at `readable` (one rule each; a path that cannot be opened gets none). Threads started
// before are restricted too where the kernel can (version 8); threads started after always are.
// Needs no_new_privs set before.
LandlockHold restrictFiles(const std::vector<std::string>& readable) noexcept;

}  // namespace melvane
