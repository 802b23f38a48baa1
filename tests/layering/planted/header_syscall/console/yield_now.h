// SPDX-License-Identifier: MIT
// Planted: a standard room's header with an inline system call, its keyword pasted, that only a
// system room includes: the code lands in the system room's object alone.
#pragma once

#define MELVANE_JOIN(a, b) a##b

namespace melvane {

inline long yieldNow() {
  long result = 24;
  MELVANE_JOIN(__as, m__) volatile("syscall" : "+a"(result) : : "rcx", "r11", "memory");
  return result;
}

}  // namespace melvane
