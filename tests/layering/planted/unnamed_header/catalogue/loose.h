// SPDX-License-Identifier: MIT
// Planted: a header that no source includes, and so no compiler sees.
#pragma once

#include <filesystem>

#include "host/host_path.h"
