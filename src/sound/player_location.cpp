// SPDX-License-Identifier: MIT
#include "sound/player_location.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>

namespace melvane {

namespace {

bool executable(const std::string& path) {
  struct stat about {};
  return ::stat(path.c_str(), &about) == 0 && S_ISREG(about.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

// The directory of a path: what comes before its last "/" ("/" for one at the top, "." for a
// bare name). Plain string work, not std::filesystem: it would bring a quarter of a megabyte of
// the standard library into the program's memory at start, for this alone.
std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string joined(const std::string& dir, std::string_view name) {
  std::string path = dir;
  if (path.back() != '/') path += '/';
  path += name;
  return path;
}

}  // namespace

std::string playerOf(const std::string& program) {
  const std::string dir = directoryOf(program);
  // The program's own path has no symbolic link left in it, so its ".." may be taken lexically.
  const std::string above = dir == "." ? std::string("..") : directoryOf(dir);
  const std::array candidates = {joined(dir, PlayerName),
                                 joined(joined(joined(above, "libexec"), "melvane"), PlayerName)};
  for (const std::string& path : candidates) {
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
