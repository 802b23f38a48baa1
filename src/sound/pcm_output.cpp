// SPDX-License-Identifier: MIT
#include "sound/pcm_output.h"

#include <string>

#include "sound/song_render.h"

namespace melvane {

namespace {

// Short enough that "p" is heard at once, long enough that a busy machine does not underrun.
constexpr unsigned LatencyMicroseconds = 80'000;

[[noreturn]] void fail(const char* what, int error) {
  throw NoSoundDevice(std::string(what) + ": " + ::snd_strerror(error));
}

}  // namespace

PcmOutput::PcmOutput() {
  // Opened without waiting: a sound card another program holds is busy, not worth a wait
  // that could last for ever. The writes do wait.
  int error = ::snd_pcm_open(&pcm_, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  if (error < 0) fail("snd_pcm_open", error);
  error = ::snd_pcm_nonblock(pcm_, 0);
  if (error >= 0) {
    error = ::snd_pcm_set_params(pcm_, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, Channels,
                                 SampleRate, 1, LatencyMicroseconds);
  }
  if (error < 0) {
    ::snd_pcm_close(pcm_);
    fail("snd_pcm_set_params", error);
  }
}

PcmOutput::~PcmOutput() {
  ::snd_pcm_close(pcm_);
}

void PcmOutput::write(const std::int16_t* samples, std::size_t frames) {
  while (frames > 0) {
    const snd_pcm_sframes_t written = ::snd_pcm_writei(pcm_, samples, frames);
    if (written < 0) {
      // An underrun or a suspend is got over; other errors are the device's end.
      const int error = ::snd_pcm_recover(pcm_, static_cast<int>(written), 1);
      if (error < 0) fail("snd_pcm_writei", error);
      continue;
    }
    samples += static_cast<std::size_t>(written) * Channels;
    frames -= static_cast<std::size_t>(written);
  }
}

void PcmOutput::drain() noexcept {
  ::snd_pcm_drain(pcm_);
}

}  // namespace melvane
