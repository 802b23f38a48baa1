// SPDX-License-Identifier: MIT
#include "driver/help_and_version.h"

#include "browser/help_screens.h"
#include "text/version.h"

namespace melvane {

std::string plainCommandHelp() {
  std::string text;
  for (const std::string& line : commandHelpLines()) text.append(line).append("\n");
  return text;
}

std::string versionLine() {
  std::string line = "melvane ";
  line.append(Version).append("\n");
  return line;
}

std::string complaint(std::string_view what) {
  std::string line = "melvane: ";
  line.append(what).append("\n");
  return line;
}

// The first line goes through complaint, which adds the program's name and the line feed; the hint
// follows without that prefix. The option is quoted as it was typed.
std::string unknownOptionText(std::string_view option) {
  std::string what = "unknown option '";
  what.append(option).append("'");
  return complaint(what).append("Try 'melvane --help'.\n");
}

}  // namespace melvane
