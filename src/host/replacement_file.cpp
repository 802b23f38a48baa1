// SPDX-License-Identifier: MIT
#include "host/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace melvane {

namespace {

constexpr int MaxLinkHops = 40;
constexpr int MaxAttempts = 100;
constexpr std::size_t MaxKeptNameLength = 64;
constexpr mode_t NewFileMode = 0666;  // less the umask

std::string baseNameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Six letters and digits that differ from attempt to attempt and from process to process.
std::string uniqueSuffix(int attempt) {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  auto value = static_cast<unsigned long long>(now.tv_nsec) * 2654435761ULL ^
               static_cast<unsigned long long>(::getpid()) << 20 ^
               static_cast<unsigned long long>(attempt) * 40503ULL;
  constexpr std::string_view digits = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string suffix;
  for (int i = 0; i < 6; ++i) {
    suffix.push_back(digits[value % digits.size()]);
    value /= digits.size();
  }
  return suffix;
}

// The hidden name beside the target: ".NAME.x1y2z3".
std::string hiddenName(const std::string& target, int attempt) {
  return directoryOf(target) + "/." + baseNameOf(target).substr(0, MaxKeptNameLength) + "." +
         uniqueSuffix(attempt);
}

std::string readLink(const std::string& path) {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < buffer.size()) {
      return std::string(buffer.data(), static_cast<std::size_t>(n));
    }
    buffer.resize(buffer.size() * 2);
  }
}

// The target may be written when this process could open it for writing (asked without opening
// it, which watchers of the file would take for a change); a file with no write permission for
// anyone counts as read-only even for the superuser.
void checkWritable(const std::string& target, const struct stat& status,
                   const std::source_location& where) {
  if (!S_ISREG(status.st_mode) || (status.st_mode & 0222) == 0) {
    raiseHostError(EACCES, HostAction::Opening, where);
  }
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    raiseHostError(errno, HostAction::Opening, where);
  }
}

// A file system without unnamed files says so in one of these ways (EISDIR: a kernel that does
// not know the flag opens the directory itself).
bool noUnnamedFiles(int error) noexcept {
  return error == EOPNOTSUPP || error == EISDIR;
}

}  // namespace

std::string directoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string followLinks(std::string path, const std::source_location& where) {
  for (int hop = 0; hop < MaxLinkHops; ++hop) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    const std::string link = readLink(path);
    if (link.empty()) return path;
    path = link.front() == '/' ? link : directoryOf(path).append("/").append(link);
  }
  // Links that never end name no file: the path to one cannot be found.
  raiseHostError(ELOOP, HostAction::Creating, where);
}

ReplacementFile::ReplacementFile(std::string target, HostIo& io, const std::source_location& where)
    : io_(io), target_(std::move(target)) {
  struct stat status {};
  targetExists_ = ::stat(target_.c_str(), &status) == 0;
  if (!targetExists_ && errno != ENOENT) raiseHostError(errno, HostAction::Opening, where);
  if (targetExists_) checkWritable(target_, status, where);

  const mode_t mode = targetExists_ ? (status.st_mode & 0777) : NewFileMode;
  fd_ = ::open(directoryOf(target_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd_ < 0 && !noUnnamedFiles(errno)) raiseHostError(errno, HostAction::Creating, where);
  for (int attempt = 0; fd_ < 0; ++attempt) {
    temporary_ = hiddenName(target_, attempt);
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
    if (fd_ < 0 && (errno != EEXIST || attempt == MaxAttempts)) {
      temporary_.clear();
      raiseHostError(errno, HostAction::Creating, where);
    }
  }
  if (targetExists_) {
    // Keep the old file's owner where allowed, and its permissions exactly, umask or not.
    if (status.st_uid != ::geteuid() || status.st_gid != ::getegid()) {
      [[maybe_unused]] const int ignored = ::fchown(fd_, status.st_uid, status.st_gid);
    }
    ::fchmod(fd_, status.st_mode & 07777);
  }
}

ReplacementFile::~ReplacementFile() {
  abandon();
}

int ReplacementFile::write(const char* data, std::size_t size) {
  std::size_t written = 0;
  while (written < size) {
    const ssize_t n = io_.write(fd_, data + written, size - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    written += static_cast<std::size_t>(n);
  }
  return 0;
}

HostError ReplacementFile::commit() {
  HostError failed;
  if (io_.fsync(fd_) != 0) {
    failed = {errno, HostAction::Writing};
  } else {
    failed = giveName();
  }
  if (failed) {
    abandon();
    return failed;
  }
  // The new file is in place from here on.
  const int fd = fd_;
  fd_ = -1;
  if (fd >= 0 && ::close(fd) != 0) return {errno, HostAction::Writing};
  return syncDirectory();
}

HostError ReplacementFile::giveName() {
  if (temporary_.empty()) {
    // A new file takes its name in one step; should the name have come meanwhile, or should
    // the file be replacing an old one, it goes through a hidden name like a replacement.
    if (!targetExists_) {
      if (io_.link(fd_, target_.c_str()) == 0) return {};
      if (errno != EEXIST) return {errno, HostAction::Creating};
    }
    for (int attempt = 0;; ++attempt) {
      temporary_ = hiddenName(target_, attempt);
      if (io_.link(fd_, temporary_.c_str()) == 0) break;
      const int error = errno;
      temporary_.clear();
      if (error != EEXIST || attempt == MaxAttempts) return {error, HostAction::Creating};
    }
  } else {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return {errno, HostAction::Writing};
  }
  // A kill right here is the one moment that can leave the hidden name behind.
  if (io_.rename(temporary_.c_str(), target_.c_str()) != 0) return {errno, HostAction::Creating};
  temporary_.clear();
  return {};
}

HostError ReplacementFile::syncDirectory() {
  // The new name is only lasting once the directory holding it is on the disk too.
  const int directory = ::open(directoryOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) return {};
  const int synced = io_.fsync(directory);
  const int error = errno;
  ::close(directory);
  if (synced != 0 && error != EINVAL) return {error, HostAction::Writing};
  return {};
}

void ReplacementFile::abandon() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

}  // namespace melvane
