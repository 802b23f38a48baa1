// SPDX-License-Identifier: MIT
// A terminal for in-process tests: keys come from a script, the screen is read from the model.
#pragma once

#include <deque>
#include <initializer_list>
#include <stdexcept>
#include <string_view>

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
  ScriptedTerminal(std::initializer_list<Key> keys) : keys_(keys) {}

  void type(Key key) { keys_.push_back(key); }
  void type(std::string_view characters);  // one character key per byte
  // Keys that arrive only after the next discardKeys (typed at the fatal report's key wait).
  void typeAfterDiscard(Key key) { laterKeys_.push_back(key); }
  std::size_t keysLeft() const noexcept { return keys_.size(); }

  void show(const Screen& screen, const VisibleCursor& cursor) override;
  void bell() override { ++bells; }
  std::optional<Key> takeKey() override;
  std::optional<Key> awaitKey(std::chrono::milliseconds limit) override;
  void discardKeys() override;
  void pause(std::chrono::milliseconds) override {}
  void suspend() override { ++suspends; }
  void handBack(const Screen& screen, Position printPosition) override;

  int bells = 0;
  int flushes = 0;
  int discards = 0;
  int suspends = 0;
  // Idle polls allowed once the script is empty, before ScriptEnded is thrown.
  int idlePollsLeft = 3;
  VisibleCursor lastCursor;
  bool handedBack = false;
  Position handedBackAt;

 private:
  std::deque<Key> keys_;
  std::deque<Key> laterKeys_;
};

}  // namespace melvane::testing
