// SPDX-License-Identifier: MIT
// The whole program on a given terminal, apart from program.h so that main, which opens none,
// sees no console type.
#pragma once

#include <span>
#include <string>

#include "console/fatal_report.h"
#include "console/terminal.h"
#include "driver/program.h"

namespace melvane {

// Runs the main sequence and catches, once, how it ended: a failure gets the fatal report.
// sharedBanks: the directories a bank is looked for in when there is none beside the songs.
Outcome runSession(Terminal& terminal, std::span<const std::string> arguments,
                   const StandardStreams& streams, std::span<const std::string> sharedBanks = {});

}  // namespace melvane
