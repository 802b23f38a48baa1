// SPDX-License-Identifier: MIT
#include "host/host_directory.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace melvane {

namespace {

DirectoryIdentity identityFrom(const struct stat& status) noexcept {
  return {status.st_dev, status.st_ino, status.st_mtim, status.st_ctim};
}

bool sameTime(const timespec& a, const timespec& b) noexcept {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

bool operator==(const DirectoryIdentity& a, const DirectoryIdentity& b) noexcept {
  return a.device == b.device && a.inode == b.inode && sameTime(a.modified, b.modified) &&
         sameTime(a.changed, b.changed);
}

std::optional<DirectoryIdentity> identityOf(const std::string& path) noexcept {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return identityFrom(status);
}

HostDirectory::HostDirectory(const std::string& path) noexcept : dir_(::opendir(path.c_str())) {
  if (!dir_) error_ = errno;
}

std::optional<DirectoryIdentity> HostDirectory::identity() const noexcept {
  struct stat status {};
  if (::fstat(::dirfd(dir_.get()), &status) != 0) return std::nullopt;
  return identityFrom(status);
}

bool isRegularFile(const std::string& path, unsigned char type) noexcept {
  if (type == DT_REG) return true;
  if (type != DT_LNK && type != DT_UNKNOWN) return false;
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace melvane
