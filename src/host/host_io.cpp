// SPDX-License-Identifier: MIT
#include "host/host_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace melvane {

namespace {

int linkUnnamed(int fd, const char* path) {
  // Through /proc, which needs no privilege; AT_EMPTY_PATH is the way where /proc is missing.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path, AT_SYMLINK_FOLLOW) == 0) return 0;
  const int error = errno;
  if (error != ENOENT || ::access("/proc/self/fd", F_OK) == 0) {
    errno = error;
    return -1;
  }
  return ::linkat(fd, "", AT_FDCWD, path, AT_EMPTY_PATH);
}

}  // namespace

HostIo HostIo::system() {
  return {
      [](int fd, void* data, std::size_t size) { return ::read(fd, data, size); },
      [](int fd, const void* data, std::size_t size) { return ::write(fd, data, size); },
      [](int fd) { return ::fsync(fd); },
      [](const char* from, const char* to) { return std::rename(from, to); },
      linkUnnamed,
  };
}

}  // namespace melvane
