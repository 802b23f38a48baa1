// SPDX-License-Identifier: MIT
#include "support/scripted_terminal.h"

namespace melvane::testing {

// Replays one queue of scripted keys and idle wakes, and records what it is asked to show or
// watch. takeKey leaves an idle wake at the front of the queue, where await finds and pops it.
void ScriptedTerminal::type(std::string_view characters) {
  for (const char c : characters) keys_.push_back(characterKey(static_cast<std::uint8_t>(c)));
}

void ScriptedTerminal::show(const Screen&, const VisibleCursor& cursor) {
  ++flushes;
  lastCursor = cursor;
}

std::optional<Key> ScriptedTerminal::takeKey() {
  if (keys_.empty() || !keys_.front()) return std::nullopt;
  const Key key = *keys_.front();
  keys_.pop_front();
  return key;
}

Woken ScriptedTerminal::await(const Watch& watch) {
  watches.push_back(watch);
  if (const auto key = takeKey()) return {Woken::By::Key, *key};
  const bool scripted = !keys_.empty();  // an idle wake the script asks for
  if (scripted) {
    keys_.pop_front();
  } else if (idlePollsLeft-- <= 0) {
    // With idlePollsLeft at its initial 3, the fourth wait on an empty script ends here.
    throw ScriptEnded();
  }
  return {watch.readable.empty() ? Woken::By::Time : Woken::By::Readable, {}};
}

void ScriptedTerminal::suspend() {
  ++suspends;
  if (jobStopHook != nullptr) jobStopHook->beforeStop();
  if (jobStopHook != nullptr) jobStopHook->afterContinue();
}

void ScriptedTerminal::discardKeys() {
  ++discards;
  // Replaces whatever is still queued, idle wakes included; the later keys are then cleared so
  // that a second discard does not bring them back.
  keys_.assign(laterKeys_.begin(), laterKeys_.end());
  laterKeys_.clear();
}

void ScriptedTerminal::handBack(const Screen&, Position printPosition) {
  handedBack = true;
  handedBackAt = printPosition;
}

}  // namespace melvane::testing
