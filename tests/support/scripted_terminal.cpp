// SPDX-License-Identifier: MIT
#include "support/scripted_terminal.h"

namespace melvane::testing {

void ScriptedTerminal::type(std::string_view characters) {
  for (const char c : characters) keys_.push_back(characterKey(static_cast<std::uint8_t>(c)));
}

void ScriptedTerminal::show(const Screen&, const VisibleCursor& cursor) {
  ++flushes;
  lastCursor = cursor;
}

std::optional<Key> ScriptedTerminal::takeKey() {
  if (keys_.empty()) return std::nullopt;
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

std::optional<Key> ScriptedTerminal::awaitKey(std::chrono::milliseconds) {
  if (!keys_.empty()) return takeKey();
  if (idlePollsLeft-- <= 0) throw ScriptEnded();
  return std::nullopt;
}

void ScriptedTerminal::discardKeys() {
  ++discards;
  keys_.clear();
  keys_.swap(laterKeys_);
}

void ScriptedTerminal::handBack(const Screen&, Position printPosition) {
  handedBack = true;
  handedBackAt = printPosition;
}

}  // namespace melvane::testing
