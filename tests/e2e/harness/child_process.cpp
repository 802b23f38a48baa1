// SPDX-License-Identifier: MIT
#include "harness/child_process.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string_view>
#include <system_error>
#include <thread>

// Starts the program under test in a forked child and follows it until it ends. The parent
// prepares arguments and environment before the fork, because the child may not allocate memory. A
// close-on-exec pipe joins the two sides: it carries errno when a setup step fails and reaches end
// of file once exec succeeds, so the constructor either returns with the program started or
// throws. From then on poll() reaps the child and records its status, on which waitFor(), signal()
// and the destructor rely.
extern char** environ;

namespace melvane::e2e {
namespace {

std::vector<std::string> environmentFor(const StartOptions& options) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    const bool dropped = text.starts_with("LC_ALL=") || text.starts_with("LC_CTYPE=") ||
                         text.starts_with("LINES=") || text.starts_with("COLUMNS=");
    if (!dropped) result.emplace_back(text);
  }
  const auto set = [&result](const std::string& name, const std::string& value) {
    // The "=" keeps longer names apart: setting TERM leaves TERMINFO in place. Erasing first lets
    // the last value for a name win, so options.environment can replace the TERM and LANG set
    // here.
    std::erase_if(result, [&](const std::string& entry) { return entry.starts_with(name + "="); });
    result.push_back(name + "=" + value);
  };
  set("TERM", "xterm-256color");
  set("LANG", "C.UTF-8");
  for (const auto& [name, value] : options.environment) set(name, value);
  return result;
}

// The pointers lead into the strings, so texts must outlive them unchanged; execve needs the null
// at the end.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

[[noreturn]] void sendErrnoAndExit(int errorPipe) {
  // Saved before write can change it. _exit then skips the exit handlers and stdio buffers copied
  // from the parent.
  const int error = errno;
  (void)!::write(errorPipe, &error, sizeof error);
  ::_exit(127);
}

// Between fork and exec only async-signal-safe calls; a failure sends errno up the pipe.
[[noreturn]] void becomeProgram(const StartOptions& options, const char* program, char* const* argv,
                                char* const* envp, const char* directory,
                                std::array<int, 3> standardFds, int controllingTerminal,
                                int errorPipe) {
  const auto fail = [errorPipe] { sendErrnoAndExit(errorPipe); };
  // The child now leads a session and a process group numbered by its own pid. TIOCSCTTY needs the
  // first, the destructor's kill of -pid_ the second.
  if (::setsid() < 0) fail();
  if (controllingTerminal >= 0 && ::ioctl(controllingTerminal, TIOCSCTTY, 0) < 0) fail();
  for (int fd = 0; fd < 3; ++fd) {
    // dup2 onto itself would keep close-on-exec set.
    const int done = standardFds[fd] == fd ? ::fcntl(fd, F_SETFD, 0) : ::dup2(standardFds[fd], fd);
    if (done < 0) fail();
  }
  // A program killed by a signal in a test leaves no core file in its directory.
  const rlimit noCore{0, 0};
  if (::setrlimit(RLIMIT_CORE, &noCore) < 0) fail();
  if (options.fileSizeLimit) {
    const rlimit size{*options.fileSizeLimit, *options.fileSizeLimit};
    if (::setrlimit(RLIMIT_FSIZE, &size) < 0) fail();
  }
  if (options.user) {
    // The user goes last: once the superuser's rights are gone, setgroups and setgid would be
    // refused.
    if (::setgroups(0, nullptr) < 0 || ::setgid(options.user->second) < 0 ||
        ::setuid(options.user->first) < 0) {
      fail();
    }
  }
  if (*directory != '\0' && ::chdir(directory) < 0) fail();
  // Dispositions and the mask are inherited through exec; the test runner may have changed them.
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &defaults, nullptr);
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execve(program, argv, envp);
  sendErrnoAndExit(errorPipe);
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    reset();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void UniqueFd::reset() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

UniqueFd openFile(const std::filesystem::path& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), path.string());
  return UniqueFd(fd);
}

UniqueFd closedPipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) < 0) throw std::system_error(errno, std::generic_category());
  ::close(ends[0]);
  return UniqueFd(ends[1]);
}

ChildProcess::ChildProcess(const StartOptions& options, std::array<int, 3> standardFds,
                           int controllingTerminal) {
  std::vector<std::string> arguments = {options.program.string()};
  arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
  std::vector<std::string> environment = environmentFor(options);
  const std::vector<char*> argv = pointersTo(arguments);
  const std::vector<char*> envp = pointersTo(environment);
  const std::string directory = options.directory.string();

  int errorPipe[2];
  if (::pipe2(errorPipe, O_CLOEXEC) < 0) throw std::system_error(errno, std::generic_category());
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(errorPipe[0]);
    becomeProgram(options, argv[0], argv.data(), envp.data(), directory.c_str(), standardFds,
                  controllingTerminal, errorPipe[1]);
  }
  const int forkError = errno;
  ::close(errorPipe[1]);
  if (pid_ < 0) {
    ::close(errorPipe[0]);
    throw std::system_error(forkError, std::generic_category(), "fork");
  }
  int error = 0;
  ssize_t got;
  // Blocks until exec closes the child's end or an errno arrives. The parent's own writing end had
  // to be closed first, or end of file would never come.
  do {
    got = ::read(errorPipe[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  ::close(errorPipe[0]);
  if (got > 0) {
    // The destructor does not run when the constructor throws, so the failed child is reaped here.
    waitFor(kDefaultTimeout);
    throw std::system_error(error, std::generic_category(), "cannot start " + arguments[0]);
  }
}

ChildProcess::~ChildProcess() {
  // Once reaped, the pid may belong to another process, so an ended child gets no signal.
  if (poll() != ExitStatus::running()) return;
  ::kill(-pid_, SIGKILL);
  int ignored;
  while (::waitpid(pid_, &ignored, 0) < 0 && errno == EINTR) {
  }
}

ExitStatus ChildProcess::poll() {
  if (status_ != ExitStatus::running()) return status_;
  int raw = 0;
  rusage usage{};
  if (::wait4(pid_, &raw, WNOHANG, &usage) == pid_) {
    if (WIFEXITED(raw)) status_ = ExitStatus::exited(WEXITSTATUS(raw));
    if (WIFSIGNALED(raw)) status_ = ExitStatus::killedBy(WTERMSIG(raw));
    // With 1 s 250000 us of user time and 0 s 500000 us of system time, the sum below is 1750000
    // us.
    const auto microseconds = [](const timeval& t) {
      return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
    };
    cpuTime_ = microseconds(usage.ru_utime) + microseconds(usage.ru_stime);
  }
  return status_;
}

// The status is polled before the clock is read, so a zero or negative timeout still checks once.
// When time runs out the child is left running.
ExitStatus ChildProcess::waitFor(Duration timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (poll() == ExitStatus::running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  return status_;
}

// Reaches the child alone, not its group. An ended child that is not yet reaped keeps its pid, so
// the signal cannot hit a stranger.
void ChildProcess::signal(int signal) const {
  if (status_ == ExitStatus::running()) ::kill(pid_, signal);
}

}  // namespace melvane::e2e
