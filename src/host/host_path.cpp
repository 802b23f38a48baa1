// SPDX-License-Identifier: MIT
#include "host/host_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "host/host_status.h"

namespace melvane {

namespace {

// What the kernel shows for a directory that has been removed, after the path it had.
constexpr std::string_view RemovedMark = " (deleted)";

// Only a first guess: the loops below double it until the result fits.
constexpr std::size_t FirstBufferSize = 256;

// The path a removed working directory had; nothing there when it is not one.
HostResult<WorkingDirectoryPath> removedWorkingDirectory() {
  // Given whenever the link does not prove a removal, so the caller sees the same error getcwd
  // reported.
  const HostError gone(ENOENT, HostAction::Searching);
  HostResult<std::string> link = readLink("/proc/self/cwd");
  if (!link) return gone;
  std::string path = std::move(*link);
  if (!path.starts_with('/') || !path.ends_with(RemovedMark)) return gone;
  // "/songs (deleted)" has 16 characters and the mark 10, which leaves "/songs".
  path.resize(path.size() - RemovedMark.size());
  // Removed while we stand in it: it holds nothing now, but it is still where we are.
  return WorkingDirectoryPath{std::move(path), "."};
}

}  // namespace

// An empty directory counts as the root: "" and "A" give "/A", not a relative "A".
std::string hostPathIn(std::string_view directory, std::string_view name) {
  std::string path(directory);
  if (path.empty() || path.back() != '/') path.push_back('/');
  path += name;
  return path;
}

std::string directoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // For "/A" the slash is at 0 and the part before it would be empty, hence the explicit "/".
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

HostResult<bool> pathExists(const std::string& path) {
  struct stat status {};
  // lstat looks at a link itself, which is why a dangling one counts as existing. Errors other
  // than "nothing there" are passed on, since they leave the question open.
  if (::lstat(path.c_str(), &status) == 0) return true;
  const HostError error = HostError::last(HostAction::Searching);
  if (error.nothingThere()) return false;
  return error;
}

HostResult<HostFileStamp> fileStampOf(const std::string& path) {
  const HostResult<struct stat> status = statusOf(path);
  if (!status) return status.error();
  // A 64-bit constant keeps the product in 64 bits: 2 s and 5 ns become 2'000'000'005.
  constexpr std::int64_t NsPerSecond = 1'000'000'000;
  return HostFileStamp{
      .device = static_cast<std::uint64_t>(status->st_dev),
      .inode = static_cast<std::uint64_t>(status->st_ino),
      .size = static_cast<std::int64_t>(status->st_size),
      .writtenNs =
          static_cast<std::int64_t>(status->st_mtim.tv_sec) * NsPerSecond + status->st_mtim.tv_nsec,
      .changedNs =
          static_cast<std::int64_t>(status->st_ctim.tv_sec) * NsPerSecond + status->st_ctim.tv_nsec,
  };
}

HostResult<std::string> readLink(const std::string& path) {
  std::vector<char> buffer(FirstBufferSize);
  for (;;) {
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return HostError::last(HostAction::Searching);
    // readlink cuts a long result without saying so and adds no terminator. A completely filled
    // buffer may therefore be cut short: 256 bytes read into 256 are read again into 512.
    if (static_cast<std::size_t>(n) < buffer.size()) {
      return std::string(buffer.data(), static_cast<std::size_t>(n));
    }
    buffer.resize(buffer.size() * 2);
  }
}

HostResult<WorkingDirectoryPath> workingDirectory() {
  std::vector<char> buffer(FirstBufferSize);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      std::string path = buffer.data();
      // Braced initialisers run left to right, so path is copied before the string is moved into
      // reachedAt.
      return WorkingDirectoryPath{path, std::move(path)};
    }
    // ENOENT here means the working directory was removed; ERANGE means only that the buffer is
    // too small.
    if (errno == ENOENT) return removedWorkingDirectory();
    if (errno != ERANGE) return HostError::last(HostAction::Searching);
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace melvane
