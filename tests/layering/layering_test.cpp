// SPDX-License-Identifier: MIT
// Holds src/ to its table of rooms (src/rooms.txt, which the build links by too): every header a
// source reaches runs down the arrows, and only the system rooms talk to Linux, as the compiler's
// output shows. What the checker refuses, and why, is written in layering_check.h; the planted
// files in planted/<case>/ prove that it finds each kind of fault in a copy of the real tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "layering/compiler_view.h"
#include "layering/layering_check.h"
#include "support/temp_dir.h"

namespace melvane::layering {
namespace {

namespace fs = std::filesystem;

const fs::path Source = MELVANE_SOURCE_DIR;
const fs::path PlantedDir = MELVANE_PLANTED_DIR;

const fs::path Generated = MELVANE_GENERATED_DIR;

std::string textOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string{std::istreambuf_iterator<char>(in), {}};
}

Table realTable() {
  return readTable(textOf(Source / "rooms.txt"));
}

Rooms realRooms() {
  return realTable().rooms;
}

// The faults of one source of a tree as its compiler shows them: the headers it reached, and in
// a standard room the symbols its object leaves to be linked.
std::vector<Fault> compiledFaultsOf(const Table& table, const fs::path& top,
                                    const std::string& file, const fs::path& scratch) {
  const Compiled compiled = compile(MELVANE_CXX, top / file, {top, Generated}, scratch);
  if (!compiled.compiled) {
    ADD_FAILURE() << file << " does not compile:\n" << compiled.output;
    return {};
  }
  std::vector<Fault> faults = reachFaultsOf(table.rooms, file, compiled.reached, {top, Generated});
  if (!table.rooms.at(roomOf(file)).system) {
    std::set<std::string> seen;
    for (const std::string& symbol : compiled.undefined) {
      const auto fault = symbolFaultOf(table, symbol);
      if (fault && seen.insert(*fault).second) faults.push_back({file, 0, *fault});
    }
  }
  return faults;
}

// The includes of a header that no compiler sees, read as text, against a table of its own.
TEST(Layering, TheCheckerRefusesWhatRunsAgainstTheArrows) {
  const Rooms rooms = readTable(
                          "base standard:\n"
                          "os system: base\n"
                          "mid standard: os base\n"
                          "side standard: base\n"
                          "top standard: mid side base\n"
                          "main system: top\n")
                          .rooms;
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

TEST(Layering, TheRuntimeIsTakenByItsNames) {
  const Table table =
      readTable("runtime: memcpy operator_new std::__throw_* __cxxabiv1::*\nlow standard:\n");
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
      {"stdout", true},
      {"std::filesystem::status(std::filesystem::__cxx11::path const&)", true},
      {"std::__cxx11::basic_string<char>::basic_string()", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(symbolFaultOf(table, c.symbol).has_value(), c.refused) << c.symbol;
  }
}

TEST(Layering, TheTableSaysWhichRoomMayUseWhich) {
  const Table table = readTable(
      "# a comment\n"
      "\n"
      "low standard:\n"
      "runtime: memcpy std::*\n"
      "high system: low\n");
  const Rooms& rooms = table.rooms;
  EXPECT_EQ(table.runtime, (std::vector<std::string>{"memcpy", "std::*"}));
  ASSERT_EQ(rooms.size(), 2u);
  EXPECT_FALSE(rooms.at("low").system);
  EXPECT_TRUE(rooms.at("low").uses.empty());
  EXPECT_TRUE(rooms.at("high").system);
  EXPECT_EQ(rooms.at("high").uses, Names{"low"});
  for (const char* table : {"low standard\n", "low other:\n", "low standard: high\n",
                            "low standard:\nlow system:\n", "main system:\nlow standard: main\n"}) {
    EXPECT_THROW(readTable(table), std::invalid_argument) << table;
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

// The standard rooms' libraries as the build made them: nothing of the system among what they
// leave to be linked.
TEST(Layering, TheStandardRoomsLeaveOnlyTheRuntimeToBeLinked) {
  const Table table = realTable();
  std::istringstream libraries(textOf(MELVANE_ROOM_LIBRARIES));
  std::string room;
  std::string library;
  std::set<std::string> faults;
  while (libraries >> room >> library) {
    if (table.rooms.at(room).system) continue;
    for (const std::string& symbol : undefinedSymbolsOf(library)) {
      if (const auto fault = symbolFaultOf(table, symbol)) faults.insert(room + ": " + *fault);
    }
  }
  EXPECT_EQ(faults, std::set<std::string>{});
}

// The headers each source of src/ reached when the build compiled it.
TEST(Layering, EverySourceReachesOnlyTheRoomsItMayUse) {
  if (std::string_view(MELVANE_NINJA).empty()) {
    GTEST_SKIP() << "the build keeps no record of the headers it reached (not a Ninja build)";
  }
  const Rooms rooms = realRooms();
  std::vector<Fault> faults;
  int sources = 0;
  for (const auto& [source, reached] : ninjaDeps(MELVANE_NINJA, MELVANE_BUILD_DIR)) {
    const fs::path file = source.lexically_relative(Source);
    if (file.empty() || *file.begin() == "..") continue;
    ++sources;
    for (Fault& fault : reachFaultsOf(rooms, file.generic_string(), reached, {Source, Generated})) {
      faults.push_back(std::move(fault));
    }
  }
  EXPECT_GT(sources, 0) << "the build's record holds no source of src/";
  EXPECT_EQ(listed(faults), "");
}

TEST(Layering, WhatOnlyTheTextShowsRunsDownTheArrows) {
  EXPECT_EQ(listed(textFaultsIn(Source)), "");
}

std::vector<std::string> plantedCases() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(PlantedDir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class Planted : public ::testing::TestWithParam<std::string> {};

// A planted case (planted/<case>/, its files as they stand in src/) added to a copy of src/ gives
// exactly the faults its file "faults" lists: those of its sources as compiled, and those of the
// copy's text beside the real tree's.
TEST_P(Planted, GivesItsFaults) {
  const fs::path plant = PlantedDir / GetParam();
  const melvane::testing::TempDir dir;
  const fs::path copy = dir.path() / "src";
  fs::copy(Source, copy, fs::copy_options::recursive);
  std::vector<std::string> sources;
  for (const auto& entry : fs::recursive_directory_iterator(plant)) {
    const fs::path file = entry.path().lexically_relative(plant);
    if (file == "faults" || !entry.is_regular_file()) continue;
    fs::create_directories((copy / file).parent_path());
    fs::copy_file(entry.path(), copy / file);
    if (file.extension() == ".cpp") sources.push_back(file.generic_string());
  }
  const Table table = readTable(textOf(copy / "rooms.txt"));
  std::vector<Fault> faults = textFaultsIn(copy);
  for (const std::string& source : sources) {
    if (!table.rooms.contains(roomOf(source))) continue;
    for (Fault& fault : compiledFaultsOf(table, copy, source, dir.path() / "objects")) {
      faults.push_back(std::move(fault));
    }
  }
  const auto linesOf = [](const std::string& text) {
    std::multiset<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty()) lines.insert(line);
    }
    return lines;
  };
  std::multiset<std::string> found = linesOf(listed(faults));
  for (const std::string& line : linesOf(listed(textFaultsIn(Source)))) {
    found.erase(found.find(line));
  }
  EXPECT_EQ(found, linesOf(textOf(plant / "faults")));
}

INSTANTIATE_TEST_SUITE_P(Layering, Planted, ::testing::ValuesIn(plantedCases()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace melvane::layering
