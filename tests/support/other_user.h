// SPDX-License-Identifier: MIT
// Checks that must run as an ordinary user, whom permission bits bind: the superuser passes
// them all, and the tests often run as the superuser.
#pragma once

#include <filesystem>
#include <functional>

namespace melvane::testing {

// What the child could not do before it ran the check.
inline constexpr int NoOrdinaryUser = 254;

// Runs check in a child process, as the user nobody (65534) when the tests run as the
// superuser, else as the user they run as, in the directory given (a TempDir that Everyone
// reaches). Its result, 0 to 253; NoOrdinaryUser when the child could not become nobody or
// enter the directory; 255 when the check threw or the child died.
int resultAsOrdinaryUser(const std::filesystem::path& directory, const std::function<int()>& check);

}  // namespace melvane::testing
