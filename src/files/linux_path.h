// SPDX-License-Identifier: MIT
// A Linux path from the command line put in DOS form, taken as Linux takes it where it can be.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "files/dos_drive.h"

namespace melvane {

// A Linux path put in DOS form ("music/christmas_2024" gives "MUSIC\CHRIST~2"): from the root
// when the path begins with "/", else from the current directory ("." for that directory
// itself). Each component stands for the entry of exactly that name where its directory holds
// one; only a component that no entry has exactly goes by the DOS rules (the entry of that DOS
// name, then the one whose own name takes the component's 8.3 form). A component found is given
// by its entry's DOS name, which no other entry of its directory has, so the DOS form names the
// very entries the path named, whatever their names hold. From the first component that names
// nothing, the rest stays as typed, in capitals, for the DOS rules to judge. "." and ".." are
// taken as Linux takes them ("/.." is "/"); empty components count as none.
struct LinuxPathForm {
  std::string dos;
  // When every component names an entry: that entry, by its DOS names from the root and its
  // host path (for DosDrive::knowDirectory).
  std::optional<DosDirectory> found;
};
LinuxPathForm dosFormOfLinuxPath(std::string_view linuxPath, const DosDrive& drive);

}  // namespace melvane
