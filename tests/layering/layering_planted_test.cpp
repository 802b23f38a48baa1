// SPDX-License-Identifier: MIT
// The planted files in planted/<case>/ prove that the walls find each kind of fault, each
// compiled and linked as the real tree is, beside the real build. The real build's view is read
// once for a test run (the fixture's layering_real_build writes it to the file that
// MELVANE_REAL_BUILD names), or, without it, by each case itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "layering/build_walls.h"
#include "layering/compiler_view.h"
#include "layering/layering_check.h"
#include "layering/real_build.h"
#include "support/temp_dir.h"

namespace melvane::layering {
namespace {

namespace fs = std::filesystem;

const fs::path Source = MELVANE_SOURCE_DIR;
const fs::path PlantedDir = MELVANE_PLANTED_DIR;
const fs::path Build = MELVANE_BUILD_DIR;
const fs::path Alone = MELVANE_ALONE_DIR;

bool haveNinja() {
  return !std::string_view(MELVANE_NINJA).empty();
}

// The real build's view without its code: a planted case's code alone is read, the real tree's
// faults are taken from theirs.
const RealBuild& realBuild() {
  static const RealBuild build = [] {
    const char* const written = std::getenv("MELVANE_REAL_BUILD");
    if (written != nullptr && *written != '\0') return readRealBuild(Source, Build, written);
    return realBuildOf(Source, Build, Alone, MELVANE_NINJA, false);
  }();
  return build;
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
  const RealBuild& real = realBuild();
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
    // Appended, not concatenated: GCC 12 at -O3 takes `" " + std::string` for overlapping copies.
    for (const fs::path& member : members) command.append(" ").append(shellQuoted(member.string()));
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
