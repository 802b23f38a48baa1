// SPDX-License-Identifier: MIT
// Planted: a C function declared weak, called only where the program was linked with it.
extern "C" int system(const char* line) __attribute__((weak));

namespace melvane {

int maybeShell(const char* line) {
  return ::system != nullptr ? ::system(line) : -1;
}

}  // namespace melvane
