// SPDX-License-Identifier: MIT
#include "sound/landlock_rules.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace melvane {

namespace {

// The kernel's interface as of Landlock version 8; the system's header may be older, so what
// came later is written out here, as the kernel defines it.
struct RulesetAttr {
  std::uint64_t handledAccessFs = 0;
  std::uint64_t handledAccessNet = 0;  // version 4
  std::uint64_t scoped = 0;            // version 6
};

constexpr std::uint64_t bit(int n) {
  return std::uint64_t{1} << n;
}
// Version 1: execute, write, read, read a directory, remove a directory or a file, make a
// character device, a directory, a regular file, a socket, a FIFO, a block device, a symlink.
constexpr std::uint64_t FsVersion1 = bit(13) - 1;
constexpr std::uint64_t FsRefer = bit(13);     // version 2
constexpr std::uint64_t FsTruncate = bit(14);  // version 3
constexpr std::uint64_t FsIoctlDev = bit(15);  // version 5
constexpr std::uint64_t NetBindTcp = bit(0);   // version 4
constexpr std::uint64_t NetConnectTcp = bit(1);
constexpr std::uint64_t ScopeAbstractUnixSocket = bit(0);  // version 6
constexpr std::uint64_t ScopeSignal = bit(1);
constexpr std::uint32_t RestrictSelfTsync = 1U << 3;  // version 8
constexpr std::uint64_t ReadFile = LANDLOCK_ACCESS_FS_READ_FILE;

int landlockVersion() noexcept {
  const long version =
      ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  return version < 0 ? 0 : static_cast<int>(version);
}

// The threads of the process, as /proc tells them; 0 when it cannot tell.
std::size_t threadCount() noexcept {
  std::error_code error;
  std::size_t count = 0;
  for (std::filesystem::directory_iterator it("/proc/self/task", error), end; !error && it != end;
       it.increment(error)) {
    ++count;
  }
  return error ? 0 : count;
}

class Descriptor {
 public:
  explicit Descriptor(int fd) noexcept : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const noexcept { return fd_; }

 private:
  int fd_;
};

// A rule that lets the regular file at `path` be read, and nothing else of it.
void allowReading(int ruleset, const std::string& path) noexcept {
  const Descriptor file(::open(path.c_str(), O_PATH | O_CLOEXEC));
  struct stat about {};
  if (file.get() < 0 || ::fstat(file.get(), &about) != 0 || !S_ISREG(about.st_mode)) return;
  landlock_path_beneath_attr rule{};
  rule.allowed_access = ReadFile;
  rule.parent_fd = file.get();
  ::syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0);
}

}  // namespace

LandlockHold restrictFiles(const std::vector<std::string>& readable) noexcept {
  LandlockHold hold;
  hold.abi = landlockVersion();
  if (hold.abi < 1) return hold;
  RulesetAttr attr;
  std::size_t size = sizeof attr.handledAccessFs;
  attr.handledAccessFs = FsVersion1;
  if (hold.abi >= 2) attr.handledAccessFs |= FsRefer;
  if (hold.abi >= 3) attr.handledAccessFs |= FsTruncate;
  if (hold.abi >= 5) attr.handledAccessFs |= FsIoctlDev;
  if (hold.abi >= 4) {
    attr.handledAccessNet = NetBindTcp | NetConnectTcp;
    size = offsetof(RulesetAttr, scoped);
  }
  if (hold.abi >= 6) {
    attr.scoped = ScopeAbstractUnixSocket | ScopeSignal;
    size = sizeof attr;
  }
  const Descriptor ruleset(
      static_cast<int>(::syscall(SYS_landlock_create_ruleset, &attr, size, 0)));
  if (ruleset.get() < 0) {
    hold.failure = std::strerror(errno);
    return hold;
  }
  for (const std::string& path : readable) allowReading(ruleset.get(), path);
  const std::size_t threads = threadCount();
  long done = -1;
  if (hold.abi >= 8) {
    done = ::syscall(SYS_landlock_restrict_self, ruleset.get(), RestrictSelfTsync);
    hold.allThreads = done == 0;
  }
  if (done != 0) {
    done = ::syscall(SYS_landlock_restrict_self, ruleset.get(), 0U);
    hold.allThreads = done == 0 && threads == 1;
  }
  if (done != 0) {
    hold.failure = std::strerror(errno);
    return hold;
  }
  hold.files = true;
  hold.tcp = attr.handledAccessNet != 0;
  hold.scoped = attr.scoped != 0;
  return hold;
}

}  // namespace melvane
