// SPDX-License-Identifier: MIT
#include "sound/player_child.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sound/bank_lookup.h"
#include "sound/pcm_output.h"
#include "sound/player_report.h"
#include "sound/song_meter.h"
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

// Nothing is told when the program has let the channel go (it has stopped the song); false then.
bool tell(const std::string& record) noexcept {
  std::size_t done = 0;
  while (done < record.size()) {
    const ssize_t n = ::write(PlayerChannel, record.data() + done, record.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The song's ticks measured after each one played: a slice costs well under a millisecond (about
// 0.05 us a tick of one voice on a silent chip), far within the sound device's 80 ms of buffer.
// A ROL voice holds at most 65,535 ticks, so every song is measured within a few ticks played.
constexpr std::int64_t SliceTicks = 8192;

// Measures the song's length a slice at a time between the ticks played, so that measuring
// never holds up the sound, and tells it to the program once known; the instruments the bank
// lacks are told as soon as the copy is loaded.
class LengthTeller {
 public:
  LengthTeller(const std::string& song, const std::string& bank) : song_(song), bank_(bank) {}

  // Called after each tick written to the device.
  void measureSome() {
    if (done_) return;
    if (!meter_) {
      // Loaded only once the first tick is on its way: the first sound does not wait for it.
      meter_.emplace(song_, bank_);
      tell(missingRecords(instrumentsSoundingWrong(meter_->instruments(), song_, bank_)));
      return;
    }
    if (!meter_->advance(SliceTicks)) return;
    done_ = true;
    if (const auto length = meter_->length()) tell(lengthRecord(*length));
    meter_.reset();
  }

 private:
  const std::string& song_;
  const std::string& bank_;
  std::optional<SongMeter> meter_;
  bool done_ = false;
};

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
    LengthTeller length(*song, bank);
    std::vector<std::int16_t> samples;
    while (render.renderTick(samples)) {
      output.write(samples.data(), samples.size() / Channels);
      samples.clear();
      length.measureSome();
    }
    output.drain();
  } catch (const NoSoundDevice&) {
    return PlayerExit::NoDevice;
  }
  return PlayerExit::Finished;
}

// The song's length on a silent chip, whole; none when it cannot be played or never ends.
std::optional<std::chrono::milliseconds> lengthOf(const std::string& path,
                                                  const std::string& bank) {
  std::optional<std::string> song = readWhole(path);
  if (!song) return std::nullopt;
  SongMeter meter(std::move(*song), bank);
  while (!meter.advance(SongMeter::MostTicks)) {
  }
  return meter.length();
}

}  // namespace

PlayerExit measureSongs(const std::string& bank, const std::vector<std::string>& songs) noexcept {
  const std::string bankBytes = bank.empty() ? std::string() : readWhole(bank).value_or("");
  for (std::size_t i = 0; i < songs.size(); ++i) {
    std::optional<std::chrono::milliseconds> length;
    try {
      length = lengthOf(songs[i], bankBytes);
    } catch (const std::exception&) {
      // Out of memory on a hostile song, most likely: its length cannot be known.
    }
    if (!tell(measuredRecord(i, length))) return PlayerExit::Finished;
  }
  return PlayerExit::Finished;
}

PlayerExit playSong(const std::string& song, const std::string& bank) noexcept {
  try {
    return play(song, bank);
  } catch (const std::exception&) {
    // Out of memory on a hostile song, most likely: it is no playable song.
    return PlayerExit::NotPlayable;
  }
}

}  // namespace melvane
