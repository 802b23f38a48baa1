// SPDX-License-Identifier: MIT
// Holds src/ to its table of rooms (src/rooms.txt, which the build links by too): every include
// runs down the arrows, also through the headers it reaches, and only the system rooms talk to
// Linux. What the checker refuses, and why, is written in layering_check.h; the planted files in
// planted/<case>/ prove that it finds each kind of fault in a copy of the real tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "layering/layering_check.h"
#include "support/temp_dir.h"

namespace melvane::layering {
namespace {

namespace fs = std::filesystem;

const fs::path Source = MELVANE_SOURCE_DIR;
const fs::path Planted = MELVANE_PLANTED_DIR;

Rooms realRooms() {
  std::ifstream in(Source / "rooms.txt", std::ios::binary);
  return readRooms(std::string{std::istreambuf_iterator<char>(in), {}});
}

TEST(Layering, TheCheckerRefusesWhatRunsAgainstTheArrows) {
  const Rooms rooms = realRooms();
  const struct {
    const char* what;
    const char* room;
    const char* source;
    bool refused;
  } cases[] = {
      {"a room uses itself", "console", "#include \"console/keys.h\"", false},
      {"the browser uses the catalogue", "browser", "#include \"catalogue/page_grid.h\"", false},
      {"every room above the host uses text", "terminal", "#include \"text/failure.h\"", false},
      {"the file services use the host", "files", "#include \"host/host_io.h\"", false},
      {"the driver uses the terminal", "driver", "#include \"terminal/tty_terminal.h\"", false},
      {"the driver uses the sound room", "driver", "#include \"sound/song_player.h\"", false},
      {"the preview uses the sound room", "preview", "#include \"sound/song_player.h\"", false},
      {"the browser knows the preview", "browser", "#include \"preview/song_preview.h\"", false},
      {"the browser reaches no sound but through the preview", "browser",
       "#include \"sound/song_player.h\"", true},
      {"the preview knows no browser", "preview", "#include \"browser/browse.h\"", true},
      {"main uses the driver", "main", "#include \"driver/program.h\"", false},
      {"the console knows no songs", "console", "#include \"catalogue/scan_list.h\"", true},
      {"text uses nothing of ours", "text", "#include \"console/screen.h\"", true},
      {"the catalogue does not reach into the host", "catalogue", "#include \"host/host_path.h\"",
       true},
      {"the browser does not use the file services", "browser", "#include \"files/file_channel.h\"",
       true},
      {"the terminal knows no files", "terminal", "#include \"files/dos_names.h\"", true},
      {"the host knows no console", "host", "#include \"console/keys.h\"", true},
      {"the sound room uses the host", "sound", "#include \"host/host_path.h\"", false},
      {"the sound room uses no console", "sound", "#include \"console/keys.h\"", true},
      {"the driver reaches the host through the file services", "driver",
       "#include \"host/host_path.h\"", true},
      {"main does not bypass the driver", "main", "#include \"console/console.h\"", true},
      {"an indented include with blanks", "console", "  #  include   \"browser/browse.h\"", true},
      {"a path that climbs out of the room", "console", "#include \"../browser/browse.h\"", true},
      {"a climb behind an allowed room", "catalogue", "#include \"files/../host/host_path.h\"",
       true},
      {"a climb within the room", "console", "#include \"console/../console/keys.h\"", true},
      {"a path from the root", "host", "#include </usr/include/unistd.h>", true},
      {"a quoted header without its room", "console", "#include \"keys.h\"", true},
      {"a room through angle brackets", "console", "#include <browser/browse.h>", true},
      {"its own room through angle brackets", "console", "#include <console/keys.h>", true},
      {"the standard library", "console", "#include <string>", false},
      {"snprintf's header", "console", "#include <cstdio>", false},
      {"signals in the catalogue", "catalogue", "#include <csignal>", true},
      {"the file system in the catalogue", "catalogue", "#include <filesystem>", true},
      {"errno in the file services", "files", "#include <cerrno>", true},
      {"streams in the playlist writer", "playlist", "#include <fstream>", true},
      {"threads in the browser", "browser", "#include <thread>", true},
      {"the C clock in text", "text", "#include <ctime>", true},
      {"a system call header in the console", "console", "#include <unistd.h>", true},
      {"a sys/ header in the file services", "files", "#include <sys/stat.h>", true},
      {"a directory reading header in the catalogue", "catalogue", "#include <dirent.h>", true},
      {"termios in the browser", "browser", "#include <termios.h>", true},
      {"a C header under its C name", "console", "#include <string.h>", true},
      {"system calls in the terminal", "terminal", "#include <termios.h>", false},
      {"system calls in the host", "host", "#include <sys/stat.h>", false},
      {"signals in the sound room", "sound", "#include <csignal>", false},
      {"signals in main", "main", "#include <csignal>", false},
  };
  for (const auto& c : cases) {
    const std::vector<Include> includes = includesOf(c.source);
    ASSERT_EQ(includes.size(), 1u) << c.what;
    EXPECT_EQ(faultOf(rooms, c.room, includes.front()).has_value(), c.refused) << c.what;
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

TEST(Layering, TheCheckerFindsTheSystemInTheCodeAndNotInItsCommentsOrTexts) {
  const struct {
    const char* what;
    const char* code;
    std::vector<std::string> words;
  } cases[] = {
      {"a call of the global namespace", "::kill(pid, SIGTERM);", {"::kill"}},
      {"any call there", "if (::isatty (0)) {}", {"::isatty"}},
      {"a call by the C name", "const int pid = fork();", {"fork"}},
      {"a declaration of one", "int kill(int, int);", {"kill"}},
      {"the file system", "return std::filesystem::exists(name);", {"std::filesystem"}},
      {"the file system by an alias", "namespace fs = std::filesystem;", {"std::filesystem"}},
      {"the environment", "const char* home = std::getenv(\"HOME\");", {"std::getenv"}},
      {"the standard streams", "std::cout << 1;", {"std::cout"}},
      {"errno and its values",
       "if (errno == EINTR || errno == EAGAIN) {}",
       {"errno", "EINTR", "errno", "EAGAIN"}},
      {"a member of the same name", "channel.kill(); player->fork(); x.errno_;", {}},
      {"a type's member", "std::vector<int>::size_type n = ::std::size(v);", {}},
      {"the text functions of <cstdio>", "std::snprintf(buffer, 8, \"%d\", 1);", {}},
      {"a line comment", "// ::kill(pid) would stop it\nint a;", {}},
      {"a block comment", "/* std::filesystem::exists(name) */ int a;", {}},
      {"a string", "const char* s = \"::kill(1); errno\";", {}},
      {"a raw string", "const char* s = R\"x(::kill(1) \")x\";", {}},
      {"a character", "const char c = '\\''; kill(1);", {"kill"}},
      {"a digit separator does not begin a character", "int n = 10'000; kill(n);", {"kill"}},
      {"a name that only begins like one", "forked(); killer(); ENOENTRY;", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> words;
    for (const WordFault& fault : wordFaultsOf(c.code)) words.push_back(fault.word);
    EXPECT_EQ(words, c.words) << c.what;
  }
  const std::vector<WordFault> faults = wordFaultsOf("/* one\ntwo */\n\"three\"\nerrno;\n");
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults.front().line, 4) << "comments and texts keep their lines";
}

TEST(Layering, TheTableSaysWhichRoomMayUseWhich) {
  const Rooms rooms = readRooms(
      "# a comment\n"
      "\n"
      "low standard:\n"
      "high system: low\n");
  ASSERT_EQ(rooms.size(), 2u);
  EXPECT_FALSE(rooms.at("low").system);
  EXPECT_TRUE(rooms.at("low").uses.empty());
  EXPECT_TRUE(rooms.at("high").system);
  EXPECT_EQ(rooms.at("high").uses, Names{"low"});
  for (const char* table : {"low standard\n", "low other:\n", "low standard: high\n",
                            "low standard:\nlow system:\n", "main system:\nlow standard: main\n"}) {
    EXPECT_THROW(readRooms(table), std::invalid_argument) << table;
  }
}

TEST(Layering, EveryRoomOfSrcIsInTheTable) {
  std::set<std::string> rooms = {"main"};
  for (const auto& entry : fs::directory_iterator(Source)) {
    if (entry.is_directory()) rooms.insert(entry.path().filename().string());
  }
  std::set<std::string> known;
  for (const auto& [room, line] : realRooms()) known.insert(room);
  EXPECT_EQ(rooms, known);
}

// Each planted case added to a copy of src/ gives exactly its faults beside those of the tree.
TEST(Layering, EachPlantedFaultIsFound) {
  const std::string tree = listed(faultsIn(Source));
  const auto linesOf = [](const std::string& text) {
    std::multiset<std::string> lines;
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
      lines.insert(text.substr(at, end - at));
    }
    return lines;
  };
  const std::multiset<std::string> before = linesOf(tree);
  const struct {
    const char* name;
    std::vector<std::string> faults;
  } cases[] = {
      {"kill",
       {"catalogue/stop_player.cpp:3: includes <csignal>, which is not among the standard headers "
        "that catalogue may use",
        "catalogue/stop_player.cpp:8: calls ::kill: only the system rooms reach the system"}},
      {"filesystem",
       {"catalogue/song_exists.cpp:3: includes <filesystem>, which is not among the standard "
        "headers that catalogue may use",
        "catalogue/song_exists.cpp:9: uses std::filesystem: only the system rooms reach the "
        "system"}},
      {"filesystem_unnamed",
       {"catalogue/song_exists.cpp:7: uses std::filesystem: only the system rooms reach the "
        "system"}},
      {"climb",
       {"catalogue/host_name.cpp:3: includes \"files/../host/host_path.h\": a header's path starts "
        "at a room and climbs out of none"}},
      {"reached",
       {"catalogue/song_place.cpp:3: reaches \"host/host_path.h\" through catalogue/song_place.h, "
        "files/song_path.h: catalogue may not use host",
        "catalogue/song_place.h:5: reaches \"host/host_path.h\" through files/song_path.h: "
        "catalogue may not use host"}},
      {"unistd",
       {"console/sleepy.cpp:3: includes <unistd.h>, which is not among the standard headers that "
        "console may use"}},
      {"errno",
       {"files/retry.cpp:8: names errno: what a failure of the system was is the host's to say",
        "files/retry.cpp:8: names EINTR: what a failure of the system was is the host's to say"}},
      {"fork", {"browser/spawn.cpp:6: calls fork: only the system rooms reach the system"}},
      {"upward",
       {"console/song_count.cpp:3: includes \"catalogue/scan_list.h\": console may not use "
        "catalogue"}},
      {"unlisted", {"jukebox/jukebox.cpp:0: stands in jukebox, which has no line in rooms.txt"}},
      {"angle",
       {"browser/page.cpp:3: includes <catalogue/page_grid.h>: a header of ours is written "
        "\"catalogue/page_grid.h\""}},
  };
  std::set<std::string> named;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    named.insert(c.name);
    const melvane::testing::TempDir dir;
    const fs::path copy = dir.path() / "src";
    fs::copy(Source, copy, fs::copy_options::recursive);
    fs::copy(Planted / c.name, copy, fs::copy_options::recursive);
    std::multiset<std::string> added = linesOf(listed(faultsIn(copy)));
    for (const std::string& line : before) added.erase(added.find(line));
    EXPECT_EQ(added, std::multiset<std::string>(c.faults.begin(), c.faults.end()));
  }
  std::set<std::string> planted;
  for (const auto& entry : fs::directory_iterator(Planted)) {
    planted.insert(entry.path().filename().string());
  }
  EXPECT_EQ(planted, named) << "every planted case has its faults named here";
}

TEST(Layering, EveryIncludeOfSrcRunsDownTheArrows) {
  EXPECT_EQ(listed(faultsIn(Source)), "");
}

}  // namespace
}  // namespace melvane::layering
