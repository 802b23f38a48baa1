// SPDX-License-Identifier: MIT
// Planted: a standard room that sends a signal itself.
#include <csignal>

namespace melvane {

void stopPlayer(int pid) {
  ::kill(pid, SIGTERM);
}

}  // namespace melvane
