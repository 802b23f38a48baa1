// SPDX-License-Identifier: MIT
#include "files/command_tail.h"

#include <algorithm>
#include <array>

#include "text/text_ops.h"

namespace melvane {

namespace {

// Turns the argument list into one text: commandTail rewrites each argument, by tailPartOf up to
// the first "--" and by pathPartOf after it, joins them, then cuts, trims and capitalises the
// whole. The rewriting has to come before the joining, since in the joined text a path's "/" looks
// like an option's.
constexpr std::array<std::string_view, 4> OptionsAsTyped = {"/r", "/R", "/?", "?"};

constexpr bool isLetter(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

constexpr bool isDosForm(std::string_view argument) noexcept {
  return argument.find('\\') != std::string_view::npos ||
         (argument.size() >= 2 && isLetter(argument[0]) && argument[1] == ':');
}

bool isOptionAsTyped(std::string_view argument) noexcept {
  return std::find(OptionsAsTyped.begin(), OptionsAsTyped.end(), argument) != OptionsAsTyped.end();
}

// Gives each argument but the first "--" to `each` with whether it came after that "--" (and so
// is a path, whatever it holds), while `each` returns true.
template <typename Each>
void eachArgument(std::span<const std::string> arguments, Each each) {
  bool pathsOnly = false;
  for (const std::string& argument : arguments) {
    if (!pathsOnly && argument == EndOfOptions) {
      pathsOnly = true;
    } else if (!each(argument, pathsOnly)) {
      return;
    }
  }
}

// Gives each argument that is a path, as typed, to `each`.
template <typename Each>
void eachPath(std::span<const std::string> arguments, Each each) {
  eachArgument(arguments, [&each](const std::string& argument, bool pathsOnly) {
    if (pathsOnly || (!isPlaylistOption(argument) && !isOptionAsTyped(argument))) each(argument);
    return true;
  });
}

// The joined parts of the arguments cut as a tail is: at a text's length, and at the first CR
// or NUL.
std::string_view cutAsTail(std::string_view typed) {
  const auto end = typed.find_first_of(std::string_view("\r\0", 2));
  return typed.substr(0, std::min(end, MaxTextLength));
}

}  // namespace

bool isPlaylistOption(std::string_view argument) noexcept {
  return argument == "-r" || argument == "-R";
}

bool asksForPlaylist(std::span<const std::string> arguments) noexcept {
  const auto end = std::find(arguments.begin(), arguments.end(), EndOfOptions);
  return std::any_of(arguments.begin(), end,
                     [](const std::string& argument) { return isPlaylistOption(argument); });
}

std::string pathPartOf(std::string_view argument) {
  std::string part(argument);
  if (isDosForm(argument)) return part;
  // "songs/rag" becomes "songs\rag", and a "/" at the very end is turned too.
  for (std::size_t i = 0; i < part.size(); ++i) {
    // "songs/?" still asks for the help.
    if (part[i] == '/' && (i + 1 == part.size() || part[i + 1] != '?')) part[i] = '\\';
  }
  return part;
}

std::string tailPartOf(std::string_view argument) {
  if (isPlaylistOption(argument)) return {};
  if (isOptionAsTyped(argument)) return std::string(argument);
  return pathPartOf(argument);
}

std::string typedPath(std::span<const std::string> arguments) {
  std::string path;
  eachPath(arguments, [&path](const std::string& argument) { path += argument; });
  return path;
}

std::string pathTail(std::span<const std::string> arguments) {
  std::string typed;
  eachPath(arguments, [&typed](const std::string& argument) {
    if (typed.size() <= MaxTextLength) typed += pathPartOf(argument);
  });
  return toCapitals(cutAsTail(typed));
}

bool namesLinuxPath(std::span<const std::string> arguments) {
  bool paths = false;
  bool linux = true;
  eachPath(arguments, [&](const std::string& argument) {
    paths = true;
    linux = linux && !isDosForm(argument);
  });
  return paths && linux;
}

std::string commandTail(std::span<const std::string> arguments) {
  std::string typed;
  eachArgument(arguments, [&typed](const std::string& argument, bool pathsOnly) {
    typed += pathsOnly ? pathPartOf(argument) : tailPartOf(argument);
    // A text holds at most MaxTextLength bytes; the host allows far longer argument lists.
    return typed.size() <= MaxTextLength;
  });
  std::string_view tail = cutAsTail(typed);
  const auto first = tail.find_first_not_of(' ');
  tail.remove_prefix(first == std::string_view::npos ? tail.size() : first);
  return toCapitals(tail);
}

}  // namespace melvane
