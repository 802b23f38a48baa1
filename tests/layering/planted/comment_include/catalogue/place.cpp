// SPDX-License-Identifier: MIT
// Planted: a comment between the hash and the word include.
#/**/ include "host/host_path.h"
