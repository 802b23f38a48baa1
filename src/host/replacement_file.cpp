// SPDX-License-Identifier: MIT
#include "host/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "host/host_errors.h"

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
  raiseHostError(ELOOP, HostAction::Opening, where);
}

ReplacementFile createReplacement(const std::string& target, const std::source_location& where) {
  struct stat status {};
  const bool exists = ::stat(target.c_str(), &status) == 0;
  if (!exists && errno != ENOENT) raiseHostError(errno, HostAction::Opening, where);
  if (exists) checkWritable(target, status, where);

  const std::string stem =
      directoryOf(target) + "/." + baseNameOf(target).substr(0, MaxKeptNameLength) + ".";
  const mode_t mode = exists ? (status.st_mode & 0777) : NewFileMode;
  ReplacementFile file;
  for (int attempt = 0; file.fd < 0; ++attempt) {
    file.temporary = stem + uniqueSuffix(attempt);
    file.fd =
        ::open(file.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
    if (file.fd < 0 && (errno != EEXIST || attempt == MaxAttempts)) {
      raiseHostError(errno, HostAction::Creating, where);
    }
  }
  if (exists) {
    // Keep the old file's owner where allowed, and its permissions exactly, umask or not.
    if (status.st_uid != ::geteuid() || status.st_gid != ::getegid()) {
      [[maybe_unused]] const int ignored = ::fchown(file.fd, status.st_uid, status.st_gid);
    }
    ::fchmod(file.fd, status.st_mode & 07777);
  }
  return file;
}

}  // namespace melvane
