// SPDX-License-Identifier: MIT
#include "harness/other_user.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <system_error>

namespace melvane::e2e {

namespace fs = std::filesystem;

namespace {

// What the child found: which question failed (0 none) and its errno.
struct Answer {
  int question = 0;
  int error = 0;
};

// Counted from 1, so that the 0 of a fresh Answer keeps meaning that nothing was refused.
enum Question { Become = 1, Start, WorkIn };

// Between fork and _exit only async-signal-safe calls.
[[noreturn]] void askAs(UserAndGroup user, const char* program, const char* directory,
                        int answerPipe) {
  Answer answer;
  // The order matters: once setuid() has given up the superuser's rights, the process may no
  // longer change its groups. The first step to fail ends the chain and leaves its errno.
  if (::setgroups(0, nullptr) < 0 || ::setgid(user.second) < 0 || ::setuid(user.first) < 0) {
    answer = {Become, errno};
  } else if (::access(program, X_OK) < 0) {
    // access() judges by the real user and group, which the calls above have changed, so the
    // answer is the other user's.
    answer = {Start, errno};
  } else if (::access(directory, R_OK | W_OK | X_OK) < 0) {
    answer = {WorkIn, errno};
  }
  (void)!::write(answerPipe, &answer, sizeof answer);
  ::_exit(0);
}

}  // namespace

fs::path copyProgramInto(const fs::path& program, const fs::path& directory) {
  const fs::path copy = directory / program.filename();
  fs::copy_file(program, copy, fs::copy_options::overwrite_existing);
  // Set explicitly, so that neither the source's mode nor the umask decides whether another user
  // can run the copy.
  fs::permissions(copy, fs::perms(0755));
  return copy;
}

std::string refusalAs(UserAndGroup user, const fs::path& program, const fs::path& directory) {
  std::array<int, 2> answerPipe{};
  if (::pipe2(answerPipe.data(), O_CLOEXEC) < 0) {
    throw std::system_error(errno, std::generic_category(), "pipe2");
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(answerPipe[0]);
    askAs(user, program.c_str(), directory.c_str(), answerPipe[1]);
  }
  // Kept now, because the close() calls that follow may overwrite errno before it is thrown.
  const int forkError = errno;
  ::close(answerPipe[1]);
  Answer answer;
  ssize_t got = -1;
  if (child > 0) {
    do {
      // The parent has closed its writing end, so a child that dies without answering yields end
      // of file here rather than a read that blocks for ever.
      got = ::read(answerPipe[0], &answer, sizeof answer);
    } while (got < 0 && errno == EINTR);
    int status = 0;
    // Reaps the child whatever it answered, so that no zombie stays behind for the test.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  ::close(answerPipe[0]);
  // Thrown only after both ends of the pipe are closed, so nothing leaks when fork() fails.
  if (child < 0) throw std::system_error(forkError, std::generic_category(), "fork");
  if (got != static_cast<ssize_t>(sizeof answer)) return "no answer from the child asking";

  const std::string who = "user " + std::to_string(user.first);
  const std::string why = answer.error != 0 ? std::string(": ") + ::strerror(answer.error) : "";
  switch (answer.question) {
    case Become:
      return "cannot become " + who + why;
    case Start:
      return who + " cannot start " + program.string() + why;
    case WorkIn:
      return who + " cannot work in " + directory.string() + why;
    default:
      return {};
  }
}

}  // namespace melvane::e2e
