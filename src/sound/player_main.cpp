// SPDX-License-Identifier: MIT
// melvane-player SONG BANK: plays the song with the instrument bank (BANK empty when there is
// none) on ALSA's default device, and ends with a PlayerExit status. melvane-player --measure
// BANK SONG...: measures the songs' lengths alone, without a sound device, and tells each.
// melvane-player --sandbox: locks itself down as it does before it parses a song, and prints
// which of the protections hold on this machine. The program's keeper of each song starts it,
// with the terminal and the program's files already out of reach, and the writing end of its
// channel to the program at descriptor 3.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "sound/player_child.h"
#include "sound/player_lockdown.h"

namespace {

int sayWhatHolds() {
  for (const std::string& line : melvane::protectionLines(melvane::lockDown({}))) {
    std::puts(line.c_str());
  }
  return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 74;  // EX_IOERR
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--sandbox") return sayWhatHolds();
  const bool measure = argc >= 3 && std::string_view(argv[1]) == "--measure";
  if (argc != 3 && !measure) {
    std::fputs(
        "usage: melvane-player SONG BANK\n       melvane-player --measure BANK SONG...\n"
        "       melvane-player --sandbox\n",
        stderr);
    return 64;  // EX_USAGE
  }
  // The channel's end tells the program that the player has ended: nothing it starts (a plugin
  // of ALSA's) may hold it open beyond.
  ::fcntl(melvane::PlayerChannel, F_SETFD, FD_CLOEXEC);
  // A sound server that goes away is a failing device, told by EPIPE, not a crash.
  ::signal(SIGPIPE, SIG_IGN);
  // A hostile song that crashes the player leaves no core file in the user's directory.
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);
  if (measure) {
    const std::vector<std::string> songs(argv + 3, argv + argc);
    return static_cast<int>(melvane::measureSongs(argv[2], songs));
  }
  return static_cast<int>(melvane::playSong(argv[1], argv[2]));
}
