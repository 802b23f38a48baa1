// SPDX-License-Identifier: MIT
int low() {
  return 0;
}
