// SPDX-License-Identifier: MIT
#include "host/host_io.h"

#include <unistd.h>

#include <cstdio>

namespace melvane {

HostIo HostIo::system() {
  return {
      [](int fd, void* data, std::size_t size) { return ::read(fd, data, size); },
      [](int fd, const void* data, std::size_t size) { return ::write(fd, data, size); },
      [](int fd) { return ::fsync(fd); },
      [](const char* from, const char* to) { return std::rename(from, to); },
  };
}

}  // namespace melvane
