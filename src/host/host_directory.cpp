// SPDX-License-Identifier: MIT
#include "host/host_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "host/host_status.h"

namespace melvane {

namespace {

// Reads a host directory through the POSIX directory calls and tells its states apart by device,
// inode and two times. An open directory owns its stream, which moves with it and is closed once.
// Reading advances that stream and nothing rewinds it, so a second pass does not start over.
// Identities taken by path and from the open stream are built by the same conversion and can be
// compared.
std::chrono::system_clock::time_point timeOf(const timespec& t) {
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec)));
}

DirectoryIdentity identityFrom(const struct stat& status) {
  return {status.st_dev, status.st_ino, timeOf(status.st_mtim), timeOf(status.st_ctim)};
}

}  // namespace

// Not copyable, because two copies would close the same DIR twice.
struct HostDirectory::Stream {
  explicit Stream(DIR* open) noexcept : dir(open) {}
  ~Stream() { ::closedir(dir); }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  DIR* dir;
};

HostResult<DirectoryIdentity> identityOf(const std::string& path) {
  const HostResult<struct stat> status = statusOf(path);
  if (!status) return status.error();
  return identityFrom(*status);
}

HostResult<HostDirectory> HostDirectory::open(const std::string& path) {
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return HostError::last(HostAction::Searching);
  return HostDirectory(std::make_unique<Stream>(dir));
}

HostDirectory::HostDirectory(std::unique_ptr<Stream> stream) noexcept
    : stream_(std::move(stream)) {}
// Defaulted here, where Stream is complete: unique_ptr must see its destructor to delete it.
HostDirectory::~HostDirectory() = default;
HostDirectory::HostDirectory(HostDirectory&&) noexcept = default;
HostDirectory& HostDirectory::operator=(HostDirectory&&) noexcept = default;

HostError HostDirectory::forEach(
    const std::function<void(std::string_view, unsigned char)>& visit) {
  for (;;) {
    // readdir returns null both at the end and on an error, and only an error sets errno. It is
    // cleared before each call because visit may have left a value in it.
    errno = 0;
    const dirent* entry = ::readdir(stream_->dir);
    if (entry == nullptr) return errno == 0 ? HostError() : HostError::last(HostAction::Searching);
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    // The name points into the entry readdir returned, so a visitor that keeps it must copy it.
    visit(name, entry->d_type);
  }
}

HostResult<DirectoryIdentity> HostDirectory::identity() const {
  struct stat status {};
  // Asks the open descriptor and not a path, so the answer stays with this directory even if it is
  // renamed.
  if (::fstat(::dirfd(stream_->dir), &status) != 0) return HostError::last(HostAction::Searching);
  return identityFrom(status);
}

HostResult<bool> isRegularFile(const std::string& path, unsigned char type) {
  if (type == DT_REG) return true;
  if (type != DT_LNK && type != DT_UNKNOWN) return false;
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return HostError::last(HostAction::Searching);
  return S_ISREG(status.st_mode);
}

}  // namespace melvane
