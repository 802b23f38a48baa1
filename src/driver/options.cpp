// SPDX-License-Identifier: MIT
#include "driver/options.h"

#include <optional>
#include <string_view>

#include "files/command_tail.h"

namespace melvane {

namespace {

std::optional<Request> plainAnswerOf(std::string_view argument) noexcept {
  if (argument == "--help" || argument == "-h") return Request::Help;
  if (argument == "--version" || argument == "-V") return Request::Version;
  return std::nullopt;
}

// The playlist option is let through here and is no plain answer either, so it leaves the request
// at Session.
bool isUnknownOption(std::string_view argument) noexcept {
  return argument.starts_with('-') && argument != "-" && !isPlaylistOption(argument) &&
         !plainAnswerOf(argument);
}

}  // namespace

Options readOptions(std::span<const std::string> arguments) {
  Options options;
  for (const std::string& argument : arguments) {
    if (argument == EndOfOptions) break;
    // Tested before the answers, so "--help --bogus" is refused although --help came first.
    if (isUnknownOption(argument)) return {Request::UnknownOption, argument};
    const std::optional<Request> answer = plainAnswerOf(argument);
    // Only the first answer replaces Session: "-V -h" gives Version.
    if (answer && options.request == Request::Session) options.request = *answer;
  }
  return options;
}

}  // namespace melvane
