// SPDX-License-Identifier: MIT
// Holds src/ to its table of rooms (src/rooms.txt, which the build links by too), on what the
// toolchain made of the build: every object, every file it reached, every symbol it uses and
// defines, its code and what the linker resolved. What the checker refuses, and why, is written
// in build_walls.h and layering_check.h; the planted files in planted/<case>/ prove that it finds
// each kind of fault, each compiled and linked as the real tree is, beside the real build.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "layering/build_walls.h"
#include "layering/compiler_view.h"
#include "layering/layering_check.h"
#include "support/temp_dir.h"

namespace melvane::layering {
namespace {

namespace fs = std::filesystem;

const fs::path Source = MELVANE_SOURCE_DIR;
const fs::path PlantedDir = MELVANE_PLANTED_DIR;
const fs::path Build = MELVANE_BUILD_DIR;
const fs::path Alone = MELVANE_ALONE_DIR;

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

bool haveNinja() {
  return !std::string_view(MELVANE_NINJA).empty();
}

std::multiset<std::string> linesOf(const std::string& text) {
  std::multiset<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.insert(line);
  }
  return lines;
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
  EXPECT_EQ(table.built.at("generated/low/made.h"), "low/made.h.in");
  EXPECT_EQ(table.elsewhere, (Names{"low/other.cpp", "low/stub.cpp"}));
  ASSERT_EQ(rooms.size(), 2u);
  EXPECT_FALSE(rooms.at("low").system);
  EXPECT_TRUE(rooms.at("low").uses.empty());
  EXPECT_TRUE(rooms.at("high").system);
  EXPECT_EQ(rooms.at("high").uses, Names{"low"});
  for (const char* table :
       {"low standard\n", "low other:\n", "low standard: high\n", "low standard:\nlow system:\n",
        "main system:\nlow standard: main\n", "built: generated/low/made.h\n"}) {
    EXPECT_THROW(readTable(table), std::invalid_argument) << table;
  }
}

// The rules of the build's walls on a build of its own, made by hand: one object of `room` that
// uses or defines one symbol, or reached one file, beside an object of each room.
TEST(Layering, TheBuildIsJudgedByWhatItsObjectsUseAndDefine) {
  const Table table = readTable(
      "runtime: strlen\n"
      "system-facing: std::thread*\n"
      "built: generated/low/made.h low/made.h.in\n"
      "low standard:\n"
      "os system: low\n"
      "mid standard: os low\n"
      "side standard: low\n"
      "main system: mid\n");
  enum class Kind { Uses, Defines, Reaches, Code };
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
    BuildView view;
    view.build = "/b";
    view.systemDirs = {"/sys/include"};
    view.runtime = {"_Znwm", "_ZNSt6thread4joinEv"};
    for (const std::string room : {"low", "os", "mid", "side"}) {
      BuiltObject own;
      own.name = room + "/" + room + ".cpp";
      own.symbols.defined.emplace("_ZN7melvane" + std::to_string(room.size()) + room + "Ev", 'T');
      view.objects.emplace("/b/" + room + ".o", own);
      view.files.push_back(own.name);
    }
    BuiltObject object;
    object.name = std::string(c.room) + "/case.cpp";
    switch (c.kind) {
      case Kind::Uses:
        object.symbols.undefined.insert(c.symbol);
        break;
      case Kind::Defines:
        object.symbols.defined.emplace(c.symbol,
                                       std::string_view(c.symbol).starts_with("_ZNSt") ? 'W' : 'T');
        break;
      case Kind::Reaches:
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
    EXPECT_EQ(buildFaultsOf(table, view).empty(), !c.refused) << c.what << "\n"
                                                              << listed(buildFaultsOf(table, view));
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

struct RealBuild {
  Table table;
  BuildView view;
  std::vector<CompileEntry> entries;
  std::multiset<std::string> faults;  // the build's and its text's, a fault a line
};

// The faults of its links and files, and of the text, against which a planted case's are read:
// a planted case's objects are judged alone, the real tree's are the real test's.
RealBuild realBuildOf(bool withCode) {
  RealBuild made{realTable(),
                 viewOfBuild(realTable(), Source, Build, Alone, MELVANE_NINJA, withCode),
                 compileDatabase(Build / "compile_commands.json"),
                 {}};
  const std::set<fs::path> none;
  made.faults =
      linesOf(listed(buildFaultsOf(made.table, made.view, &none)) + listed(textFaultsIn(Source)));
  return made;
}

// The real build's view, read once in a test program's run: with its code, or without, for the
// planted cases, whose code alone is read (the real tree's faults are taken from theirs).
const RealBuild& realBuild(bool withCode) {
  if (withCode) {
    static const RealBuild build = realBuildOf(true);
    return build;
  }
  static const RealBuild build = realBuildOf(false);
  return build;
}

// Every object the build made, every file it reached and every symbol it resolved.
TEST(Layering, WhatTheBuildMadeKeepsToTheWalls) {
  if (!haveNinja()) GTEST_SKIP() << "the build keeps no record of its steps (not a Ninja build)";
  const RealBuild& build = realBuild(true);
  EXPECT_GT(std::count_if(build.view.objects.begin(), build.view.objects.end(),
                          [](const auto& object) { return object.second.alone; }),
            0)
      << "no header of src/ was compiled on its own";
  EXPECT_FALSE(build.view.maps.empty()) << "no link of the build wrote its map";
  EXPECT_EQ(listed(buildFaultsOf(build.table, build.view)), "");
}

TEST(Layering, WhatOnlyTheTextShowsRunsDownTheArrows) {
  EXPECT_EQ(listed(textFaultsIn(Source)), "");
}

// A compile step of the real build for a file of `room` (or, for a room it has none of, of
// main), its object, source and dependency record replaced, the copy's headers first.
std::string compileCommandFor(const RealBuild& build, const std::string& room, bool alone,
                              const fs::path& copy, const fs::path& source,
                              const fs::path& object) {
  const CompileEntry* chosen = nullptr;
  for (const CompileEntry& entry : build.entries) {
    const auto known = build.view.objects.find(entry.object);
    if (known == build.view.objects.end() || known->second.name.empty() ||
        known->second.alone != alone) {
      continue;
    }
    const std::string its = roomOf(known->second.name);
    if (its == room || (chosen == nullptr && (its == "main" || alone))) chosen = &entry;
    if (its == room) break;
  }
  if (chosen == nullptr) throw std::runtime_error("the build compiles nothing to take after");
  const std::vector<std::string> words = commandWords(chosen->command);
  std::string command = "cd " + shellQuoted(chosen->directory.string()) + " && " +
                        shellQuoted(words[0]) + " -I" + shellQuoted(copy.string());
  for (std::size_t i = 1; i < words.size(); ++i) {
    if (words[i] == "-o" || words[i] == "-c" || words[i] == "-MF" || words[i] == "-MT") {
      ++i;
    } else if (words[i] != "-Werror" && words[i] != "-MD" && words[i] != "-MMD") {
      command += " " + shellQuoted(words[i]);
    }
  }
  fs::create_directories(object.parent_path());
  fs::path record = object;
  record += ".d";
  return command + " -MD -MF " + shellQuoted(record.string()) + " -o " +
         shellQuoted(object.string()) + " -c " + shellQuoted(source.string());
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

// A planted case (planted/<case>/, its files as they stand in src/, over those they name) added
// to a copy of src/ and built beside the real build as the build builds it: each source compiled
// by the build's own compile step for its room, each header on its own, each room's objects an
// archive, all linked with the real rooms' libraries, the linker's map written. It gives exactly
// the faults its file "faults" lists beside those of the real build.
TEST_P(Planted, GivesItsFaults) {
  if (!haveNinja()) GTEST_SKIP() << "the build keeps no record of its steps (not a Ninja build)";
  const RealBuild& real = realBuild(false);
  const fs::path plant = PlantedDir / GetParam();
  const melvane::testing::TempDir dir;
  const fs::path copy = dir.path() / "src";
  fs::copy(Source, copy, fs::copy_options::recursive);
  BuildView view = real.view;
  view.maps.clear();
  std::map<std::string, std::vector<fs::path>> archived;  // plant objects by room
  std::vector<fs::path> objects;
  std::vector<fs::path> alone;
  int number = 0;
  std::vector<fs::path> planted;
  for (const auto& entry : fs::recursive_directory_iterator(plant)) {
    const fs::path file = entry.path().lexically_relative(plant);
    if (file == "faults" || !entry.is_regular_file()) continue;
    fs::create_directories((copy / file).parent_path());
    fs::copy_file(entry.path(), copy / file, fs::copy_options::overwrite_existing);
    planted.push_back(file);
  }
  for (const fs::path& file : planted) {
    const std::string name = file.generic_string();
    const bool header = file.extension() == ".h";
    if (!header && file.extension() != ".cpp") continue;
    fs::path source = copy / file;
    if (header) {
      source = dir.path() / "alone" / (name + ".cpp");
      fs::create_directories(source.parent_path());
      std::ofstream(source) << "#include \"" << name << "\"\n";
    }
    const fs::path object =
        dir.path() / "objects" / (std::to_string(++number) + "_" + file.filename().string() + ".o");
    const auto compiled = run(compileCommandFor(real, roomOf(name), header, copy, source, object));
    ASSERT_EQ(compiled.status, 0) << name << " does not compile:\n" << compiled.output;
    fs::path record = object;
    record += ".d";
    std::vector<fs::path> reached = dependenciesOf(record);
    if (!reached.empty()) reached.erase(reached.begin());
    for (fs::path& path : reached) path = path.lexically_normal();
    BuiltObject built = objectOf(copy, source, reached, header);
    if (header) built.name = name;
    std::erase_if(view.objects, [&](const auto& known) { return known.second.name == name; });
    view.objects.emplace(object, std::move(built));
    (header ? alone : archived[roomOf(name)]).push_back(object);
    objects.push_back(object);
  }
  view.files = filesBelow(copy);
  // Each room's objects an archive, as the build makes a room's library, read through it.
  std::vector<fs::path> archives;
  for (const auto& [room, members] : archived) {
    const fs::path archive = dir.path() / ("libplanted_" + room + ".a");
    std::string command = "ar qc " + shellQuoted(archive.string());
    for (const fs::path& member : members) command += " " + shellQuoted(member.string());
    const auto made = run(command);
    ASSERT_EQ(made.status, 0) << made.output;
    archives.push_back(archive);
    view.links.push_back({true, {archive}, members, {}});
  }
  for (auto& [name, symbols] : symbolsOf(archives)) {
    const std::size_t open = name.rfind('[');
    ASSERT_NE(open, std::string::npos) << name;
    const fs::path member = name.substr(open + 1, name.size() - open - 2);
    for (const auto& [room, members] : archived) {
      for (const fs::path& object : members) {
        if (object.filename() == member) view.objects.at(object).symbols = symbols;
      }
    }
  }
  for (auto& [name, symbols] : symbolsOf(alone)) view.objects.at(name).symbols = symbols;
  for (auto& [path, code] : disassembled(objects)) view.objects.at(path).code = std::move(code);
  // Linked as the program is, with the real rooms' libraries and the linker's map.
  const LinkStep* program = nullptr;
  std::vector<fs::path> libraries;
  for (const LinkStep& step : real.view.links) {
    for (const fs::path& input : step.inputs) {
      const auto object = real.view.objects.find(input);
      if (object == real.view.objects.end() || object->second.name.empty()) continue;
      if (step.archive) {
        libraries.push_back(step.outputs.front());
      } else if (object->second.name == "main.cpp") {
        program = &step;
      }
      break;
    }
  }
  ASSERT_NE(program, nullptr) << "the build links no program of src/";
  if (!archives.empty()) {
    const fs::path map = dir.path() / "planted.map";
    std::string command = "cd " + shellQuoted(Build.string()) + " && " +
                          shellQuoted(commandWords(real.entries.front().command).front());
    for (const std::string& word : program->words) {
      if (word.starts_with('-') && word.find("-Map") == std::string::npos &&
          word.find("--cref") == std::string::npos) {
        command += " " + shellQuoted(word);
      }
    }
    command += " -o " + shellQuoted((dir.path() / "planted").string()) + " -Wl,--whole-archive";
    for (const fs::path& archive : archives) command += " " + shellQuoted(archive.string());
    command += " -Wl,--no-whole-archive -Wl,--start-group";
    for (const fs::path& library : libraries) command += " " + shellQuoted(library.string());
    command +=
        " -Wl,--end-group -Wl,--unresolved-symbols=ignore-all "
        "-Wl,--allow-multiple-definition -Wl,--cref -Wl,-Map=" +
        shellQuoted(map.string());
    const auto linked = run(command);
    ASSERT_EQ(linked.status, 0) << "the plant does not link:\n" << linked.output;
    view.maps.push_back(map);
  }
  const Table table = readTable(textOf(copy / "rooms.txt"));
  const std::set<fs::path> judged(objects.begin(), objects.end());
  std::multiset<std::string> found =
      linesOf(listed(buildFaultsOf(table, view, &judged)) + listed(textFaultsIn(copy)));
  for (const std::string& line : real.faults) {
    if (const auto at = found.find(line); at != found.end()) found.erase(at);
  }
  EXPECT_EQ(found, linesOf(textOf(plant / "faults")));
}

INSTANTIATE_TEST_SUITE_P(Layering, Planted, ::testing::ValuesIn(plantedCases()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace melvane::layering
