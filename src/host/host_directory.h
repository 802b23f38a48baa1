// SPDX-License-Identifier: MIT
// One host directory open for reading its entries once, in the order the file system keeps.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "host/host_errors.h"

namespace melvane {

// What tells one state of a directory from another: which directory it is and when its
// entries last changed.
struct DirectoryIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::chrono::system_clock::time_point modified;
  std::chrono::system_clock::time_point changed;
  friend bool operator==(const DirectoryIdentity&, const DirectoryIdentity&) = default;
};

HostResult<DirectoryIdentity> identityOf(const std::string& path);

class HostDirectory {
 public:
  static HostResult<HostDirectory> open(const std::string& path);
  ~HostDirectory();
  HostDirectory(HostDirectory&&) noexcept;
  HostDirectory& operator=(HostDirectory&&) noexcept;

  // Calls visit(name, type) for every entry but "." and "..", type being what the directory
  // says of the entry (for isRegularFile); the error that stopped the reading, if one did.
  HostError forEach(const std::function<void(std::string_view, unsigned char)>& visit);

  HostResult<DirectoryIdentity> identity() const;

 private:
  struct Stream;
  explicit HostDirectory(std::unique_ptr<Stream> stream) noexcept;
  std::unique_ptr<Stream> stream_;
};

// Whether the entry at the path is an ordinary file, through a symbolic link too; its type
// from the directory is used when it says so, the file system is asked only when it does not.
// An error when the file system cannot tell (a dangling link: nothing there).
HostResult<bool> isRegularFile(const std::string& path, unsigned char type);

}  // namespace melvane
