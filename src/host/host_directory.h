// SPDX-License-Identifier: MIT
// One host directory open for reading its entries once, in the order the file system keeps.
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <cerrno>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace melvane {

// What tells one state of a directory from another: which directory it is and when its
// entries last changed.
struct DirectoryIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  timespec changed{};
  friend bool operator==(const DirectoryIdentity&, const DirectoryIdentity&) noexcept;
};

std::optional<DirectoryIdentity> identityOf(const std::string& path) noexcept;

class HostDirectory {
 public:
  // Opens the directory; on failure the directory is not open and error() tells why.
  explicit HostDirectory(const std::string& path) noexcept;

  bool isOpen() const noexcept { return dir_ != nullptr; }
  int error() const noexcept { return error_; }

  // Calls visit(name, d_type) for every entry but "." and ".."; returns 0 or the error number
  // that stopped the reading.
  template <class Visit>
  int forEach(Visit&& visit) noexcept(noexcept(visit(std::string_view{}, 0))) {
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(dir_.get());
      if (entry == nullptr) return errno;
      const std::string_view name(entry->d_name);
      if (name == "." || name == "..") continue;
      visit(name, entry->d_type);
    }
  }

  std::optional<DirectoryIdentity> identity() const noexcept;

 private:
  struct Closer {
    void operator()(DIR* dir) const noexcept { ::closedir(dir); }
  };
  std::unique_ptr<DIR, Closer> dir_;
  int error_ = 0;
};

// Whether the entry at the path is an ordinary file, through a symbolic link too; its d_type
// is used when it says so, the file system is asked only when it does not.
bool isRegularFile(const std::string& path, unsigned char type) noexcept;

}  // namespace melvane
