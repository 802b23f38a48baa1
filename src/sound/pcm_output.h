// SPDX-License-Identifier: MIT
// ALSA's "default" playback device, open for the samples of a SongRender; closed with the object.
#pragma once

#include <alsa/asoundlib.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace melvane {

// The device cannot be opened, or failed and cannot be brought back.
class NoSoundDevice : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PcmOutput {
 public:
  // Throws NoSoundDevice.
  PcmOutput();
  ~PcmOutput();
  PcmOutput(const PcmOutput&) = delete;
  PcmOutput& operator=(const PcmOutput&) = delete;

  // Plays interleaved stereo frames, waiting while the device's buffer is full. Throws
  // NoSoundDevice.
  void write(const std::int16_t* samples, std::size_t frames);

  // Waits until everything written has been played.
  void drain() noexcept;

 private:
  snd_pcm_t* pcm_ = nullptr;
};

}  // namespace melvane
