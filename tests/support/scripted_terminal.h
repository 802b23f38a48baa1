// SPDX-License-Identifier: MIT
// A terminal for in-process tests: keys come from a script, the screen is read from the model.
#pragma once

#include <deque>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "console/terminal.h"

namespace melvane::testing {

// Thrown when the program waits for a key after the script has run out, so that a test with a
// missing key fails instead of hanging.
struct ScriptEnded : std::runtime_error {
  ScriptEnded() : std::runtime_error("the key script ran out") {}
};

class ScriptedTerminal final : public Terminal {
 public:
  ScriptedTerminal() = default;
  ScriptedTerminal(std::initializer_list<Key> keys) : keys_(keys.begin(), keys.end()) {}

  void type(Key key) { keys_.push_back(key); }
  void type(std::string_view characters);  // one character key per byte
  // Keys that arrive only after the next discardKeys (typed at the fatal report's key wait).
  void typeAfterDiscard(Key key) { laterKeys_.push_back(key); }
  // A wake without a key at this point of the script, as when what the wait watches comes
  // between two keys.
  void wakeIdle() { keys_.emplace_back(); }
  std::size_t keysLeft() const noexcept { return keys_.size(); }

  void show(const Screen& screen, const VisibleCursor& cursor) override;
  void bell() override { ++bells; }
  std::optional<Key> takeKey() override;
  // With the script used up, an idle wake: the watched descriptor readable, when there is one,
  // else the time come (where a real terminal would wait on for a key).
  Woken await(const Watch& watch) override;
  void discardKeys() override;
  void pause(std::chrono::milliseconds) override {}
  // Stopped and continued at once, the hook told as around a real stop.
  void suspend() override;
  void setJobStopHook(JobStopHook* hook) noexcept override { jobStopHook = hook; }
  void handBack(const Screen& screen, Position printPosition) override;

  int bells = 0;
  int flushes = 0;
  int discards = 0;
  int suspends = 0;
  // Idle wakes allowed once the script is empty, before ScriptEnded is thrown.
  int idlePollsLeft = 3;
  JobStopHook* jobStopHook = nullptr;
  std::vector<Watch> watches;  // what each wait was to watch, in order
  VisibleCursor lastCursor;
  bool handedBack = false;
  Position handedBackAt;

 private:
  std::deque<std::optional<Key>> keys_;  // none: an idle wake
  std::deque<Key> laterKeys_;
};

}  // namespace melvane::testing
