// SPDX-License-Identifier: MIT
// Hearing the song preview without a sound card, through ALSA's own configuration: for the
// players started from a test, "default" is a file plugin writing into a file or a FIFO of the
// test (its slave, the null device, takes sound faster than it plays), or a device that does
// not exist. A FIFO holds the player once full, so draining it at about the pace of a sound
// card makes the player play in about real time. Header-only: the unit tests, the end-to-end
// tests and the benchmarks all use it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "support/song_fixtures.h"

namespace melvane::testing {

inline constexpr int BytesPerSecond = 44100 * 2 * 2;  // 16-bit stereo

// How many bytes of sound a song of that many ticks gives: the tick on which it ends sounds too.
inline int bytesOfSong(int ticks) {
  return (ticks + 1) * BytesPerSecond / SongTicksPerSecond;
}

// The share of 16-bit samples louder than a quiet hum.
inline double loudShare(std::string_view pcm) {
  const std::size_t samples = pcm.size() / 2;
  std::size_t loud = 0;
  for (std::size_t i = 0; i < samples; ++i) {
    std::int16_t sample = 0;
    std::memcpy(&sample, pcm.data() + 2 * i, 2);
    if (sample > 1000 || sample < -1000) ++loud;
  }
  return samples == 0 ? 0 : static_cast<double>(loud) / static_cast<double>(samples);
}

// ALSA's configuration with its "default" device defined by `device`. The site's and the
// user's files, which the system configuration loads through its hooks, could redefine the
// device, so the hooks are taken out.
inline std::string alsaConfig(std::string_view device) {
  return "<confdir:alsa.conf>\npcm.!default {\n" + std::string(device) + "\n}\n!@hooks []\n";
}

// The device that writes the raw sound into the file (or FIFO) at `path`.
inline std::string captureDevice(std::string_view path) {
  return "type file\nslave.pcm \"null\"\nfile \"" + std::string(path) + "\"\nformat \"raw\"";
}

// A sound card that is not there.
inline constexpr std::string_view NoSuchDevice = "type hw\ncard 31";

// A FIFO the file plugin writes into, read by the test.
class Fifo {
 public:
  explicit Fifo(std::string path) : path_(std::move(path)) {
    if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    // Opened first, so that the plugin's opening does not wait; without blocking, as no writer
    // is there yet.
    fd_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error("cannot open the FIFO");
  }
  ~Fifo() { ::close(fd_); }
  Fifo(const Fifo&) = delete;
  Fifo& operator=(const Fifo&) = delete;

  const std::string& path() const noexcept { return path_; }
  int fd() const noexcept { return fd_; }

  // Reads until `count` bytes have come or the writer has gone.
  std::string read(std::size_t count) {
    std::string bytes;
    char buffer[65536];
    while (bytes.size() < count) {
      pollfd watch{fd_, POLLIN, 0};
      if (::poll(&watch, 1, 20'000) != 1) break;
      const ssize_t n = ::read(fd_, buffer, std::min(sizeof buffer, count - bytes.size()));
      if (n < 0 && errno == EAGAIN) continue;
      if (n <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
  }

  // Reads what is left, up to the writer's end; nothing when a writer still holds the FIFO.
  std::optional<std::string> readToEnd() {
    std::string bytes;
    char buffer[65536];
    for (;;) {
      pollfd watch{fd_, POLLIN, 0};
      if (::poll(&watch, 1, 20'000) != 1) return std::nullopt;
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n == 0) return bytes;
      if (n < 0 && errno == EAGAIN) continue;
      if (n < 0) return std::nullopt;
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
  }

  std::size_t capacity() const { return static_cast<std::size_t>(::fcntl(fd_, F_GETPIPE_SZ)); }

 private:
  std::string path_;
  int fd_ = -1;
};

// A FIFO drained on a thread of its own as a sound card takes sound, `pace` times as fast as
// real time: the players that write into it play at about that pace, one after the other.
class PacedListener {
 public:
  // A little faster than real time, so that the tests of whole songs are quick.
  static constexpr double DefaultPace = 1.5;

  explicit PacedListener(std::string path, double pace = DefaultPace)
      : fifo_(std::move(path)),
        rate_(BytesPerSecond * pace),
        thread_([this](std::stop_token stop) { listen(stop); }) {}
  PacedListener(const PacedListener&) = delete;
  PacedListener& operator=(const PacedListener&) = delete;

  const std::string& path() const noexcept { return fifo_.path(); }

  // Every byte taken so far.
  std::string sound() const {
    const std::lock_guard lock(mutex_);
    return sound_;
  }
  std::size_t bytes() const {
    const std::lock_guard lock(mutex_);
    return sound_.size();
  }
  // Whether a player holds the FIFO open (as far as the last look could tell).
  bool writerPresent() const noexcept { return writer_; }
  // How many times a writer has let the FIFO go.
  int writersGone() const noexcept { return writersGone_; }

 private:
  using Clock = std::chrono::steady_clock;

  void listen(const std::stop_token& stop) {
    constexpr auto Step = std::chrono::milliseconds(5);
    // At most a tenth of a second of sound at once, as from a sound card's buffer.
    const double most = rate_ / 10;
    double allowance = 0;
    auto last = Clock::now();
    char buffer[65536];
    while (!stop.stop_requested()) {
      const auto now = Clock::now();
      allowance =
          std::min(most, allowance + rate_ * std::chrono::duration<double>(now - last).count());
      last = now;
      const auto room = std::min(sizeof buffer, static_cast<std::size_t>(allowance));
      if (room > 0) {
        const ssize_t n = ::read(fifo_.fd(), buffer, room);
        if (n > 0) {
          const std::lock_guard lock(mutex_);
          sound_.append(buffer, static_cast<std::size_t>(n));
          allowance -= static_cast<double>(n);
          writer_ = true;
        } else if (n == 0) {
          if (writer_.exchange(false)) ++writersGone_;
        } else if (errno == EAGAIN) {
          writer_ = true;
        }
      }
      std::this_thread::sleep_for(Step);
    }
  }

  Fifo fifo_;
  double rate_;
  mutable std::mutex mutex_;
  std::string sound_;
  std::atomic<bool> writer_ = false;
  std::atomic<int> writersGone_ = 0;
  std::jthread thread_;  // last: it stops and is joined before the rest goes
};

}  // namespace melvane::testing
