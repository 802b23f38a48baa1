// SPDX-License-Identifier: MIT
#include "driver/help_and_version.h"

#include <array>

#include "browser/help_screens.h"
#include "text/version.h"

namespace melvane {

namespace {

// After the command-line help, what a Linux user looks for in --help: the options and the keys.
constexpr std::array<std::string_view, 8> Usage = {
    "Usage: melvane [-r] [--] [DIRECTORY]",
    "  -r, -R         first load a playlist (its name is asked for), to edit it",
    "  -h, --help     show this help and end",
    "  -V, --version  show the version and end",
    "  --             end of the options: what follows is the directory",
    "Keys: arrows, Home, End, PgUp and PgDn move; Space tags; Enter writes the",
    "playlist; Esc ends; ? help; p plays a song; a plays the tagged songs; t tells",
    "how long they play; / finds a song; n finds the next one. See melvane(1).",
};

}  // namespace

// Gathers the whole answer in one string, which lets the caller write it and check for an error in
// a single call.
std::string plainCommandHelp() {
  std::string text;
  for (const std::string& line : commandHelpLines()) text.append(line).append("\n");
  text.append("\n");
  for (const std::string_view line : Usage) text.append(line).append("\n");
  return text;
}

std::string versionLine() {
  std::string line = "melvane ";
  line.append(Version).append("\n");
  return line;
}

// Adds the line feed itself, so the text is passed without one.
std::string complaint(std::string_view what) {
  std::string line = "melvane: ";
  line.append(what).append("\n");
  return line;
}

// The option goes in as typed, between quotes: "-x" gives "melvane: unknown option '-x'", then the
// hint.
std::string unknownOptionText(std::string_view option) {
  std::string what = "unknown option '";
  what.append(option).append("'");
  // complaint has already ended the first line, so the hint starts a new one without the "melvane:
  // " prefix and brings its own line feed.
  return complaint(what).append("Try 'melvane --help'.\n");
}

}  // namespace melvane
