// SPDX-License-Identifier: MIT
// Planted: the processor asked directly, which leaves no symbol.
namespace melvane {

void pause() {
  asm volatile("pause");
}

}  // namespace melvane
