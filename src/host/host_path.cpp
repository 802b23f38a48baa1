// SPDX-License-Identifier: MIT
#include "host/host_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "host/host_errors.h"

namespace melvane {

namespace {

// What the kernel shows for a directory that has been removed, after the path it had.
constexpr std::string_view RemovedMark = " (deleted)";

std::string removedWorkingDirectory() {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/cwd", buffer.data(), buffer.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < buffer.size()) {
      std::string path(buffer.data(), static_cast<std::size_t>(n));
      if (!path.starts_with('/') || !path.ends_with(RemovedMark)) return {};
      path.resize(path.size() - RemovedMark.size());
      return path;
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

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

WorkingDirectoryPath workingDirectory(const std::source_location& where) {
  std::vector<char> buffer(256);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      std::string path = buffer.data();
      return {path, std::move(path)};
    }
    if (errno == ENOENT) {
      // Removed while we stand in it: it holds nothing now, but it is still where we are.
      std::string path = removedWorkingDirectory();
      if (path.empty()) raiseHostError(ENOENT, HostAction::Searching, where);
      return {std::move(path), "."};
    }
    if (errno != ERANGE) raiseHostError(errno, HostAction::Searching, where);
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace melvane
