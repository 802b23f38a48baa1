// SPDX-License-Identifier: MIT
#include "host/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "host/host_path.h"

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

// The target may be written when this process could open it for writing (asked without opening
// it, which watchers of the file would take for a change); a file with no write permission for
// anyone counts as read-only even for the superuser.
HostError checkWritable(const std::string& target, const struct stat& status) {
  if (!S_ISREG(status.st_mode) || (status.st_mode & 0222) == 0) {
    return {EACCES, HostAction::Opening};
  }
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    return HostError::last(HostAction::Opening);
  }
  return {};
}

// A file system without unnamed files says so in one of these ways (EISDIR: a kernel that does
// not know the flag opens the directory itself).
bool noUnnamedFiles(int error) noexcept {
  return error == EOPNOTSUPP || error == EISDIR;
}

}  // namespace

HostResult<std::string> followLinks(std::string path) {
  for (int hop = 0; hop < MaxLinkHops; ++hop) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    const HostResult<std::string> link = readLink(path);
    // Gone or changed meanwhile: the path is what there is to write to.
    if (!link || link->empty()) return path;
    path = link->front() == '/' ? *link : hostPathIn(directoryOf(path), *link);
  }
  // Links that never end name no file: the path to one cannot be found.
  return HostError(ELOOP, HostAction::Creating);
}

HostResult<ReplacementFile> ReplacementFile::create(std::string target, HostIo& io) {
  ReplacementFile file(std::move(target), io);
  if (const HostError error = file.open()) return error;
  return file;
}

HostError ReplacementFile::open() {
  struct stat status {};
  targetExists_ = ::stat(target_.c_str(), &status) == 0;
  if (!targetExists_ && errno != ENOENT) return HostError::last(HostAction::Opening);
  if (targetExists_) {
    if (const HostError refused = checkWritable(target_, status)) return refused;
  }

  const mode_t mode = targetExists_ ? (status.st_mode & 0777) : NewFileMode;
  fd_ = ::open(directoryOf(target_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd_ < 0 && !noUnnamedFiles(errno)) return HostError::last(HostAction::Creating);
  for (int attempt = 0; fd_ < 0; ++attempt) {
    temporary_ = hiddenName(target_, attempt);
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
    if (fd_ < 0 && (errno != EEXIST || attempt == MaxAttempts)) {
      const HostError error = HostError::last(HostAction::Creating);
      temporary_.clear();
      return error;
    }
  }
  if (targetExists_) {
    // Keep the old file's owner where allowed, and its permissions exactly, umask or not.
    if (status.st_uid != ::geteuid() || status.st_gid != ::getegid()) {
      [[maybe_unused]] const int ignored = ::fchown(fd_, status.st_uid, status.st_gid);
    }
    ::fchmod(fd_, status.st_mode & 07777);
  }
  return {};
}

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : io_(other.io_),
      target_(std::move(other.target_)),
      targetExists_(other.targetExists_),
      fd_(other.fd_),
      temporary_(std::move(other.temporary_)),
      named_(other.named_) {
  other.fd_ = -1;
  other.temporary_.clear();
}

ReplacementFile::~ReplacementFile() {
  abandon();
}

HostError ReplacementFile::write(const char* data, std::size_t size) {
  std::size_t written = 0;
  while (written < size) {
    const ssize_t n = io_->write(fd_, data + written, size - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return HostError::last(HostAction::Writing);
    if (n == 0) return {ENOSPC, HostAction::Writing};
    written += static_cast<std::size_t>(n);
  }
  return {};
}

HostError ReplacementFile::commit() {
  HostError failed;
  if (io_->fsync(fd_) != 0) {
    failed = HostError::last(HostAction::Writing);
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
  if (fd >= 0 && ::close(fd) != 0) return HostError::last(HostAction::Writing);
  return syncDirectory();
}

HostError ReplacementFile::giveName() {
  if (temporary_.empty()) {
    // A new file takes its name in one step; should the name have come meanwhile, or should
    // the file be replacing an old one, it goes through a hidden name like a replacement.
    if (!targetExists_) {
      if (io_->link(fd_, target_.c_str()) == 0) {
        named_ = true;
        return {};
      }
      if (errno != EEXIST) return HostError::last(HostAction::Creating);
    }
    for (int attempt = 0;; ++attempt) {
      temporary_ = hiddenName(target_, attempt);
      if (io_->link(fd_, temporary_.c_str()) == 0) break;
      const HostError error = HostError::last(HostAction::Creating);
      temporary_.clear();
      if (error.number() != EEXIST || attempt == MaxAttempts) return error;
    }
  } else {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return HostError::last(HostAction::Writing);
  }
  // A kill right here is the one moment that can leave the hidden name behind.
  if (io_->rename(temporary_.c_str(), target_.c_str()) != 0) {
    return HostError::last(HostAction::Creating);
  }
  named_ = true;
  temporary_.clear();
  return {};
}

HostError ReplacementFile::syncDirectory() {
  // The new name is only lasting once the directory holding it is on the disk too.
  const int directory = ::open(directoryOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) return {};
  const int synced = io_->fsync(directory);
  const HostError error = synced != 0 ? HostError::last(HostAction::Writing) : HostError();
  ::close(directory);
  // A directory that cannot be synced (EINVAL) has nothing to sync.
  if (error.number() == EINVAL) return {};
  return error;
}

void ReplacementFile::abandon() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

}  // namespace melvane
