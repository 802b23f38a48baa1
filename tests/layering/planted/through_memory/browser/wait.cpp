// SPDX-License-Identifier: MIT
// Planted: calls of the system that <memory> declares through the headers it includes.
#include <memory>

namespace melvane {

long waitABit() {
  sched_yield();
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_nsec;
}

}  // namespace melvane
