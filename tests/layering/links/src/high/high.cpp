// SPDX-License-Identifier: MIT
int high() {
  return 0;
}
