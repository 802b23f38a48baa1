// SPDX-License-Identifier: MIT
#include "sound/play_status.h"

namespace melvane {

namespace {

// Null stands for a status with nothing to show: Finished leaves the switch that way, and
// statusLine() makes an empty line of it.
const StatusWording* wordingOf(PlayStatus status) noexcept {
  switch (status) {
    case PlayStatus::Playing:
      return &PlayingWording;
    case PlayStatus::NotPlayable:
      return &NotPlayableWording;
    case PlayStatus::NoBank:
      return &NoBankWording;
    case PlayStatus::NoDevice:
      return &NoDeviceWording;
    case PlayStatus::NoSound:
      return &NoSoundWording;
    case PlayStatus::Finished:
      break;
  }
  return nullptr;
}

}  // namespace

std::string statusLine(PlayStatus status, std::string_view name) {
  const StatusWording* wording = wordingOf(status);
  if (wording == nullptr) return {};
  // Only the name is cut, by bytes, so the tail stays whole. Lead and tail together must fit in
  // StatusWidth: the subtraction is unsigned and would wrap round, leaving the name uncut.
  const std::size_t room = StatusWidth - wording->lead.size() - wording->tail.size();
  std::string line(wording->lead);
  line += name.substr(0, room);
  line += wording->tail;
  return line;
}

bool ringsBell(PlayStatus status) noexcept {
  return status != PlayStatus::Playing && status != PlayStatus::Finished;
}

}  // namespace melvane
