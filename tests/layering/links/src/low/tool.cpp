// SPDX-License-Identifier: MIT
// Built only where a case builds it: a program of the low room.
int main() {
  return 0;
}
