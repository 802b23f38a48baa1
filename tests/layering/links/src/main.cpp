// SPDX-License-Identifier: MIT
#include "high/high.h"

int main() {
  return melvane::high() == 2 ? 0 : 1;
}
