// SPDX-License-Identifier: MIT
// Turns a file name or pattern into a fully qualified DOS name ("C:\SONGS\*.ROL") or refuses it.
#pragma once

#include <source_location>
#include <string>
#include <string_view>

#include "files/dos_drive.h"

namespace melvane {

std::string normaliseName(std::string_view name, const DosDrive& drive,
                          std::source_location where = std::source_location::current());

}  // namespace melvane
