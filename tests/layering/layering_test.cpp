// SPDX-License-Identifier: MIT
// Reads every file under src/ and checks that its includes run down the arrows: a room names
// only itself and the rooms beneath it, and only the rooms that talk to Linux include the
// headers of system calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace melvane {
namespace {

namespace fs = std::filesystem;

// The rooms each room may include, besides itself. text holds the failure type at the very
// bottom, so every room may use it; the files directly in src/ (main) stand above the driver.
using Rooms = std::set<std::string, std::less<>>;
const std::map<std::string, Rooms, std::less<>> Allowed = {
    {"", {"driver"}},
    {"driver",
     {"browser", "playlist", "catalogue", "console", "files", "terminal", "host", "sound", "text"}},
    {"browser", {"catalogue", "console", "text"}},
    {"playlist", {"catalogue", "console", "files", "text"}},
    {"catalogue", {"files", "console", "text"}},
    {"console", {"text"}},
    {"files", {"host", "text"}},
    {"terminal", {"console", "text"}},
    {"host", {"text"}},
    {"sound", {"host", "text"}},
    {"text", {}},
};

// Only these talk to Linux directly (the driver opens the terminal); the console and the file
// services make no system call of their own.
const std::set<std::string, std::less<>> SystemRooms = {"terminal", "host", "sound", "driver", ""};

// Headers that bring in system calls.
bool isSystemCallHeader(std::string_view header) {
  static constexpr std::string_view Named[] = {"unistd.h", "fcntl.h", "dirent.h", "termios.h",
                                               "poll.h"};
  return header.starts_with("sys/") ||
         std::find(std::begin(Named), std::end(Named), header) != std::end(Named);
}

struct Include {
  std::string header;
  bool quoted = false;  // "..." rather than <...>
  int line = 0;
};

// The #include lines of a source text.
std::vector<Include> includesOf(std::string_view text) {
  std::vector<Include> includes;
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    ++number;
    const std::size_t hash = line.find_first_not_of(" \t");
    if (hash == std::string_view::npos || line[hash] != '#') continue;
    line.remove_prefix(hash + 1);
    line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
    if (!line.starts_with("include")) continue;
    line.remove_prefix(7);
    line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
    if (line.empty() || (line[0] != '"' && line[0] != '<')) continue;
    const char close = line[0] == '"' ? '"' : '>';
    const std::size_t last = line.find(close, 1);
    if (last == std::string_view::npos) continue;
    includes.push_back({std::string(line.substr(1, last - 1)), line[0] == '"', number});
  }
  return includes;
}

// What is wrong with one include of a file in `room`, or nothing.
std::optional<std::string> faultOf(std::string_view room, const Include& include) {
  const std::string_view header = include.header;
  const std::size_t slash = header.find('/');
  const std::string_view first = header.substr(0, slash);
  const bool namesARoom = slash != std::string_view::npos && first != "" && Allowed.contains(first);
  if (include.quoted && !namesARoom) {
    return "includes \"" + std::string(header) + "\", which names no room (write \"room/file.h\")";
  }
  if (namesARoom) {
    if (first == room) return std::nullopt;
    const auto allowed = Allowed.find(room);
    if (allowed == Allowed.end() || !allowed->second.contains(first)) {
      return "includes \"" + std::string(header) +
             "\": " + (room.empty() ? std::string("src/") : std::string(room)) + " may not use " +
             std::string(first);
    }
    return std::nullopt;
  }
  if (isSystemCallHeader(header) && !SystemRooms.contains(room)) {
    return "includes <" + std::string(header) + ">: only the host rooms make system calls";
  }
  return std::nullopt;
}

struct SourceFile {
  std::string room;  // "" for the files directly in src/
  std::string name;  // the path below src/, with '/' between its parts
  std::string text;
};

std::vector<SourceFile> sourceFiles() {
  std::vector<SourceFile> files;
  const fs::path top = MELVANE_SOURCE_DIR;
  for (const auto& entry : fs::recursive_directory_iterator(top)) {
    if (!entry.is_regular_file()) continue;
    const fs::path relative = entry.path().lexically_relative(top);
    std::ifstream in(entry.path(), std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto part = relative.begin();
    const bool inRoom = std::next(part) != relative.end();
    files.push_back({inRoom ? part->string() : "", relative.generic_string(), std::move(text)});
  }
  std::sort(files.begin(), files.end(),
            [](const SourceFile& a, const SourceFile& b) { return a.name < b.name; });
  return files;
}

std::string faultsIn(const std::vector<SourceFile>& files) {
  std::string faults;
  for (const SourceFile& file : files) {
    for (const Include& include : includesOf(file.text)) {
      if (const auto fault = faultOf(file.room, include)) {
        faults.append(file.name).append(":").append(std::to_string(include.line));
        faults.append(" ").append(*fault).append("\n");
      }
    }
  }
  return faults;
}

TEST(Layering, TheCheckerRefusesWhatRunsAgainstTheArrows) {
  const struct {
    const char* what;
    const char* room;
    const char* source;
    bool refused;
  } cases[] = {
      {"a room uses itself", "console", "#include \"console/keys.h\"", false},
      {"the browser uses the catalogue", "browser", "#include \"catalogue/page_grid.h\"", false},
      {"every room uses text", "terminal", "#include \"text/failure.h\"", false},
      {"the file services use the host", "files", "#include \"host/host_io.h\"", false},
      {"the driver uses the terminal", "driver", "#include \"terminal/tty_terminal.h\"", false},
      {"main uses the driver", "", "#include \"driver/program.h\"", false},
      {"the console knows no songs", "console", "#include \"catalogue/scan_list.h\"", true},
      {"text uses nothing of ours", "text", "#include \"console/screen.h\"", true},
      {"the catalogue does not reach into the host", "catalogue", "#include \"host/host_path.h\"",
       true},
      {"the browser does not use the file services", "browser", "#include \"files/file_channel.h\"",
       true},
      {"the terminal knows no files", "terminal", "#include \"files/dos_names.h\"", true},
      {"the host knows no console", "host", "#include \"console/keys.h\"", true},
      {"main does not bypass the driver", "", "#include \"console/console.h\"", true},
      {"an indented include with blanks", "console", "  #  include   \"browser/browse.h\"", true},
      {"a path that climbs out of the room", "console", "#include \"../browser/browse.h\"", true},
      {"a quoted header without its room", "console", "#include \"keys.h\"", true},
      {"a room through angle brackets", "console", "#include <browser/browse.h>", true},
      {"the standard library", "console", "#include <string>", false},
      {"a system call header in the console", "console", "#include <unistd.h>", true},
      {"a sys/ header in the file services", "files", "#include <sys/stat.h>", true},
      {"a directory reading header in the catalogue", "catalogue", "#include <dirent.h>", true},
      {"termios in the browser", "browser", "#include <termios.h>", true},
      {"poll in the console", "console", "#include <poll.h>", true},
      {"fcntl in the playlist writer", "playlist", "#include <fcntl.h>", true},
      {"system calls in the terminal", "terminal", "#include <termios.h>", false},
      {"system calls in the host", "host", "#include <sys/stat.h>", false},
  };
  for (const auto& c : cases) {
    const std::vector<Include> includes = includesOf(c.source);
    ASSERT_EQ(includes.size(), 1u) << c.what;
    EXPECT_EQ(faultOf(c.room, includes.front()).has_value(), c.refused) << c.what;
  }
}

TEST(Layering, TheCheckerReadsOnlyIncludeLines) {
  const std::vector<Include> includes = includesOf(
      "// #include \"browser/browse.h\" in a comment\n"
      "#pragma once\n"
      "#define X \"browser/browse.h\"\n"
      "#include \"text/failure.h\"\n");
  ASSERT_EQ(includes.size(), 1u);
  EXPECT_EQ(includes.front().header, "text/failure.h");
  EXPECT_EQ(includes.front().line, 4);
}

TEST(Layering, EveryRoomOfSrcIsInTheTable) {
  std::set<std::string> rooms;
  for (const auto& entry : fs::directory_iterator(MELVANE_SOURCE_DIR)) {
    if (entry.is_directory()) rooms.insert(entry.path().filename().string());
  }
  std::set<std::string> known;
  for (const auto& [room, uses] : Allowed) {
    if (!room.empty()) known.insert(room);
  }
  EXPECT_EQ(rooms, known);
}

TEST(Layering, EveryIncludeOfSrcRunsDownTheArrows) {
  const std::vector<SourceFile> files = sourceFiles();
  ASSERT_GT(files.size(), 50u) << "src/ not found at " << MELVANE_SOURCE_DIR;
  EXPECT_EQ(faultsIn(files), "");
}

}  // namespace
}  // namespace melvane
