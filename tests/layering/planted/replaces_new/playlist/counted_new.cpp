// SPDX-License-Identifier: MIT
// Planted: a standard room that replaces the global operator new for the whole program, weakly.
#include <cstddef>
#include <cstdlib>
#include <new>

__attribute__((weak)) void* operator new(std::size_t size) {
  if (void* memory = std::malloc(size)) return memory;
  throw std::bad_alloc();
}
