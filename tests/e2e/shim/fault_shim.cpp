// SPDX-License-Identifier: MIT
// Preloaded into the program, makes chosen file operations fail, slow or fatal, or changes the
// file system at a chosen moment, as a failing disk, a slow one, a kill or another program at
// work would. Set in the environment:
//
//   FAULT_SHIM_FAIL_PATH    write(2) and fsync(2) fail with EIO on a descriptor whose path
//                           contains this text
//   FAULT_SHIM_FAIL_CALL    "write" or "fsync": only that one fails; "close": only close(2)
//                           fails (the descriptor is closed all the same, as Linux does);
//                           "dirsync": only fsync(2) of a directory fails
//   FAULT_SHIM_TMPFILE      "refuse": opening an unnamed file (O_TMPFILE) fails with
//                           EOPNOTSUPP, as on a file system that has none; "allow": it works.
//                           Unset, it is refused while FAULT_SHIM_FAIL_PATH is set, since only
//                           a file with a name can match a path
//   FAULT_SHIM_STEP_DIR     a directory (its full path) whose file steps are counted: creating
//                           opens, write, fsync, fdatasync and close of its files, linkat,
//                           rename and unlink of names in it
//   FAULT_SHIM_STEP_LOG     a line "<number> <call> <path>" is appended to this file per step
//   FAULT_SHIM_KILL_AFTER   after the step of this number the program is killed (SIGKILL)
//   FAULT_SHIM_SIGNAL_AFTER after the step of this number the program gets the signal
//   FAULT_SHIM_SIGNAL_AT    or after the first step of this call ("write", "linkat", ...)
//   FAULT_SHIM_SIGNAL       given by its number (SIGTERM when unset)
//   FAULT_SHIM_SLOW_PATH    each read(2) of a descriptor whose path contains this text first
//   FAULT_SHIM_SLOW_MS      sleeps this many milliseconds (a slow disk)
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
#include <signal.h>
#include <stdarg.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using WriteCall = ssize_t (*)(int, const void*, size_t);
using ReadCall = ssize_t (*)(int, void*, size_t);
using FsyncCall = int (*)(int);
using CloseCall = int (*)(int);
using ClosedirCall = int (*)(DIR*);
using ClockCall = int (*)(clockid_t, timespec*);
using OpenCall = int (*)(const char*, int, ...);
using OpenatCall = int (*)(int, const char*, int, ...);
using LinkatCall = int (*)(int, const char*, int, const char*, int);
using RenameCall = int (*)(const char*, const char*);
using RenameatCall = int (*)(int, const char*, int, const char*);
using Renameat2Call = int (*)(int, const char*, int, const char*, unsigned);
using UnlinkCall = int (*)(const char*);
using UnlinkatCall = int (*)(int, const char*, int);

struct Settings {
  const char* failPath = nullptr;
  const char* failCall = nullptr;
  bool refuseUnnamed = false;
  const char* stepDirectory = nullptr;
  const char* stepLog = nullptr;
  long killAfter = 0;
  long signalAfter = 0;
  const char* signalAt = nullptr;
  int signal = SIGTERM;
  const char* slowPath = nullptr;
  long slowMilliseconds = 0;
  const char* watchDirectory = nullptr;
  const char* unlinkFile = nullptr;
  const char* log = nullptr;
  long clockAhead = 0;
  WriteCall write = nullptr;
  ReadCall read = nullptr;
  FsyncCall fsync = nullptr;
  FsyncCall fdatasync = nullptr;
  CloseCall close = nullptr;
  ClosedirCall closedir = nullptr;
  ClockCall clockGettime = nullptr;
  OpenCall open = nullptr;
  OpenCall open64 = nullptr;
  OpenatCall openat = nullptr;
  OpenatCall openat64 = nullptr;
  LinkatCall linkat = nullptr;
  RenameCall rename = nullptr;
  RenameatCall renameat = nullptr;
  Renameat2Call renameat2 = nullptr;
  UnlinkCall unlink = nullptr;
  UnlinkatCall unlinkat = nullptr;
};

// Filled before the program's own code runs; afterwards only FAULT_SHIM_SIGNAL_AT changes, once
// its signal is sent.
Settings settings;
// Steps counted so far; only the program's one thread counts.
long steps = 0;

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

long number(const char* name, long otherwise) {
  const char* text = std::getenv(name);
  return text != nullptr ? std::strtol(text, nullptr, 10) : otherwise;
}

__attribute__((constructor)) void loadSettings() {
  settings.failPath = std::getenv("FAULT_SHIM_FAIL_PATH");
  settings.failCall = std::getenv("FAULT_SHIM_FAIL_CALL");
  const char* unnamed = std::getenv("FAULT_SHIM_TMPFILE");
  settings.refuseUnnamed =
      unnamed != nullptr ? std::strcmp(unnamed, "refuse") == 0 : settings.failPath != nullptr;
  settings.stepDirectory = std::getenv("FAULT_SHIM_STEP_DIR");
  settings.stepLog = std::getenv("FAULT_SHIM_STEP_LOG");
  settings.killAfter = number("FAULT_SHIM_KILL_AFTER", 0);
  settings.signalAfter = number("FAULT_SHIM_SIGNAL_AFTER", 0);
  settings.signalAt = std::getenv("FAULT_SHIM_SIGNAL_AT");
  settings.signal = static_cast<int>(number("FAULT_SHIM_SIGNAL", SIGTERM));
  settings.slowPath = std::getenv("FAULT_SHIM_SLOW_PATH");
  settings.slowMilliseconds = number("FAULT_SHIM_SLOW_MS", 0);
  settings.watchDirectory = std::getenv("FAULT_SHIM_WATCH_DIR");
  settings.unlinkFile = std::getenv("FAULT_SHIM_UNLINK");
  settings.log = std::getenv("FAULT_SHIM_LOG");
  settings.clockAhead = number("FAULT_SHIM_CLOCK_AHEAD", 0);
  settings.write = next<WriteCall>("write");
  settings.read = next<ReadCall>("read");
  settings.fsync = next<FsyncCall>("fsync");
  settings.fdatasync = next<FsyncCall>("fdatasync");
  settings.close = next<CloseCall>("close");
  settings.closedir = next<ClosedirCall>("closedir");
  settings.clockGettime = next<ClockCall>("clock_gettime");
  settings.open = next<OpenCall>("open");
  settings.open64 = next<OpenCall>("open64");
  settings.openat = next<OpenatCall>("openat");
  settings.openat64 = next<OpenatCall>("openat64");
  settings.linkat = next<LinkatCall>("linkat");
  settings.rename = next<RenameCall>("rename");
  settings.renameat = next<RenameatCall>("renameat");
  settings.renameat2 = next<Renameat2Call>("renameat2");
  settings.unlink = next<UnlinkCall>("unlink");
  settings.unlinkat = next<UnlinkatCall>("unlinkat");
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

// Calls that fail only when named in FAULT_SHIM_FAIL_CALL, never by FAULT_SHIM_FAIL_PATH alone.
bool failsWhenNamed(int fd, const char* call) {
  return settings.failCall != nullptr && fails(fd, call);
}

bool isDirectory(int fd) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
}

void appendLine(const char* file, const char* text) {
  const int fd = real(settings.open, "open")(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  [[maybe_unused]] const ssize_t written =
      real(settings.write, "write")(fd, text, std::strlen(text));
  real(settings.close, "close")(fd);
}

void noteListing() {
  if (settings.unlinkFile != nullptr) real(settings.unlink, "unlink")(settings.unlinkFile);
  if (settings.log != nullptr) appendLine(settings.log, "listed\n");
}

bool inStepDirectory(const char* path) {
  if (settings.stepDirectory == nullptr || path == nullptr) return false;
  const std::size_t length = std::strlen(settings.stepDirectory);
  return std::strncmp(path, settings.stepDirectory, length) == 0 &&
         (path[length] == '/' || path[length] == '\0');
}

bool stepFile(int fd, char (&path)[4096]) {
  struct stat status {};
  return settings.stepDirectory != nullptr && ::fstat(fd, &status) == 0 &&
         (S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)) && pathOf(fd, path) &&
         inStepDirectory(path);
}

// A step of the program's file work is done: logged, and maybe the moment to kill it.
void stepDone(const char* call, const char* path) {
  ++steps;
  if (settings.stepLog != nullptr) {
    char line[4300];
    std::snprintf(line, sizeof line, "%ld %s %s\n", steps, call, path);
    appendLine(settings.stepLog, line);
  }
  if (steps == settings.signalAfter) ::kill(::getpid(), settings.signal);
  if (settings.signalAt != nullptr && std::strcmp(settings.signalAt, call) == 0) {
    settings.signalAt = nullptr;
    ::kill(::getpid(), settings.signal);
  }
  if (steps == settings.killAfter) ::kill(::getpid(), SIGKILL);
}

bool unnamed(int flags) {
  return (flags & O_TMPFILE) == O_TMPFILE;
}

int opened(int fd, const char* path, int flags) {
  if (fd >= 0 && (flags & O_CREAT || unnamed(flags)) && inStepDirectory(path)) {
    stepDone("open", path);
  }
  return fd;
}

mode_t modeOf(int flags, va_list& arguments) {
  return flags & O_CREAT || unnamed(flags) ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

bool refused(int flags) {
  if (!settings.refuseUnnamed || !unnamed(flags)) return false;
  errno = EOPNOTSUPP;
  return true;
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  if (refused(flags)) return -1;
  return opened(real(settings.open, "open")(path, flags, mode), path, flags);
}

extern "C" int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  if (refused(flags)) return -1;
  return opened(real(settings.open64, "open64")(path, flags, mode), path, flags);
}

extern "C" int openat(int directory, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  if (refused(flags)) return -1;
  return opened(real(settings.openat, "openat")(directory, path, flags, mode), path, flags);
}

extern "C" int openat64(int directory, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  if (refused(flags)) return -1;
  return opened(real(settings.openat64, "openat64")(directory, path, flags, mode), path, flags);
}

extern "C" ssize_t write(int fd, const void* data, size_t size) {
  if (fails(fd, "write")) {
    errno = EIO;
    return -1;
  }
  char path[4096];
  const bool step = stepFile(fd, path);
  const ssize_t result = real(settings.write, "write")(fd, data, size);
  if (step) stepDone("write", path);
  return result;
}

extern "C" ssize_t read(int fd, void* data, size_t size) {
  char path[4096];
  if (settings.slowPath != nullptr && pathOf(fd, path) &&
      std::strstr(path, settings.slowPath) != nullptr) {
    const timespec pause{settings.slowMilliseconds / 1000,
                         settings.slowMilliseconds % 1000 * 1000000};
    ::nanosleep(&pause, nullptr);
  }
  return real(settings.read, "read")(fd, data, size);
}

extern "C" int fsync(int fd) {
  if (fails(fd, "fsync") || (isDirectory(fd) && failsWhenNamed(fd, "dirsync"))) {
    errno = EIO;
    return -1;
  }
  char path[4096];
  const bool step = stepFile(fd, path);
  const int result = real(settings.fsync, "fsync")(fd);
  if (step) stepDone("fsync", path);
  return result;
}

extern "C" int fdatasync(int fd) {
  char path[4096];
  const bool step = stepFile(fd, path);
  const int result = real(settings.fdatasync, "fdatasync")(fd);
  if (step) stepDone("fdatasync", path);
  return result;
}

extern "C" int close(int fd) {
  char path[4096];
  const bool step = stepFile(fd, path);
  const bool failing = failsWhenNamed(fd, "close");
  int result = real(settings.close, "close")(fd);
  if (failing && result == 0) {
    errno = EIO;
    result = -1;
  }
  if (step) stepDone("close", path);
  return result;
}

extern "C" int linkat(int fromDirectory, const char* from, int toDirectory, const char* to,
                      int flags) {
  const int result = real(settings.linkat, "linkat")(fromDirectory, from, toDirectory, to, flags);
  if (result == 0 && inStepDirectory(to)) stepDone("linkat", to);
  return result;
}

extern "C" int rename(const char* from, const char* to) {
  const int result = real(settings.rename, "rename")(from, to);
  if (result == 0 && inStepDirectory(to)) stepDone("rename", to);
  return result;
}

extern "C" int renameat(int fromDirectory, const char* from, int toDirectory, const char* to) {
  const int result = real(settings.renameat, "renameat")(fromDirectory, from, toDirectory, to);
  if (result == 0 && inStepDirectory(to)) stepDone("rename", to);
  return result;
}

extern "C" int renameat2(int fromDirectory, const char* from, int toDirectory, const char* to,
                         unsigned flags) {
  const int result =
      real(settings.renameat2, "renameat2")(fromDirectory, from, toDirectory, to, flags);
  if (result == 0 && inStepDirectory(to)) stepDone("rename", to);
  return result;
}

extern "C" int unlink(const char* path) {
  const int result = real(settings.unlink, "unlink")(path);
  if (result == 0 && inStepDirectory(path)) stepDone("unlink", path);
  return result;
}

extern "C" int unlinkat(int directory, const char* path, int flags) {
  const int result = real(settings.unlinkat, "unlinkat")(directory, path, flags);
  if (result == 0 && inStepDirectory(path)) stepDone("unlink", path);
  return result;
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
