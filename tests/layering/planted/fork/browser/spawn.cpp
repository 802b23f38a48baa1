// SPDX-License-Identifier: MIT
// Planted: a process started by its C name, with no header of its own named.
namespace melvane {

int spawn() {
  return fork();
}

}  // namespace melvane
