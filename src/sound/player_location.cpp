// SPDX-License-Identifier: MIT
#include "sound/player_location.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>

namespace melvane {

namespace {

bool executable(const std::string& path) {
  struct stat about {};
  return ::stat(path.c_str(), &about) == 0 && S_ISREG(about.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string playerOf(const std::string& program) {
  const std::filesystem::path dir = std::filesystem::path(program).parent_path();
  const std::array candidates = {dir / PlayerName, dir / ".." / "libexec" / "melvane" / PlayerName};
  for (const auto& candidate : candidates) {
    // The program's own path has no symbolic link left in it, so ".." may go lexically.
    std::string path = candidate.lexically_normal().string();
    if (executable(path)) return path;
  }
  return {};
}

std::string playerOfThisProgram() {
  std::string self(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
  // Cut short or not there (no /proc): no player can be found.
  if (n <= 0 || static_cast<std::size_t>(n) >= self.size()) return {};
  self.resize(static_cast<std::size_t>(n));
  return playerOf(self);
}

}  // namespace melvane
