// SPDX-License-Identifier: MIT
// What the program takes from its environment: read once, by main at start, and handed down as
// a value, so that nothing below main reads the environment of its own.
#pragma once

namespace melvane {

// The base directory variables that say where the shared instrument banks are: a variable that
// is not set is nullptr.
struct DataDirectoryVariables {
  const char* dataHome = nullptr;  // XDG_DATA_HOME
  const char* home = nullptr;      // HOME, for the default of XDG_DATA_HOME
  const char* dataDirs = nullptr;  // XDG_DATA_DIRS
};

// Each value as the process's environment holds it (a variable not set is nullptr); nothing
// changes the environment while the program runs, so the values live as long as it does.
struct Environment {
  const char* term = nullptr;         // TERM: whether the cursor can be placed
  const char* escapeDelay = nullptr;  // ESCDELAY: how long a lone ESC waits for the rest
  DataDirectoryVariables dataDirectories;
};

}  // namespace melvane
