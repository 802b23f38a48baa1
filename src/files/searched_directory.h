// SPDX-License-Identifier: MIT
// Why a search found nothing: whether its directory is there at all.
#pragma once

#include <string_view>

#include "files/dos_drive.h"

namespace melvane {

enum class SearchedDirectory {
  There,          // a directory (or nothing can be told of it)
  Missing,        // no entry of that name, or a symbolic link to nothing
  NotADirectory,  // an entry that is no directory: a file, a device
};

// What stands where the directory of a search pattern ("SONGS\OLD\*.rol") is looked for.
SearchedDirectory searchedDirectoryOf(std::string_view pattern, const DosDrive& drive);

}  // namespace melvane
