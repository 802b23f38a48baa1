// SPDX-License-Identifier: MIT
// What the host keeps of the entry at a path, for the questions the other host files ask of it.
#pragma once

#include <sys/stat.h>

#include <string>

#include "host/host_errors.h"

namespace melvane {

// The status of the entry at the path, links followed.
HostResult<struct stat> statusOf(const std::string& path);

}  // namespace melvane
