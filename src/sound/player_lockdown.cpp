// SPDX-License-Identifier: MIT
#include "sound/player_lockdown.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace melvane {

// Gives up the process's rights in a fixed order, no_new_privs before the two steps that need it,
// and keeps each step's outcome in a LockdownHold; a step that fails does not stop the next.
// protectionLines only turns that record into text. dropTerminals stands apart: it opens /dev/null
// and lists /proc/self/fd, so it has to run while both can still be opened, before lockDown
// restricts files.
LockdownHold lockDown(const std::vector<std::string>& readable) noexcept {
  LockdownHold hold;
  // Landlock and an unprivileged seccomp filter both need it; it also outlives any exec.
  hold.noNewPrivs = ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0;
  hold.landlock = restrictFiles(readable);
  hold.seccomp = refuseSystemCalls(::getpid());
  return hold;
}

namespace {

// For network, held and seccomp this gives "network: held (seccomp)"; an empty `means` leaves the
// parentheses out.
std::string line(std::string_view what, std::string_view state, const std::string& means) {
  std::string text(what);
  text += ": ";
  text += state;
  if (!means.empty()) text += " (" + means + ")";
  return text;
}

std::string joined(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a + ", " + b;
}

}  // namespace

std::vector<std::string> protectionLines(const LockdownHold& hold) {
  const LandlockHold& landlock = hold.landlock;
  const SeccompHold& seccomp = hold.seccomp;
  const std::string landlockVersion = "Landlock " + std::to_string(landlock.abi);
  std::string landlockWhy =
      landlock.abi == 0 ? "the kernel has no Landlock" : landlockVersion + ": " + landlock.failure;
  // Files are restricted but not for every thread, so this reason replaces the failure text: with
  // abi 3 the line reads "file system: partly held (Landlock 3, threads started before it not
  // covered)".
  if (landlock.files && !landlock.allThreads) {
    landlockWhy = landlockVersion + ", threads started before it not covered";
  }
  const std::string seccompWhy =
      seccomp.builtIn ? "seccomp: " + seccomp.failure : "seccomp is not built in";
  const std::string seccompName = seccomp.held ? "seccomp" : "";
  const bool landlockWhole = landlock.files && landlock.allThreads;
  const std::string landlockName = landlock.files ? landlockVersion : "";

  std::vector<std::string> lines;
  lines.push_back(landlockWhole ? line("file system", "held", landlockVersion)
                                : line("file system", landlock.files ? "partly held" : "not held",
                                       landlockWhy));
  // With seccomp held these four are held whatever Landlock managed; Landlock is named only as a
  // second means.
  if (seccomp.held) {
    lines.push_back(line("network", "held",
                         landlock.tcp ? "seccomp, " + landlockVersion + " for TCP" : "seccomp"));
    lines.push_back(line("programs and processes", "held",
                         landlock.files ? "seccomp, " + landlockVersion + " for exec" : "seccomp"));
    lines.push_back(
        line("signals and tracing beyond itself", "held",
             landlock.scoped ? "seccomp, " + landlockVersion + " for signals" : "seccomp"));
    lines.push_back(line("terminal input ioctls (TIOCSTI, TIOCLINUX)", "held", "seccomp"));
  } else {
    // Without seccomp, Landlock may cover only a part; the state then names that part, and the
    // reason adds why seccomp is absent.
    lines.push_back(landlock.tcp ? line("network", "TCP only", joined(landlockName, seccompWhy))
                                 : line("network", "not held", seccompWhy));
    lines.push_back(landlock.files ? line("programs and processes", "exec only",
                                          joined(landlockName, seccompWhy))
                                   : line("programs and processes", "not held", seccompWhy));
    // Landlock has always kept a process from tracing one outside its domain.
    lines.push_back(
        landlock.scoped  ? line("signals and tracing beyond itself", "held", landlockName)
        : landlock.files ? line("signals and tracing beyond itself", "tracing only",
                                joined(landlockName, seccompWhy))
                         : line("signals and tracing beyond itself", "not held", seccompWhy));
    lines.push_back(line("terminal input ioctls (TIOCSTI, TIOCLINUX)", "not held", seccompWhy));
  }
  lines.push_back(line("new privileges", hold.noNewPrivs ? "held" : "not held", "no_new_privs"));
  return lines;
}

bool dropTerminals() noexcept {
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0) return false;
  std::error_code error;
  // The numbers are gathered before any is changed, so that dup2 does not alter the directory
  // while it is being read. The iterator's own descriptor may be listed too, but it is closed
  // before the second loop, where isatty gives 0 for it.
  std::vector<int> open;
  try {
    for (std::filesystem::directory_iterator it("/proc/self/fd", error), end; !error && it != end;
         it.increment(error)) {
      open.push_back(std::atoi(it->path().filename().c_str()));
    }
  } catch (const std::exception&) {
    // The function is noexcept, so an exception becomes an error here; the descriptors gathered
    // until then are still redirected.
    error = std::make_error_code(std::errc::not_enough_memory);
  }
  for (const int fd : open) {
    if (fd == null || ::isatty(fd) == 0) continue;
    // dup2 keeps the number and clears close-on-exec; the copy has nothing to keep.
    const int flags = ::fcntl(fd, F_GETFD);
    ::dup2(null, fd);
    if (flags >= 0) ::fcntl(fd, F_SETFD, flags);
  }
  ::close(null);
  // A listing that broke off gives false too, since a terminal may have been left open.
  return !error;
}

}  // namespace melvane
