// SPDX-License-Identifier: MIT
// Planted: errno read by the call behind it, which <string> declares.
#include <string>

namespace melvane {

bool failed() {
  return *__errno_location() != 0;
}

}  // namespace melvane
