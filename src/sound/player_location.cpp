// SPDX-License-Identifier: MIT
#include "sound/player_location.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>

#include "host/host_path.h"

namespace melvane {

namespace {

bool executable(const std::string& path) {
  struct stat about {};
  return ::stat(path.c_str(), &about) == 0 && S_ISREG(about.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string playerOf(const std::string& program) {
  const std::string dir = directoryOf(program);
  // The program's own path has no symbolic link left in it, so its ".." may be taken lexically.
  const std::string above = dir == "." ? std::string("..") : directoryOf(dir);
  const std::array candidates = {
      hostPathIn(dir, PlayerName),
      hostPathIn(hostPathIn(hostPathIn(above, "libexec"), "melvane"), PlayerName)};
  for (const std::string& path : candidates) {
    if (executable(path)) return path;
  }
  return {};
}

std::string playerOfThisProgram() {
  const HostResult<std::string> self = readLink("/proc/self/exe");
  // Not there (no /proc): no player can be found.
  if (!self || self->empty()) return {};
  return playerOf(*self);
}

}  // namespace melvane
