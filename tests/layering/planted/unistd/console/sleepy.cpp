// SPDX-License-Identifier: MIT
// Planted: a system call header in the console.
#include <unistd.h>
