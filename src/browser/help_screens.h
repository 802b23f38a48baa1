// SPDX-License-Identifier: MIT
// The two help screens and the wait for any key that closes them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "catalogue/page_grid.h"
#include "console/console.h"

namespace melvane {

// What a key wait looks after while no key comes (the song preview): what it is to wake for,
// asked before each sleep, and what to do each time it wakes without a key.
struct Meanwhile {
  std::function<Watch()> watch;
  std::function<void()> woken;
};

// What Ctrl+C does at the wait: closes it as any key does, or ends the program as SIGINT does.
enum class CtrlC { AnyKey, Interrupts };

// Waits until a key is pressed; the key is consumed and has no other effect. Whenever the wait
// wakes without a key, `meanwhile.woken` runs, and the wait goes on.
void waitKey(Console& console, const Meanwhile& meanwhile = {}, CtrlC ctrlC = CtrlC::AnyKey);
// The in-browser help, in the colours in force; afterwards the page is drawn again. Ctrl+C at
// its wait ends the program as SIGINT does.
void showHelp(Console& console, const PageGrid& grid, int page, const Meanwhile& meanwhile = {});
// The lines of each help screen, as showHelp and showCommandHelp write them.
std::vector<std::string> browserHelpLines();
std::vector<std::string> commandHelpLines();
// The command-line help; ends the program.
[[noreturn]] void showCommandHelp(Console& console);

}  // namespace melvane
