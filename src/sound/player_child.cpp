// SPDX-License-Identifier: MIT
#include "sound/player_child.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "sound/bank_lookup.h"
#include "sound/pcm_output.h"
#include "sound/player_lockdown.h"
#include "sound/player_report.h"
#include "sound/song_meter.h"
#include "sound/song_render.h"

namespace melvane {

namespace {

// Songs and banks are a few kilobytes to a few hundred; anything far larger is no song.
constexpr off_t LargestFile = 4 << 20;

// How long one song may hold the measuring.
constexpr std::chrono::milliseconds MeasureLimit{2000};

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
  const std::string bank = bankPath.empty() ? std::string() : readWhole(bankPath).value_or("");
  // The device is set up whole before the lockdown: ALSA's plugins open what they need (a sound
  // server's socket, a file, a pipe's command) while it is.
  std::optional<PcmOutput> output;
  try {
    output.emplace();
  } catch (const NoSoundDevice&) {
    // Told only for a song that could be played: an unplayable one is told as such first.
  }
  dropTerminals();
  lockDown({});
  SongRender render;
  switch (render.load(*song, bank)) {
    case SongLoad::NotPlayable:
      return PlayerExit::NotPlayable;
    case SongLoad::NoBank:
      return PlayerExit::NoBank;
    case SongLoad::Ready:
      break;
  }
  if (!output) return PlayerExit::NoDevice;
  try {
    LengthTeller length(*song, bank);
    std::vector<std::int16_t> samples;
    while (render.renderTick(samples)) {
      output->write(samples.data(), samples.size() / Channels);
      samples.clear();
      length.measureSome();
    }
    output->drain();
  } catch (const NoSoundDevice&) {
    return PlayerExit::NoDevice;
  }
  return PlayerExit::Finished;
}

// The song's length on a silent chip, whole; none when it cannot be played or never ends.
std::optional<std::chrono::milliseconds> lengthOfSong(const std::string& path,
                                                      const std::string& bank) {
  std::optional<std::string> song = readWhole(path);
  if (!song) return std::nullopt;
  SongMeter meter(std::move(*song), bank);
  while (!meter.advance(SongMeter::MostTicks)) {
  }
  return meter.length();
}

// One song measured on a thread of its own, so that the measuring can give it up: AdPlug's
// loader takes seconds over some songs (tens of thousands of instruments), and cannot be
// interrupted.
struct Measuring {
  std::mutex mutex;
  std::condition_variable over;
  bool done = false;
  std::optional<std::chrono::milliseconds> length;
  pid_t thread = 0;
};

// Measures songs in turn, none for longer than `limit`: a song not measured by then has no
// length. Its thread is left to finish at the lowest priority, a few at most at a time.
class SongMeasurer {
 public:
  // Songs given up on that may still be loading at once; the next song waits for one of them.
  static constexpr std::size_t MostGivenUp = 4;

  SongMeasurer(std::string bank, std::chrono::milliseconds limit)
      : bank_(std::make_shared<const std::string>(std::move(bank))), limit_(limit) {}

  std::optional<std::chrono::milliseconds> lengthOf(const std::string& path) {
    makeRoom();
    auto measuring = std::make_shared<Measuring>();
    std::thread thread;
    try {
      thread = std::thread([measuring, bank = bank_, path] {
        std::optional<std::chrono::milliseconds> length;
        {
          const std::lock_guard lock(measuring->mutex);
          measuring->thread = ::gettid();
        }
        try {
          length = lengthOfSong(path, *bank);
        } catch (const std::exception&) {
          // Out of memory on a hostile song, most likely: its length cannot be known.
        }
        const std::lock_guard lock(measuring->mutex);
        measuring->length = length;
        measuring->done = true;
        measuring->over.notify_all();
      });
    } catch (const std::system_error&) {
      // No thread to be had: measured here, without the limit.
      return lengthOfSong(path, *bank_);
    }
    std::unique_lock lock(measuring->mutex);
    if (measuring->over.wait_for(lock, limit_, [&] { return measuring->done; })) {
      lock.unlock();
      thread.join();
      return measuring->length;
    }
    if (measuring->thread != 0)
      ::setpriority(PRIO_PROCESS, static_cast<id_t>(measuring->thread), 19);
    lock.unlock();
    thread.detach();
    givenUp_.push_back(std::move(measuring));
    return std::nullopt;
  }

  // Whether a song given up on may still be loading.
  bool anyGivenUp() {
    forgetFinished();
    return !givenUp_.empty();
  }

 private:
  void forgetFinished() {
    std::erase_if(givenUp_, [](const std::shared_ptr<Measuring>& measuring) {
      const std::lock_guard lock(measuring->mutex);
      return measuring->done;
    });
  }

  void makeRoom() {
    forgetFinished();
    while (givenUp_.size() >= MostGivenUp) {
      Measuring& oldest = *givenUp_.front();
      std::unique_lock lock(oldest.mutex);
      oldest.over.wait(lock, [&] { return oldest.done; });
      lock.unlock();
      forgetFinished();
    }
  }

  std::shared_ptr<const std::string> bank_;
  std::chrono::milliseconds limit_;
  std::vector<std::shared_ptr<Measuring>> givenUp_;
};

}  // namespace

PlayerExit measureSongs(const std::string& bank, const std::vector<std::string>& songs) noexcept {
  try {
    std::vector<std::string> readable = songs;
    if (!bank.empty()) readable.push_back(bank);
    dropTerminals();
    lockDown(readable);
    SongMeasurer measurer(bank.empty() ? std::string() : readWhole(bank).value_or(""),
                          MeasureLimit);
    for (std::size_t i = 0; i < songs.size(); ++i) {
      std::optional<std::chrono::milliseconds> length;
      try {
        length = measurer.lengthOf(songs[i]);
      } catch (const std::exception&) {
        // Out of memory on a hostile song, most likely: its length cannot be known.
      }
      if (!tell(measuredRecord(i, length))) break;
    }
    // A song given up on may still be in AdPlug's loader, on its thread: the process ends
    // without running the destructors of what that thread may be using.
    if (measurer.anyGivenUp()) std::_Exit(static_cast<int>(PlayerExit::Finished));
  } catch (const std::exception&) {
    // Out of memory before the first song: none can be measured, and none is told.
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
