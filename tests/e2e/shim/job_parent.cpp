// SPDX-License-Identifier: MIT
// Runs a program the way a shell runs a job: in a process group of its own, in the foreground
// of the terminal, with this process leading the session. Only such a job can be stopped:
// the kernel discards the stop signals of a group whose parent is outside its session.
//
//   job_parent [--nohup] program [argument...]
//
// Ends the way the program ended. With --nohup the program starts with SIGHUP ignored, as
// nohup(1) would start it, and this process ignores it too.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

int main(int argc, char** argv) {
  int first = 1;
  if (first < argc && std::strcmp(argv[first], "--nohup") == 0) {
    ::signal(SIGHUP, SIG_IGN);
    ++first;
  }
  if (first >= argc) return 127;
  const int terminal = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  // Either process may be the first to hand the terminal to the job's group.
  ::signal(SIGTTOU, SIG_IGN);
  const pid_t job = ::fork();
  if (job < 0) return 127;
  if (job == 0) {
    ::setpgid(0, 0);
    if (terminal >= 0) ::tcsetpgrp(terminal, ::getpid());
    ::signal(SIGTTOU, SIG_DFL);
    ::execv(argv[first], argv + first);
    ::_exit(127);
  }
  ::setpgid(job, job);
  if (terminal >= 0) ::tcsetpgrp(terminal, job);
  int status = 0;
  while (::waitpid(job, &status, 0) < 0) {
    if (errno != EINTR) return 127;
  }
  if (WIFSIGNALED(status)) {
    ::signal(WTERMSIG(status), SIG_DFL);
    ::raise(WTERMSIG(status));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 127;
}
