// SPDX-License-Identifier: MIT
// Planted: a header of the host brought in by #import.
#import "host/host_path.h"
