// SPDX-License-Identifier: MIT
#include "terminal/unusable_terminal.h"

namespace melvane {

// Gives each reason a fixed text; the views point to string literals, so they never dangle.
std::string_view describe(Unusable reason) noexcept {
  switch (reason) {
    case Unusable::NoControllingTerminal:
      return "no controlling terminal";
    case Unusable::TermUnset:
      return "TERM is not set, so the cursor cannot be placed";
    case Unusable::TermEmpty:
      return "TERM is empty, so the cursor cannot be placed";
    case Unusable::TermDumb:
      return "TERM=dumb cannot place the cursor";
  }
  // Reached only by a value outside the enumerators, such as one made by a cast.
  return "the terminal cannot be used";
}

}  // namespace melvane
