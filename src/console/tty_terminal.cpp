#include "console/tty_terminal.h"

#include "console/cp437.h"
#include "console/raw_mode.h"
#include "console/tty_session.h"

namespace melvane {

struct TtyTerminal::State {
  explicit State(const std::source_location& where)
      : session(openControllingTerminal(where), localeGlyphSet(), where) {}
  TtySession session;
};

TtyTerminal::TtyTerminal(std::source_location where) : state_(std::make_unique<State>(where)) {}

TtyTerminal::~TtyTerminal() = default;

void TtyTerminal::show(const Screen& screen, const VisibleCursor& cursor) {
  state_->session.show(screen, cursor);
}

void TtyTerminal::bell() {
  state_->session.bell();
}

std::optional<Key> TtyTerminal::takeKey() {
  return state_->session.takeKey();
}

std::optional<Key> TtyTerminal::awaitKey(std::chrono::milliseconds limit) {
  return state_->session.awaitKey(limit);
}

void TtyTerminal::discardKeys() {
  state_->session.discardKeys();
}

void TtyTerminal::pause(std::chrono::milliseconds duration) {
  state_->session.pause(duration);
}

void TtyTerminal::handBack(const Screen& screen, Position printPosition) {
  state_->session.handBack(screen, printPosition);
}

}  // namespace melvane
