// SPDX-License-Identifier: MIT
#include "driver/command_line.h"

#include "browser/help_screens.h"
#include "catalogue/playlist_loader.h"
#include "files/command_tail.h"
#include "files/linux_path.h"
#include "text/text_ops.h"

namespace melvane {

// Turns the arguments into the path and pattern by which songs are searched. readCommandLine
// gathers what the arguments say, parseCommandLine acts on the switches in the tail and gives a
// first search, and searchOf may replace that with the DOS form of a Linux path. searchesTypedPath
// compares with the parsed result, so searchOf and searchedDirectoryName need parseCommandLine to
// have run first.
void removeAll(std::string& subject, std::string_view pattern) {
  if (findText(subject, pattern) == 0) return;
  const int patternLength = textLength(pattern);
  int p = 0;
  for (;;) {
    ++p;
    if (compareText(middlePart(subject, p, patternLength), pattern) == Order::Equal) {
      // Positions count from 1. In "A/RB" the match is at p = 2, so "A" is kept from the left and
      // "B" from position 4 on.
      subject = joinText(leftPart(subject, p - 1), middlePart(subject, p + patternLength, 32767));
    }
    if (p > textLength(subject)) return;
  }
}

namespace {

// The separator rule: a search path ends in "\" or ":".
std::string withSeparator(std::string path) {
  if (!path.ends_with('\\') && !path.ends_with(':')) path += '\\';
  return path;
}

SearchPaths searchIn(std::string path) {
  SearchPaths paths{std::move(path), {}};
  // Built from searchPath, because path has been moved from by now.
  paths.searchSpec = paths.searchPath + "*.rol";
  return paths;
}

}  // namespace

SearchPaths parseCommandLine(Console& console, FileChannel& channel, std::string_view tail,
                             LoadedList& loaded, bool playlistOption) {
  if (findText(tail, "/?") != 0 || tail == "?") showCommandHelp(console);

  std::string working(tail);
  if (findText(tail, "/R") != 0 || findText(tail, "/r") != 0) {
    removeAll(working, "/R");
    removeAll(working, "/r");
    playlistOption = true;
  }
  if (playlistOption) loadPlaylist(console, channel, loaded);

  // An empty tail must skip withSeparator, which would turn "" into "\", a different directory.
  return searchIn(tail.empty() ? working : withSeparator(working));
}

CommandLine readCommandLine(std::span<const std::string> arguments) {
  // The order is that of CommandLine's fields; two strings swapped here would still compile.
  return {commandTail(arguments), asksForPlaylist(arguments), typedPath(arguments),
          pathTail(arguments), namesLinuxPath(arguments)};
}

bool searchesTypedPath(const SearchPaths& parsed, const CommandLine& line) {
  // Without the empty test, having no path at all would become "\" and match a search there.
  return !line.pathTail.empty() && withSeparator(line.pathTail) == parsed.searchPath;
}

SearchPaths searchOf(const SearchPaths& parsed, const CommandLine& line, DosDrive& drive) {
  if (!line.linuxPath || !searchesTypedPath(parsed, line)) return parsed;
  LinuxPathForm form = dosFormOfLinuxPath(line.typedPath, drive);
  if (form.found) drive.knowDirectory(std::move(*form.found));
  return searchIn(withSeparator(std::move(form.dos)));
}

std::string searchedDirectoryName(const SearchPaths& parsed, const CommandLine& line,
                                  const DosDrive& drive) {
  if (searchesTypedPath(parsed, line)) return line.typedPath;
  std::string_view path = parsed.searchPath;
  if (path.empty()) return drive.currentDirectory();
  // Without the separator that ends it, but for a drive's: "C:\" is its root, "C:" not.
  if (path.size() > 1 && path.back() == '\\' && path[path.size() - 2] != ':') {
    // "C:\SONGS\" becomes "C:\SONGS". Only the view shrinks; parsed keeps its separator.
    path.remove_suffix(1);
  }
  return std::string(path);
}

}  // namespace melvane
