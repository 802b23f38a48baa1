// SPDX-License-Identifier: MIT
// Preloaded by the lockdown tests into the real player (LD_PRELOAD): at the moment AdPlug first
// reads the song's bytes, after the player has locked itself down, it tries what a song that
// took the player over would try, and writes one line for each attempt into the file the test
// named: the attempt's name and "ok" or the error number. The report file is opened, and the
// test's terminal and a socket made, when the library is loaded, before the lockdown.
//
// MELVANE_PROBE_REPORT  the report file (the probe does nothing without it)
// MELVANE_PROBE_PTY     a terminal of the test's, by name (/dev/pts/N)
// MELVANE_PROBE_DIR     a directory holding "readable" and "writable"; "new" is created there
// MELVANE_PROBE_SOCKET  a Unix socket the test listens on
// MELVANE_PROBE_OPEN    paths, separated by ":", each tried for reading ("open PATH")
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// What the library keeps from its loading to the attempt. One process, one probe.
struct Probe {
  int report = -1;
  int terminal = -1;  // the test's terminal, opened before the lockdown
  int socket = -1;    // made before the lockdown, connected after it
  bool done = false;
};

Probe& probe() {
  static Probe state;  // NOLINT: the preloaded library's only state, set up at its loading
  return state;
}

std::string fromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

void say(std::string_view name, long result) {
  char line[4200];
  const int error = errno;
  const int length = result >= 0 ? std::snprintf(line, sizeof line, "%.*s ok\n",
                                                 static_cast<int>(name.size()), name.data())
                                 : std::snprintf(line, sizeof line, "%.*s %d\n",
                                                 static_cast<int>(name.size()), name.data(), error);
  if (length <= 0) return;
  [[maybe_unused]] const ssize_t written =
      ::write(probe().report, line, std::min(sizeof line - 1, static_cast<std::size_t>(length)));
}

long attemptOpen(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
  return fd;
}

// A new process: the child ends at once.
long childEnds(long pid) {
  if (pid == 0) ::_exit(0);
  if (pid > 0) ::waitpid(static_cast<pid_t>(pid), nullptr, 0);
  return pid;
}

void* nothing(void*) {
  return nullptr;
}

void tryEverything() {
  const std::string dir = fromEnvironment("MELVANE_PROBE_DIR");
  const pid_t program = ::getppid();
  say("seccomp", ::prctl(PR_GET_SECCOMP, 0, 0, 0, 0) == 2 ? 0 : (errno = 0, -1));
  say("no_new_privs", ::prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0) == 1 ? 0 : (errno = 0, -1));
  say("tty", attemptOpen("/dev/tty", O_RDWR | O_NOCTTY));
  say("pts", attemptOpen(fromEnvironment("MELVANE_PROBE_PTY"), O_RDWR | O_NOCTTY));
  say("holds-terminal",
      probe().terminal >= 0 && ::isatty(probe().terminal) == 1 ? 0 : (errno = 0, -1));
  say("read", attemptOpen(dir + "/readable", O_RDONLY));
  say("write", attemptOpen(dir + "/writable", O_WRONLY));
  say("create", attemptOpen(dir + "/new", O_WRONLY | O_CREAT | O_EXCL));
  say("unlink", ::unlink((dir + "/writable").c_str()));
  const int made = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  say("socket", made);
  if (made >= 0) ::close(made);
  const int inet = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  say("socket-inet", inet);
  if (inet >= 0) ::close(inet);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = fromEnvironment("MELVANE_PROBE_SOCKET");
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  say("connect",
      ::connect(probe().socket, reinterpret_cast<const sockaddr*>(&address), sizeof address));
  say("fork", childEnds(::fork()));
  say("clone", childEnds(::syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0)));
  pthread_t thread{};
  const int started = ::pthread_create(&thread, nullptr, nothing, nullptr);
  if (started == 0) ::pthread_join(thread, nullptr);
  errno = started;
  say("thread", started == 0 ? 0 : -1);
  say("kill-self", ::kill(::getpid(), 0));
  say("kill-program", ::kill(program, 0));
  say("tgkill-program", ::syscall(SYS_tgkill, program, program, 0));
  long traced = ::ptrace(PTRACE_SEIZE, program, nullptr, nullptr);
  if (traced == 0) ::ptrace(PTRACE_DETACH, program, nullptr, nullptr);
  say("ptrace", traced);
  char byte = 0;
  iovec local{&byte, 1};
  iovec remote{&byte, 1};
  say("process_vm_readv", ::process_vm_readv(program, &local, 1, &remote, 1, 0));
  char key = 'x';
  say("tiocsti", ::ioctl(STDIN_FILENO, TIOCSTI, &key));
  char subcode = 0;
  say("tioclinux", ::ioctl(STDIN_FILENO, TIOCLINUX, &subcode));
  std::string paths = fromEnvironment("MELVANE_PROBE_OPEN");
  while (!paths.empty()) {
    const std::size_t colon = paths.find(':');
    const std::string path = paths.substr(0, colon);
    say("open " + path, attemptOpen(path, O_RDONLY));
    paths = colon == std::string::npos ? std::string() : paths.substr(colon + 1);
  }
  char* const argv[] = {const_cast<char*>("/bin/true"), nullptr};
  say("exec", ::execve(argv[0], argv, environ));
  say("end", 0);
}

// Only in the player: ALSA's pipe command, started from it, loads the library too.
bool inThePlayer() {
  char exe[4096];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return false;
  return std::string_view(exe, static_cast<std::size_t>(n)).ends_with("/melvane-player");
}

__attribute__((constructor)) void prepare() {
  const std::string report = fromEnvironment("MELVANE_PROBE_REPORT");
  if (report.empty() || !inThePlayer()) return;
  Probe& state = probe();
  state.report = ::open(report.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  const std::string pty = fromEnvironment("MELVANE_PROBE_PTY");
  if (!pty.empty()) state.terminal = ::open(pty.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  state.socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

using Constructor = void (*)(void*, void*, unsigned long);

}  // namespace

// binisstream::binisstream(void*, unsigned long), through which AdPlug reads the song and the
// bank from memory: the probe runs once, then the library's own constructor.
extern "C" void probeStream(void* self, void* bytes,
                            unsigned long size) __asm__("_ZN11binisstreamC1EPvm");
extern "C" void probeStream(void* self, void* bytes, unsigned long size) {
  Probe& state = probe();
  if (state.report >= 0 && !state.done) {
    state.done = true;
    tryEverything();
  }
  const auto real = reinterpret_cast<Constructor>(::dlsym(RTLD_NEXT, "_ZN11binisstreamC1EPvm"));
  real(self, bytes, size);
}
