// The real terminal: the process's controlling terminal in raw mode, a diffing renderer, the
// key decoder and the signals that concern the terminal.
#pragma once

#include <memory>
#include <source_location>

#include "console/terminal.h"

namespace melvane {

class TtyTerminal final : public Terminal {
 public:
  // Opens /dev/tty, saves its modes and enters raw mode; failure 68 when there is no
  // controlling terminal.
  explicit TtyTerminal(std::source_location where = std::source_location::current());
  ~TtyTerminal() override;  // gives the terminal back as it was found

  void show(const Screen& screen, const VisibleCursor& cursor) override;
  void bell() override;
  std::optional<Key> takeKey() override;
  std::optional<Key> awaitKey(std::chrono::milliseconds limit) override;
  void discardKeys() override;
  void pause(std::chrono::milliseconds duration) override;
  void handBack(const Screen& screen, Position printPosition) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace melvane
