// SPDX-License-Identifier: MIT
// The system calls the file channel moves its data with, replaceable so that a test can make
// one of them fail partway the way a full or failing disk does.
#pragma once

#include <cstddef>
#include <functional>

namespace melvane {

struct HostIo {
  // Each returns what the system call of its name returns (ssize_t is std::ptrdiff_t on Linux)
  // and sets errno the same way.
  std::function<std::ptrdiff_t(int, void*, std::size_t)> read;
  std::function<std::ptrdiff_t(int, const void*, std::size_t)> write;
  std::function<int(int)> fsync;
  std::function<int(const char*, const char*)> rename;
  // Gives the unnamed file open on the descriptor a name (linkat); fails with EEXIST when
  // something has that name already.
  std::function<int(int, const char*)> link;

  // The real system calls.
  static HostIo system();
};

}  // namespace melvane
