// SPDX-License-Identifier: MIT
// Running the program as a user other than the test's own (only the superuser can). The build
// may sit below a directory that only its owner may enter (/root is 0700), so the program runs
// from a copy where that user can reach it; and what that user can reach is asked as that user,
// since the superuser's own access() passes everywhere.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <utility>

namespace melvane::e2e {

// A user and its group, as StartOptions::user takes them.
using UserAndGroup = std::pair<uid_t, gid_t>;
inline constexpr UserAndGroup kNobody{65534, 65534};

// Copies the program into the directory (mode 0755) and returns the copy's path.
std::filesystem::path copyProgramInto(const std::filesystem::path& program,
                                      const std::filesystem::path& directory);

// Why the user could not start the program in the working directory and read and write there;
// empty when it can. Asked by a child process that has become that user.
std::string refusalAs(UserAndGroup user, const std::filesystem::path& program,
                      const std::filesystem::path& directory);

}  // namespace melvane::e2e
