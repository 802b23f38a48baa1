// SPDX-License-Identifier: MIT
#include "support/other_user.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace melvane::testing {

namespace {

constexpr uid_t Nobody = 65534;

bool becomeOrdinaryUser() {
  if (::geteuid() != 0) return true;
  return ::setgroups(0, nullptr) == 0 && ::setgid(Nobody) == 0 && ::setuid(Nobody) == 0;
}

}  // namespace

int resultAsOrdinaryUser(const std::filesystem::path& directory,
                         const std::function<int()>& check) {
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    if (!becomeOrdinaryUser() || ::chdir(directory.c_str()) != 0) ::_exit(NoOrdinaryUser);
    // The child must never return into the test program, which would run on as a copy.
    int result = 255;
    try {
      result = check();
    } catch (...) {
    }
    ::_exit(result >= 0 && result < NoOrdinaryUser ? result : 255);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

}  // namespace melvane::testing
