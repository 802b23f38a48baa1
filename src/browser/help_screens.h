// SPDX-License-Identifier: MIT
// The two help screens and the wait for any key that closes them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "catalogue/page_grid.h"
#include "console/console.h"

namespace melvane {

// Waits until a key is pressed; the key is consumed and has no other effect. Whenever the wait
// wakes without a key (a child process has ended), `meanwhile` runs, and the wait goes on.
void waitKey(Console& console, const std::function<void()>& meanwhile = {});
// The in-browser help, in the colours in force; afterwards the page is drawn again.
void showHelp(Console& console, const PageGrid& grid, int page,
              const std::function<void()>& meanwhile = {});
// The lines of each help screen, as showHelp and showCommandHelp write them.
std::vector<std::string> browserHelpLines();
std::vector<std::string> commandHelpLines();
// The command-line help; ends the program.
[[noreturn]] void showCommandHelp(Console& console);

}  // namespace melvane
