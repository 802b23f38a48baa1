// SPDX-License-Identifier: MIT
// The two help screens and the wait for any key that closes them.
#pragma once

#include <string>
#include <vector>

#include "catalogue/page_grid.h"
#include "console/console.h"

namespace melvane {

// Waits until a key is pressed; the key is consumed and has no other effect.
void waitKey(Console& console);
// The in-browser help, in the colours in force; afterwards the page is drawn again.
void showHelp(Console& console, const PageGrid& grid, int page);
// The lines of the command-line help, as showCommandHelp writes them.
std::vector<std::string> commandHelpLines();
// The command-line help; ends the program.
[[noreturn]] void showCommandHelp(Console& console);

}  // namespace melvane
