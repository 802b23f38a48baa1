// SPDX-License-Identifier: MIT
#include "host/host_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "host/host_errors.h"

namespace melvane {

std::string hostPathIn(std::string_view directory, std::string_view name) {
  std::string path(directory);
  if (path.empty() || path.back() != '/') path.push_back('/');
  path += name;
  return path;
}

bool pathExists(const std::string& path) noexcept {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

std::string workingDirectory(const std::source_location& where) {
  std::vector<char> buffer(256);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) return buffer.data();
    if (errno != ERANGE) raiseHostError(errno, HostAction::Searching, where);
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace melvane
