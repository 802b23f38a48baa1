// SPDX-License-Identifier: MIT
#include "sound/player_child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <optional>
#include <vector>

#include "sound/pcm_output.h"
#include "sound/song_render.h"

namespace melvane {

namespace {

// Songs and banks are a few kilobytes to a few hundred; anything far larger is no song.
constexpr off_t LargestFile = 4 << 20;

// The handlers the program installed write into its own pipes: they must not run here.
void takeDefaultSignals() noexcept {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  for (int signo = 1; signo < NSIG; ++signo) {
    if (signo != SIGKILL && signo != SIGSTOP) ::sigaction(signo, &standard, nullptr);
  }
  // A sound server that goes away is a failing device, told by EPIPE, not a crash.
  ::signal(SIGPIPE, SIG_IGN);
}

// The player never reads or writes the terminal, and holds none of the program's files open.
void leaveTerminal() noexcept {
  const int null = ::open("/dev/null", O_RDWR);
  for (int fd = 0; fd <= 2; ++fd) {
    if (null < 0) {
      ::close(fd);
    } else if (null != fd) {
      ::dup2(null, fd);
    }
  }
  ::close_range(3, ~0U, 0);
}

// The whole of a regular file, or nothing when it cannot be read or is too large.
std::optional<std::string> readWhole(const std::string& path) {
  // Without waiting: opening a FIFO for reading would wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat about {};
  std::optional<std::string> bytes;
  if (::fstat(fd, &about) == 0 && S_ISREG(about.st_mode) && about.st_size <= LargestFile) {
    bytes.emplace(static_cast<std::size_t>(about.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes->size()) {
      const ssize_t n = ::read(fd, bytes->data() + done, bytes->size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    bytes->resize(done);
  }
  ::close(fd);
  return bytes;
}

PlayerExit play(const std::string& songPath, const std::string& bankPath) {
  const std::optional<std::string> song = readWhole(songPath);
  if (!song) return PlayerExit::NotPlayable;
  SongRender render;
  const std::string bank = bankPath.empty() ? std::string() : readWhole(bankPath).value_or("");
  switch (render.load(*song, bank)) {
    case SongLoad::NotPlayable:
      return PlayerExit::NotPlayable;
    case SongLoad::NoBank:
      return PlayerExit::NoBank;
    case SongLoad::Ready:
      break;
  }
  try {
    PcmOutput output;
    std::vector<std::int16_t> samples;
    while (render.renderTick(samples)) {
      output.write(samples.data(), samples.size() / Channels);
      samples.clear();
    }
    output.drain();
  } catch (const NoSoundDevice&) {
    return PlayerExit::NoDevice;
  }
  return PlayerExit::Finished;
}

}  // namespace

void runPlayer(const std::string& song, const std::string& bank, pid_t parent) {
  takeDefaultSignals();
  // Should the program die, the song ends with it. It may have died before this was asked for.
  // SIGKILL, as the program stops its player with itself: a stopped player keeps any other
  // signal pending.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(static_cast<int>(PlayerExit::NotPlayable));
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  leaveTerminal();
  // A hostile song that crashes the player leaves no core file in the user's directory.
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);

  PlayerExit end = PlayerExit::NotPlayable;
  try {
    end = play(song, bank);
  } catch (const std::exception&) {
    // Out of memory on a hostile song, most likely: it is no playable song.
  }
  // _exit: the parent's atexit handlers and buffered output are not the player's to run.
  ::_exit(static_cast<int>(end));
}

PlayStatus statusOfPlayer(int waitStatus) noexcept {
  if (!WIFEXITED(waitStatus)) return PlayStatus::NotPlayable;
  switch (static_cast<PlayerExit>(WEXITSTATUS(waitStatus))) {
    case PlayerExit::Finished:
      return PlayStatus::Finished;
    case PlayerExit::NoBank:
      return PlayStatus::NoBank;
    case PlayerExit::NoDevice:
      return PlayStatus::NoDevice;
    case PlayerExit::NotPlayable:
      break;
  }
  return PlayStatus::NotPlayable;
}

}  // namespace melvane
