// SPDX-License-Identifier: MIT
// Holds src/ to its table of rooms (src/rooms.txt, which the build links by too), on what the
// toolchain made of the build: every object, every file it reached, every symbol it uses and
// defines, its code and what the linker resolved. What the checker refuses, and why, is written
// in build_walls.h and layering_check.h; the planted files in planted/<case>/ prove that it finds
// each kind of fault (layering_planted_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "layering/build_walls.h"
#include "layering/compiler_view.h"
#include "layering/layering_check.h"

namespace melvane::layering {
namespace {

namespace fs = std::filesystem;

// The three paths are string literals that the build passes in as compile definitions. Source is
// the top folder that holds rooms.txt, so names such as "low/a.h" are relative to it.
const fs::path Source = MELVANE_SOURCE_DIR;
const fs::path Build = MELVANE_BUILD_DIR;
const fs::path Alone = MELVANE_ALONE_DIR;

// Reads the file anew at each call and keeps just the rooms of the table. A line that readTable
// cannot read throws std::invalid_argument out of here, which fails the calling test instead of
// yielding a partial table.
Rooms realRooms() {
  return readTable(textOf(Source / "rooms.txt")).rooms;
}

// MELVANE_NINJA must be defined as a string even when there is no Ninja: an empty one means that
// the steps of the build cannot be asked for, and the test that needs them skips itself.
bool haveNinja() {
  return !std::string_view(MELVANE_NINJA).empty();
}

// The includes of a header that no compiler sees, read as text, against a table of its own.
TEST(Layering, TheCheckerRefusesWhatRunsAgainstTheArrows) {
  // The arrows are chosen so that use does not carry over: mid names os, but top, which names mid,
  // does not name os, so top may not include os/a.h. In the same way main names top alone and may
  // not reach mid. The member is taken out of a temporary table, so `rooms` is a value of its own
  // and does not dangle.
  const Rooms rooms = readTable(
                          "base standard:\n"
                          "os system: base\n"
                          "mid standard: os base\n"
                          "side standard: base\n"
                          "top standard: mid side base\n"
                          "main system: top\n")
                          .rooms;
  // Each source is one include line, judged as if it stood in a file of `room`. Most refusals have
  // an allowed neighbour that differs in one point, such as <csignal> in side and in main, so that
  // a rule that refuses too much fails here as well as one that refuses too little.
  const struct {
    const char* what;
    const char* room;
    const char* source;
    bool refused;
  } cases[] = {
      {"a room uses itself", "side", "#include \"side/a.h\"", false},
      {"a room uses a room of its line", "top", "#include \"side/a.h\"", false},
      {"a standard room uses a system room of its line", "mid", "#include \"os/a.h\"", false},
      {"main uses its line", "main", "#include \"top/a.h\"", false},
      {"no include runs up", "base", "#include \"side/a.h\"", true},
      {"none runs sideways", "side", "#include \"mid/a.h\"", true},
      {"none skips a room", "top", "#include \"os/a.h\"", true},
      {"main does not bypass its line", "main", "#include \"mid/a.h\"", true},
      {"an indented include with blanks", "side", "  #  include   \"top/a.h\"", true},
      {"a path that climbs out of the room", "side", "#include \"../top/a.h\"", true},
      {"a climb behind an allowed room", "mid", "#include \"base/../side/a.h\"", true},
      {"a climb within the room", "side", "#include \"side/../side/a.h\"", true},
      {"a path from the root", "os", "#include </usr/include/unistd.h>", true},
      {"a quoted header without its room", "side", "#include \"a.h\"", true},
      {"a room through angle brackets", "top", "#include <side/a.h>", true},
      {"the standard library", "side", "#include <string>", false},
      {"snprintf's header", "side", "#include <cstdio>", false},
      {"signals in a standard room", "side", "#include <csignal>", true},
      {"the file system in a standard room", "side", "#include <filesystem>", true},
      {"errno in a standard room", "mid", "#include <cerrno>", true},
      {"streams in a standard room", "side", "#include <fstream>", true},
      {"threads in a standard room", "side", "#include <thread>", true},
      {"a system call header in a standard room", "side", "#include <unistd.h>", true},
      {"a C header under its C name", "side", "#include <string.h>", true},
      {"system calls in a system room", "os", "#include <sys/stat.h>", false},
      {"signals in main", "main", "#include <csignal>", false},
  };
  for (const auto& c : cases) {
    // Malformed paths must come back from includesOf too, since faultOf can refuse just what was
    // read. The size is asserted before front() is called, which would be undefined on an empty
    // vector; a failed assertion ends the whole test, not just this case.
    const std::vector<Include> includes = includesOf(c.source);
    ASSERT_EQ(includes.size(), 1u) << c.what;
    // Compares whether there is a fault, not its wording, so the messages may be reworded freely.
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

TEST(Layering, TheRuntimeIsTakenByItsNames) {
  const Table table =
      readTable("runtime: memcpy operator_new std::__throw_* __cxxabiv1::*\nlow standard:\n");
  // The symbols are demangled, as symbolFaultOf takes them. "operator new[](unsigned long)" is cut
  // at '[' and its blank becomes '_', giving operator_new, which is listed. "__system_chk" becomes
  // system, which is not. "memcpy_s" is refused because memcpy is listed without '*' and so
  // matches in full only. Names in melvane:: pass here whatever the table says.
  const struct {
    const char* symbol;
    bool refused;
  } cases[] = {
      {"memcpy", false},
      {"__memcpy_chk", false},
      {"operator new(unsigned long)", false},
      {"operator new[](unsigned long)", false},
      {"std::__throw_length_error(char const*)", false},
      {"vtable for __cxxabiv1::__si_class_type_info", false},
      {"melvane::Failure::what() const", false},
      {"typeinfo for melvane::Failure", false},
      {"memcpy_s", true},
      {"system", true},
      {"__system_chk", true},
      {"__cxa_system", true},
      {"stdout", true},
      {"std::filesystem::status(std::filesystem::__cxx11::path const&)", true},
      {"std::__cxx11::basic_string<char>::basic_string()", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(symbolFaultOf(table, c.symbol).has_value(), c.refused) << c.symbol;
  }
}

TEST(Layering, TheTableSaysWhichRoomMayUseWhich) {
  // One line of each kind, mixed with the rooms, to show that their order is free and that the
  // special lines do not end up as rooms: the size of 2 checked below counts low and high alone.
  const Table table = readTable(
      "# a comment\n"
      "\n"
      "low standard:\n"
      "runtime: memcpy std::*\n"
      "system-facing: std::thread*\n"
      "built: generated/low/made.h low/made.h.in\n"
      "elsewhere: low/other.cpp low/stub.cpp\n"
      "high system: low\n");
  const Rooms& rooms = table.rooms;
  EXPECT_EQ(table.runtime, (std::vector<std::string>{"memcpy", "std::*"}));
  EXPECT_EQ(table.systemFacing, (std::vector<std::string>{"std::thread*"}));
  // The key is the file the build makes and the value the file it is made from, not the other way
  // round.
  EXPECT_EQ(table.built.at("generated/low/made.h"), "low/made.h.in");
  EXPECT_EQ(table.elsewhere, (Names{"low/other.cpp", "low/stub.cpp"}));
  ASSERT_EQ(rooms.size(), 2u);
  EXPECT_FALSE(rooms.at("low").system);
  EXPECT_TRUE(rooms.at("low").uses.empty());
  EXPECT_TRUE(rooms.at("high").system);
  EXPECT_EQ(rooms.at("high").uses, Names{"low"});
  // Each text breaks one rule: no colon, an unknown kind, a used room without a line, a room given
  // twice, a room that uses main although main has its line, and a built file without the file it
  // is made from.
  for (const char* table :
       {"low standard\n", "low other:\n", "low standard: high\n", "low standard:\nlow system:\n",
        "main system:\nlow standard: main\n", "built: generated/low/made.h\n"}) {
    EXPECT_THROW(readTable(table), std::invalid_argument) << table;
  }
}

// The rules of the build's walls on a build of its own, made by hand: one object of `room` that
// uses or defines one symbol, or reached one file, beside an object of each room.
TEST(Layering, TheBuildIsJudgedByWhatItsObjectsUseAndDefine) {
  // Here mid may use os and low, side may use low alone, and low may use no other room. The cases
  // below lean on these arrows, so a change to a line can turn an expected answer around.
  const Table table = readTable(
      "runtime: strlen\n"
      "system-facing: std::thread*\n"
      "built: generated/low/made.h low/made.h.in\n"
      "low standard:\n"
      "os system: low\n"
      "mid standard: os low\n"
      "side standard: low\n"
      "main system: mid\n");
  // Tells which field of the hand-made object the case's `symbol` is put into.
  enum class Kind { Uses, Defines, Reaches, Code };
  // Symbols are mangled here, unlike in the runtime test above: _ZN7melvane3lowEv is
  // melvane::low(), and _Znwm is operator new(unsigned long). C names such as getenv stand as they
  // are.
  const struct {
    const char* what;
    const char* room;
    Kind kind;
    const char* symbol;  // or the file reached, or the instruction
    bool refused;
  } cases[] = {
      {"a function of its own room", "mid", Kind::Uses, "_ZN7melvane3midEv", false},
      {"a function of a room of its line", "mid", Kind::Uses, "_ZN7melvane3lowEv", false},
      {"a function of a room off its line", "side", Kind::Uses, "_ZN7melvane2osEv", true},
      {"a function of a room above", "low", Kind::Uses, "_ZN7melvane3midEv", true},
      {"a function of ours that no room defines", "mid", Kind::Uses, "_ZN7melvane4noneEv", true},
      {"the runtime's libraries", "side", Kind::Uses, "_Znwm", false},
      {"a name the table names", "side", Kind::Uses, "strlen", false},
      {"a C call in a standard room", "side", Kind::Uses, "getenv", true},
      {"a C call in a system room", "os", Kind::Uses, "getenv", false},
      {"a system-facing part of the runtime", "side", Kind::Uses, "_ZNSt6thread4joinEv", true},
      {"a name of its own", "side", Kind::Defines, "_ZN7melvane4sideEv", false},
      {"a template of the standard library, weak", "side", Kind::Defines, "_ZNSt6vectorIiE1fEv",
       false},
      {"a C library name", "side", Kind::Defines, "isatty", true},
      {"a C library name in a system room", "os", Kind::Defines, "isatty", false},
      {"a file of a room of its line", "mid", Kind::Reaches, "low/a.h", false},
      {"a file of a room off its line", "low", Kind::Reaches, "mid/a.h", true},
      {"a header of the system", "low", Kind::Reaches, "/sys/include/string", false},
      {"a file the table names as built", "low", Kind::Reaches, "/b/generated/low/made.h", false},
      {"a built file from a room of its line", "os", Kind::Reaches, "/b/generated/low/made.h",
       false},
      {"a copy in the build folder", "low", Kind::Reaches, "/b/copies/low/a.h", true},
      {"a system call in a standard room", "side", Kind::Code, "syscall", true},
      {"a system call in a system room", "os", Kind::Code, "syscall", false},
  };
  for (const auto& c : cases) {
    // A fresh view for each case, so that no object or file of one case can cause or hide a fault
    // in the next.
    BuildView view;
    view.build = "/b";
    view.systemDirs = {"/sys/include"};
    // The thread's join is listed as defined by the runtime on purpose: its refusal then comes
    // from the system-facing line and not from the name being unknown.
    view.runtime = {"_Znwm", "_ZNSt6thread4joinEv"};
    for (const std::string room : {"low", "os", "mid", "side"}) {
      BuiltObject own;
      own.name = room + "/" + room + ".cpp";
      // Builds the mangled name of a function called like its room, the length before the name:
      // "low" gives _ZN7melvane3lowEv and "side" gives _ZN7melvane4sideEv. The cases use these
      // spellings; _ZN7melvane4noneEv matches none of them, hence its refusal.
      own.symbols.defined.emplace("_ZN7melvane" + std::to_string(room.size()) + room + "Ev", 'T');
      view.objects.emplace("/b/" + room + ".o", own);
      view.files.push_back(own.name);
    }
    BuiltObject object;
    // The room is taken from the first folder of this name, so "side/case.cpp" is judged as a file
    // of side.
    object.name = std::string(c.room) + "/case.cpp";
    switch (c.kind) {
      case Kind::Uses:
        object.symbols.undefined.insert(c.symbol);
        break;
      case Kind::Defines:
        // Names in std:: are entered as weak ('W'), as template instantiations are in an object
        // file, and others as ordinary functions ('T'). The vector case is allowed on that
        // footing, while isatty as 'T' is refused in a standard room.
        object.symbols.defined.emplace(c.symbol,
                                       std::string_view(c.symbol).starts_with("_ZNSt") ? 'W' : 'T');
        break;
      case Kind::Reaches:
        // An absolute path stands for a file outside the tree, such as a system header or a file
        // in the build folder. A relative one is a file of the tree, so it is also entered in
        // view.files.
        if (fs::path(c.symbol).is_absolute()) {
          object.reachedElsewhere.emplace_back(c.symbol);
        } else {
          object.reachedNames.emplace_back(c.symbol);
          view.files.emplace_back(c.symbol);
        }
        break;
      case Kind::Code:
        object.code.push_back({"_ZN7melvane4caseEv", c.symbol, {}});
        break;
    }
    view.objects.emplace("/b/case.o", object);
    view.files.push_back(object.name);
    // An allowed case needs the whole view to be free of faults, the four rooms' own objects
    // included; a refused one needs at least one fault, whichever it is. The list of faults is
    // printed on failure to tell them apart.
    EXPECT_EQ(buildFaultsOf(table, view).empty(), !c.refused) << c.what << "\n"
                                                              << listed(buildFaultsOf(table, view));
  }
}

TEST(Layering, EveryRoomOfSrcIsInTheTable) {
  // main has no folder of its own, as it holds the files directly in the top folder, so it is put
  // in by hand.
  std::set<std::string> rooms = {"main"};
  for (const auto& entry : fs::directory_iterator(Source)) {
    if (entry.is_directory()) rooms.insert(entry.path().filename().string());
  }
  std::set<std::string> known;
  for (const auto& [room, line] : realRooms()) known.insert(room);
  // Equality holds both ways: a folder without a line fails, and so does a line whose folder is
  // gone. Folders further down are not looked at, so they need no line.
  EXPECT_EQ(rooms, known);
}

// Every object the build made, every file it reached and every symbol it resolved.
TEST(Layering, WhatTheBuildMadeKeepsToTheWalls) {
  if (!haveNinja()) GTEST_SKIP() << "the build keeps no record of its steps (not a Ninja build)";
  const Table table = readTable(textOf(Source / "rooms.txt"));
  const BuildView view = viewOfBuild(table, Source, Build, Alone, MELVANE_NINJA, true);
  // Without this check and the next, a build that compiled no header alone or wrote no linker map
  // could pass simply because there was nothing to judge.
  EXPECT_GT(std::count_if(view.objects.begin(), view.objects.end(),
                          [](const auto& object) { return object.second.alone; }),
            0)
      << "no header of src/ was compiled on its own";
  EXPECT_FALSE(view.maps.empty()) << "no link of the build wrote its map";
  // Compared as text rather than by count, so that a failure prints each fault with its file and
  // line.
  EXPECT_EQ(listed(buildFaultsOf(table, view)), "");
}

TEST(Layering, WhatOnlyTheTextShowsRunsDownTheArrows) {
  // Needs the source tree alone, so unlike the test before it this one also runs when the build is
  // not a Ninja build.
  EXPECT_EQ(listed(textFaultsIn(Source)), "");
}

}  // namespace
}  // namespace melvane::layering
