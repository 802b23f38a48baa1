// SPDX-License-Identifier: MIT
#include "preview/status_words.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace melvane {

namespace {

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
    case PlayStatus::CannotStart:
      return &CannotStartWording;
    case PlayStatus::Finished:
      break;
  }
  return nullptr;
}

// lead + name + tail, the name cut to what the row leaves it.
std::string lineOf(std::string_view lead, std::string_view name, std::string_view tail) {
  const std::size_t room = StatusWidth - lead.size() - tail.size();
  std::string line(lead);
  line += name.substr(0, room);
  line += tail;
  return line;
}

// A time as minutes and two digits of seconds; the minutes take as many digits as they need.
std::string minutesAndSeconds(std::chrono::seconds time) {
  const long long total = time.count() < 0 ? 0 : time.count();
  const long long seconds = total % 60;
  std::string text = std::to_string(total / 60);
  text += ':';
  text += static_cast<char>('0' + seconds / 10);
  text += static_cast<char>('0' + seconds % 10);
  return text;
}

// The format with its numbers and text filled in, kept whole.
template <typename... Values>
std::string formatted(const char* format, Values... values) {
  std::array<char, 96> text{};
  const int size = std::snprintf(text.data(), text.size(), format, values...);
  return {text.data(), std::min(static_cast<std::size_t>(std::max(size, 0)), text.size() - 1)};
}

std::string andMore(std::size_t count) {
  return formatted("and %zu more", count);
}

// A time as minutes and seconds, and from an hour on as hours, minutes and seconds: "3:41",
// "1:02:05".
std::string hoursMinutesAndSeconds(std::chrono::seconds time) {
  const long long total = time.count() < 0 ? 0 : time.count();
  constexpr long long Hour = 3600;
  if (total < Hour) return minutesAndSeconds(time);
  return formatted("%lld:%02lld:%02lld", total / Hour, total % Hour / 60, total % 60);
}

}  // namespace

std::string taggedLengthLine(std::size_t tagged, std::chrono::milliseconds total,
                             std::size_t unknown) {
  if (tagged == 0) return "No song tagged";
  const std::string time = hoursMinutesAndSeconds(std::chrono::floor<std::chrono::seconds>(total));
  const char* const all = time.c_str();
  if (unknown == 0) {
    return tagged == 1 ? formatted("1 song tagged, %s in all", all)
                       : formatted("%zu songs tagged, %s in all", tagged, all);
  }
  return tagged == 1
             ? formatted("1 song tagged, %s in all, %zu cannot be played", all, unknown)
             : formatted("%zu songs tagged, %s in all, %zu cannot be played", tagged, all, unknown);
}

std::string measuringLine(std::size_t found, std::size_t of) {
  return formatted("Measuring %zu of %zu songs", found, of);
}

std::string statusLine(PlayStatus status, std::string_view name, std::string_view reason) {
  const StatusWording* wording = wordingOf(status);
  if (wording == nullptr) return {};
  if (status != PlayStatus::CannotStart) return lineOf(wording->lead, name, wording->tail);
  constexpr std::size_t DosName = 8;
  const std::size_t room = StatusWidth - wording->lead.size() - wording->tail.size() - DosName;
  return lineOf(wording->lead, name,
                std::string(wording->tail) + std::string(reason.substr(0, room)));
}

std::string playingLine(std::string_view name, std::chrono::seconds played,
                        std::optional<std::chrono::seconds> length, std::optional<RunPlace> place) {
  std::string tail = "  " + minutesAndSeconds(played);
  if (length) tail += " / " + minutesAndSeconds(*length);
  if (place) {
    tail.append("  (").append(std::to_string(place->number)).append(" of ");
    tail.append(std::to_string(place->of)).append(", p stops)");
  } else {
    tail += PlayingWording.tail;
  }
  return lineOf(PlayingWording.lead, name, tail);
}

std::string lackingLine(const MissingInstruments& missing) {
  constexpr std::string_view Lead = "Not in the bank: ";
  const std::vector<std::string>& names = missing.names;
  const std::size_t total = names.size() + missing.more;
  std::string line(Lead);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) line += ", ";
    // This name and all after it, when they fit.
    std::string all = line + names[i];
    for (std::size_t j = i + 1; j < names.size(); ++j) all.append(", ").append(names[j]);
    if (missing.more > 0) all.append(", ").append(andMore(missing.more));
    if (all.size() <= LackingWidth) return all;
    // Else this name only with room for "and N more" after it, N the names after it.
    const std::string rest = ", " + andMore(total - i - 1);
    if (line.size() + names[i].size() + rest.size() > LackingWidth) {
      return line.append(andMore(total - i));
    }
    line += names[i];
  }
  // No name told but some lacking: only how many.
  return total == 0 ? std::string() : line.append(andMore(total));
}

bool ringsBell(PlayStatus status) noexcept {
  return status != PlayStatus::Playing && status != PlayStatus::Finished;
}

}  // namespace melvane
