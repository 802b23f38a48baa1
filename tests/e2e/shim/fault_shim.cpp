// SPDX-License-Identifier: MIT
// Preloaded into the program, makes chosen file operations fail or change the file system at a
// chosen moment, as a failing disk or another program at work would. Set in the environment:
//
//   FAULT_SHIM_FAIL_PATH    write(2) and fsync(2) fail with EIO on a descriptor whose path
//                           contains this text
//   FAULT_SHIM_FAIL_CALL    "write" or "fsync": only that one fails
//   FAULT_SHIM_WATCH_DIR    a directory (its full path) whose listings are watched: each time
//                           a listing of it is closed (closedir),
//   FAULT_SHIM_UNLINK       this file is removed (when it is still there), and
//   FAULT_SHIM_LOG          a line "listed" is appended to this file
//   FAULT_SHIM_CLOCK_AHEAD  seconds added to the real-time clock (clock_gettime)
//
// Kept to async-signal-safe steps: the program writes from its signal handlers. The settings
// and the functions taken over are looked up once, when the library is loaded.
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

using WriteCall = ssize_t (*)(int, const void*, size_t);
using FsyncCall = int (*)(int);
using ClosedirCall = int (*)(DIR*);
using ClockCall = int (*)(clockid_t, timespec*);

struct Settings {
  const char* failPath = nullptr;
  const char* failCall = nullptr;
  const char* watchDirectory = nullptr;
  const char* unlinkFile = nullptr;
  const char* log = nullptr;
  long clockAhead = 0;
  WriteCall write = nullptr;
  FsyncCall fsync = nullptr;
  ClosedirCall closedir = nullptr;
  ClockCall clockGettime = nullptr;
};

// Filled before the program's own code runs, and only read afterwards.
Settings settings;

template <typename Call>
Call next(const char* name) {
  return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}

// The function taken over, also when it is called before the library's constructor ran.
template <typename Call>
Call real(Call& kept, const char* name) {
  if (kept == nullptr) kept = next<Call>(name);
  return kept;
}

__attribute__((constructor)) void loadSettings() {
  settings.failPath = std::getenv("FAULT_SHIM_FAIL_PATH");
  settings.failCall = std::getenv("FAULT_SHIM_FAIL_CALL");
  settings.watchDirectory = std::getenv("FAULT_SHIM_WATCH_DIR");
  settings.unlinkFile = std::getenv("FAULT_SHIM_UNLINK");
  settings.log = std::getenv("FAULT_SHIM_LOG");
  if (const char* ahead = std::getenv("FAULT_SHIM_CLOCK_AHEAD")) {
    settings.clockAhead = std::strtol(ahead, nullptr, 10);
  }
  settings.write = next<WriteCall>("write");
  settings.fsync = next<FsyncCall>("fsync");
  settings.closedir = next<ClosedirCall>("closedir");
  settings.clockGettime = next<ClockCall>("clock_gettime");
}

// The path a descriptor stands for, as /proc shows it; false when it is not known.
bool pathOf(int fd, char (&path)[4096]) {
  if (fd < 0) return false;
  char link[32] = "/proc/self/fd/";
  char digits[16];
  int count = 0;
  for (unsigned value = static_cast<unsigned>(fd); count == 0 || value != 0; value /= 10) {
    digits[count++] = static_cast<char>('0' + value % 10);
  }
  std::size_t at = std::strlen(link);
  while (count > 0) link[at++] = digits[--count];
  link[at] = '\0';
  const ssize_t length = ::readlink(link, path, sizeof path - 1);
  if (length < 0) return false;
  path[length] = '\0';
  return true;
}

bool fails(int fd, const char* call) {
  if (settings.failPath == nullptr) return false;
  if (settings.failCall != nullptr && std::strcmp(settings.failCall, call) != 0) return false;
  char path[4096];
  return pathOf(fd, path) && std::strstr(path, settings.failPath) != nullptr;
}

void noteListing() {
  if (settings.unlinkFile != nullptr) ::unlink(settings.unlinkFile);
  if (settings.log == nullptr) return;
  const int fd = ::open(settings.log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  constexpr char line[] = "listed\n";
  [[maybe_unused]] const ssize_t written = real(settings.write, "write")(fd, line, sizeof line - 1);
  ::close(fd);
}

}  // namespace

extern "C" ssize_t write(int fd, const void* data, size_t size) {
  if (fails(fd, "write")) {
    errno = EIO;
    return -1;
  }
  return real(settings.write, "write")(fd, data, size);
}

extern "C" int fsync(int fd) {
  if (fails(fd, "fsync")) {
    errno = EIO;
    return -1;
  }
  return real(settings.fsync, "fsync")(fd);
}

extern "C" int closedir(DIR* directory) {
  char path[4096];
  const bool watched = settings.watchDirectory != nullptr && pathOf(::dirfd(directory), path) &&
                       std::strcmp(path, settings.watchDirectory) == 0;
  const int result = real(settings.closedir, "closedir")(directory);
  if (watched) noteListing();
  return result;
}

extern "C" int clock_gettime(clockid_t clock, timespec* time) {
  const int result = real(settings.clockGettime, "clock_gettime")(clock, time);
  if (result == 0 && clock == CLOCK_REALTIME) time->tv_sec += settings.clockAhead;
  return result;
}
