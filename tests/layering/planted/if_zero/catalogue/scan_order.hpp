// SPDX-License-Identifier: MIT
// Planted: a header that only a skipped include names.
#pragma once

#include "host/host_path.h"
