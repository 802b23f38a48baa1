// SPDX-License-Identifier: MIT
// Planted: a source whose only outside call is one C function, in a constant's initialiser; its
// object is read through its room's archive, where nm writes the member's name on a line first.
#include <cstdlib>

namespace melvane {

extern const char* const homeDir;
const char* const homeDir = std::getenv("HOME");

}  // namespace melvane
