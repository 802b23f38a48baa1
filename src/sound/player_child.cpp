// SPDX-License-Identifier: MIT
#include "sound/player_child.h"

#include <fcntl.h>
#include <sys/stat.h>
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

PlayerExit playSong(const std::string& song, const std::string& bank) noexcept {
  try {
    return play(song, bank);
  } catch (const std::exception&) {
    // Out of memory on a hostile song, most likely: it is no playable song.
    return PlayerExit::NotPlayable;
  }
}

}  // namespace melvane
