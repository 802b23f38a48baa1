// SPDX-License-Identifier: MIT
// The real terminal: the process's controlling terminal in raw mode, a diffing renderer, the
// key decoder and the signals that concern the terminal.
#pragma once

#include <memory>
#include <source_location>

#include "console/terminal.h"

namespace melvane {

// Opens /dev/tty, saves its modes and enters raw mode; failure 68 when there is no controlling
// terminal. The terminal is given back as it was found when the result is destroyed.
std::unique_ptr<Terminal> openTerminal(
    std::source_location where = std::source_location::current());

}  // namespace melvane
