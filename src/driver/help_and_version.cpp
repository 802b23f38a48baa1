// SPDX-License-Identifier: MIT
#include "driver/help_and_version.h"

#include "browser/help_screens.h"
#include "text/version.h"

namespace melvane {

PlainAnswer plainAnswerAsked(std::span<const std::string> arguments) noexcept {
  for (const std::string& argument : arguments) {
    if (argument == "--help" || argument == "-h") return PlainAnswer::Help;
    if (argument == "--version" || argument == "-V") return PlainAnswer::Version;
  }
  return PlainAnswer::None;
}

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

}  // namespace melvane
