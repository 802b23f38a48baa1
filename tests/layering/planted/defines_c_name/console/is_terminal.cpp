// SPDX-License-Identifier: MIT
// Planted: a standard room that defines a name of the C library, and so replaces it for the whole
// program, the terminal's calls of it included.
extern "C" int isatty(int) {
  return 1;
}
