// SPDX-License-Identifier: MIT
#include "layering/build_walls.h"

#include <algorithm>
#include <future>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace melvane::layering {
namespace {

namespace fs = std::filesystem;

// The path below `top`, or "" when it lies elsewhere; both paths are absolute and normal, as the
// build's records give them.
std::string nameBelow(const fs::path& top, const fs::path& path) {
  std::string dir = top.generic_string();
  if (!dir.ends_with('/')) dir += '/';
  const std::string file = path.generic_string();
  return file.starts_with(dir) ? file.substr(dir.size()) : std::string();
}

bool below(const fs::path& dir, const fs::path& path) {
  return !nameBelow(dir, path).empty();
}

bool mayUse(const Rooms& rooms, const std::string& room, const std::string& other) {
  if (room == other) return true;
  const auto line = rooms.find(room);
  return line != rooms.end() && line->second.uses.contains(other);
}

bool isStandard(const Rooms& rooms, const std::string& room) {
  const auto line = rooms.find(room);
  return line != rooms.end() && !line->second.system;
}

// The rooms `room` reaches down the arrows, itself among them.
std::set<std::string> reachedRooms(const Rooms& rooms, const std::string& room) {
  std::set<std::string> reached = {room};
  std::vector<std::string> left = {room};
  while (!left.empty()) {
    const std::string next = left.back();
    left.pop_back();
    const auto line = rooms.find(next);
    if (line == rooms.end()) continue;
    for (const std::string& used : line->second.uses) {
      if (reached.insert(used).second) left.push_back(used);
    }
  }
  return reached;
}

// Demangled once a name: the build's objects name the same symbols many times over.
const std::string& demangledOnce(const std::string& symbol) {
  thread_local std::map<std::string, std::string, std::less<>> names;
  auto at = names.find(symbol);
  if (at == names.end()) at = names.emplace(symbol, demangled(symbol)).first;
  return at->second;
}

// A symbol as a fault shows it: demangled, up to its parameters.
std::string shown(const std::string& symbol) {
  return runtimeNameOf(demangledOnce(symbol));
}

// A name that a room may define: one of ours (melvane::, or a standard template made for a type
// of ours), or, weak, what the standard library's templates and inline functions leave in every
// object that uses them. A name of the C library, weak or not, is none, nor a global operator
// new or delete that the runtime defines (which would replace it for the whole program).
bool isOwnDefinition(const std::string& symbol, char type, const std::set<std::string>& runtime) {
  if ((symbol.starts_with("_Zn") || symbol.starts_with("_Zd")) && runtime.contains(symbol)) {
    return false;
  }
  if (symbol.starts_with("_Z")) {
    const bool weak = type == 'W' || type == 'V' || type == 'u';
    return weak || demangledOnce(symbol).find("melvane::") != std::string::npos;
  }
  // The pointers the unwinder reads a personality or a type through, hidden in the program.
  // The sanitizers' indicators of a global of ours are the sanitizers'.
  return symbol.starts_with("DW.ref.") || symbol.starts_with("__odr_asan.");
}

// Functions of ours in the object of a header compiled on its own: the rest is what the standard
// headers' inline functions make, kept for the header's sake.
bool isOurCode(const std::string& function) {
  return function.starts_with("_GLOBAL__sub_I") ||
         demangledOnce(function).find("melvane::") != std::string::npos;
}

struct Judge {
  const Table& table;
  const BuildView& view;
  std::set<std::tuple<std::string, int, std::string>> faults;
  // The rooms whose objects define each symbol.
  std::map<std::string, std::set<std::string>> definers;
  // What the linker resolved a symbol an object uses to: the rooms of its definer, none when a
  // library outside the tree defines it.
  std::map<std::pair<fs::path, std::string>, std::set<std::string>> resolved;

  void add(const std::string& file, const std::string& what) { faults.emplace(file, 0, what); }

  bool holdsTreeObject(const LinkStep& step) const {
    return std::any_of(step.inputs.begin(), step.inputs.end(), [&](const fs::path& input) {
      const auto object = view.objects.find(input);
      return object != view.objects.end() && !object->second.name.empty();
    });
  }

  std::string roomOfObject(const BuiltObject& object) const {
    if (!object.name.empty()) return roomOf(object.name);
    const auto built = table.built.find(nameBelow(view.build, object.source));
    return built == table.built.end() ? "" : roomOf(built->second);
  }

  std::string nameOfObject(const BuiltObject& object) const {
    if (!object.name.empty()) return object.name;
    const std::string inBuild = nameBelow(view.build, object.source);
    return inBuild.empty() ? object.source.string() : inBuild;
  }

  void findDefiners() {
    for (const auto& [path, object] : view.objects) {
      const std::string room = roomOfObject(object);
      if (room.empty() || object.alone) continue;
      for (const auto& [symbol, type] : object.symbols.defined) definers[symbol].insert(room);
    }
  }

  // The objects a file name of a linker map stands for: "archive(member)" or an object.
  std::vector<fs::path> objectsNamed(const std::string& file) const {
    std::vector<fs::path> found;
    const std::size_t open = file.rfind('(');
    if (open != std::string::npos && file.ends_with(')')) {
      const fs::path archive = (view.build / file.substr(0, open)).lexically_normal();
      const std::string member = file.substr(open + 1, file.size() - open - 2);
      for (const LinkStep& step : view.links) {
        if (!step.archive ||
            std::find(step.outputs.begin(), step.outputs.end(), archive) == step.outputs.end()) {
          continue;
        }
        for (const fs::path& input : step.inputs) {
          if (input.filename() == member) found.push_back(input);
        }
      }
    } else {
      const fs::path object = (view.build / file).lexically_normal();
      if (view.objects.contains(object)) found.push_back(object);
    }
    return found;
  }

  void readMaps() {
    std::map<std::string, std::vector<fs::path>> named;
    const auto objectsOf = [&](const std::string& file) -> const std::vector<fs::path>& {
      auto at = named.find(file);
      if (at == named.end()) at = named.emplace(file, objectsNamed(file)).first;
      return at->second;
    };
    for (const fs::path& map : view.maps) {
      for (const Resolved& entry : crossReferenceOf(map)) {
        if (entry.referrers.empty()) continue;
        std::set<std::string> rooms;
        for (const fs::path& definer : objectsOf(entry.definer)) {
          const std::string room = roomOfObject(view.objects.at(definer));
          if (!room.empty()) rooms.insert(room);
        }
        for (const std::string& referrer : entry.referrers) {
          for (const fs::path& object : objectsOf(referrer)) {
            resolved[{object, entry.symbol}].insert(rooms.begin(), rooms.end());
          }
        }
      }
    }
  }

  void judgeUse(const fs::path& path, const std::string& file, const std::string& room,
                const std::string& symbol) {
    std::set<std::string> rooms;
    if (const auto linked = resolved.find({path, demangledOnce(symbol)});
        linked != resolved.end()) {
      rooms = linked->second;
    } else if (const auto defined = definers.find(symbol); defined != definers.end()) {
      rooms = defined->second;
    }
    if (!rooms.empty()) {
      if (std::none_of(rooms.begin(), rooms.end(), [&](const std::string& other) {
            return mayUse(table.rooms, room, other);
          })) {
        add(file, "uses " + shown(symbol) + " of " + *rooms.begin() + ": " + room +
                      " may not use " + *rooms.begin());
      }
      return;
    }
    const std::string name = shown(symbol);
    if (name.starts_with("melvane::")) {
      add(file, "leaves " + name + " to be linked, which no room defines");
      return;
    }
    if (!isStandard(table.rooms, room)) return;
    if (view.runtime.contains(symbol) && !isNamedBy(table.systemFacing, name)) return;
    if (const auto fault = symbolFaultOf(table, demangledOnce(symbol))) add(file, *fault);
  }

  void judgeObject(const fs::path& path, const BuiltObject& object) {
    const std::string room = roomOfObject(object);
    if (room.empty() || !table.rooms.contains(room)) return;
    const std::string file = nameOfObject(object);
    const bool standard = isStandard(table.rooms, room);
    std::set<std::string> seen;
    for (const std::string& name : object.reachedNames) {
      const std::string other = roomOf(name);
      if (!mayUse(table.rooms, room, other) && seen.insert(other).second) {
        add(file, "reaches \"" + name + "\": " + room + " may not use " + other);
      }
    }
    for (const fs::path& reached : object.reachedElsewhere) {
      const std::string inBuild = nameBelow(view.build, reached);
      if (const auto built = table.built.find(inBuild); built != table.built.end()) {
        const std::string other = roomOf(built->second);
        if (!mayUse(table.rooms, room, other) && seen.insert(other).second) {
          add(file, "reaches \"" + inBuild + "\": " + room + " may not use " + other);
        }
        continue;
      }
      if (std::any_of(view.systemDirs.begin(), view.systemDirs.end(),
                      [&](const fs::path& dir) { return below(dir, reached); })) {
        continue;
      }
      add(file, "reaches " + (inBuild.empty() ? reached.string() : inBuild) +
                    ", which is no file of the tree, no header of the system and none that "
                    "rooms.txt names as built");
    }
    if (object.alone) {
      for (const Function& function : object.code) {
        if (!isOurCode(function.name)) continue;
        if (standard && !function.systemCall.empty()) {
          add(file, "holds the system-call instruction " + function.systemCall + " in " +
                        shown(function.name));
        }
        for (const std::string& symbol : function.references) {
          if (!object.symbols.defined.contains(symbol)) judgeUse(path, file, room, symbol);
        }
      }
      return;
    }
    for (const std::string& symbol : object.symbols.undefined) judgeUse(path, file, room, symbol);
    if (!standard) return;
    for (const auto& [symbol, type] : object.symbols.defined) {
      if (!isOwnDefinition(symbol, type, view.runtime)) {
        add(file, "defines " + shown(symbol) + ", which is no name of its own");
      }
    }
    for (const Function& function : object.code) {
      if (!function.systemCall.empty()) {
        add(file, "holds the system-call instruction " + function.systemCall + " in " +
                      shown(function.name));
      }
    }
  }

  void judgeLinks() {
    // The archives a program of the tree links are libraries of rooms, whatever made them.
    std::set<fs::path> linkedByTree;
    for (const LinkStep& step : view.links) {
      if (step.archive || !holdsTreeObject(step)) continue;
      for (const std::string& word : step.words)
        linkedByTree.insert((view.build / word).lexically_normal());
    }
    // Each archive by its path, with the room of its objects.
    std::map<fs::path, std::string> archiveRooms;
    for (const LinkStep& step : view.links) {
      // The room most of its objects come from.
      std::map<std::string, int> counts;
      for (const fs::path& input : step.inputs) {
        const auto object = view.objects.find(input);
        if (object == view.objects.end()) continue;
        const std::string its = roomOfObject(object->second);
        if (!its.empty()) ++counts[its];
      }
      std::string room;
      for (const auto& [its, count] : counts) {
        if (room.empty() || count > counts[room]) room = its;
      }
      const std::string output = nameBelow(view.build, step.outputs.front());
      if (room.empty() && !linkedByTree.contains(step.outputs.front())) continue;
      if (step.archive && !room.empty()) archiveRooms[step.outputs.front()] = room;
      for (const fs::path& input : step.inputs) {
        const auto object = view.objects.find(input);
        if (object == view.objects.end()) continue;
        const std::string its = roomOfObject(object->second);
        const std::string name = nameOfObject(object->second);
        if (its.empty()) {
          add(output,
              "holds the object of " + name +
                  ", which is no source of the tree and none that rooms.txt names as built");
        } else if (its != room) {
          add(output, "holds " + name + " of " + its + " beside the objects of " + room +
                          ": a library or program holds one room's objects");
        }
      }
    }
    for (const LinkStep& step : view.links) {
      if (step.archive) continue;
      std::string room;
      for (const fs::path& input : step.inputs) {
        const auto object = view.objects.find(input);
        if (object != view.objects.end() && !object->second.name.empty() && room.empty()) {
          room = roomOfObject(object->second);
        }
      }
      if (room.empty() || !table.rooms.contains(room)) continue;
      const std::string output = nameBelow(view.build, step.outputs.front());
      const std::set<std::string> reachable = reachedRooms(table.rooms, room);
      bool mapped = false;
      for (const std::string& word : step.words) {
        if (word.starts_with("-Wl,") && word.find("-Map") != std::string::npos) mapped = true;
        const auto archive = archiveRooms.find((view.build / word).lexically_normal());
        if (archive != archiveRooms.end() && !reachable.contains(archive->second)) {
          add(output, "links " + nameBelow(view.build, archive->first) + " of " + archive->second +
                          ": " + room + " does not reach " + archive->second);
        }
      }
      if (!mapped) add(output, "is linked with no map of what the linker resolved (-Wl,-Map)");
    }
  }

  void judgeFiles() {
    std::set<std::string> seen;
    for (const auto& [path, object] : view.objects) {
      if (object.name.empty()) continue;
      seen.insert(object.name);
      seen.insert(object.reachedNames.begin(), object.reachedNames.end());
    }
    for (const auto& [made, from] : table.built) seen.insert(from);
    for (const std::string& file : view.files) {
      const std::string base = fs::path(file).filename().string();
      if (file == "rooms.txt" || base == "CMakeLists.txt" || base.starts_with("README") ||
          seen.contains(file) || table.elsewhere.contains(file)) {
        continue;
      }
      add(file, "is compiled by no build and reached by no source of the tree");
    }
  }
};

}  // namespace

std::vector<std::string> filesBelow(const fs::path& top) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(top)) {
    if (!entry.is_directory()) files.push_back(nameBelow(top, entry.path()));
  }
  std::sort(files.begin(), files.end());
  return files;
}

BuiltObject objectOf(const fs::path& top, const fs::path& source,
                     const std::vector<fs::path>& reached, bool alone) {
  BuiltObject built;
  built.source = source;
  built.alone = alone;
  if (!alone) built.name = nameBelow(top, source);
  for (const fs::path& file : reached) {
    if (const std::string name = nameBelow(top, file); !name.empty()) {
      built.reachedNames.push_back(name);
    } else {
      built.reachedElsewhere.push_back(file);
    }
  }
  return built;
}

std::set<std::string> runtimeOf(const std::string& compiler) {
  std::vector<fs::path> libraries;
  for (const std::string& option :
       {std::string("-print-file-name=libstdc++.so.6"), std::string("-print-file-name=libm.so.6"),
        std::string("-print-file-name=libgcc_s.so.1"), std::string("-print-libgcc-file-name")}) {
    const Run found = run(shellQuoted(compiler) + " " + option);
    std::string path = found.output.substr(0, found.output.find('\n'));
    if (found.status != 0 || !fs::path(path).is_absolute() || !fs::exists(path)) {
      throw std::runtime_error(compiler + " " + option + " finds no library: " + found.output);
    }
    libraries.emplace_back(path);
  }
  return definedSymbolsOf(libraries);
}

BuildView viewOfBuild(const Table& table, const fs::path& top, const fs::path& build,
                      const fs::path& alone, const std::string& ninja, bool withCode) {
  BuildView view;
  view.build = build.lexically_normal();
  view.files = filesBelow(top);
  const std::vector<CompileEntry> entries = compileDatabase(build / "compile_commands.json");
  if (entries.empty()) throw std::runtime_error("the build has no compile_commands.json");
  std::string compiler = "c++";
  for (const CompileEntry& entry : entries) {
    if (below(top, entry.source)) {
      compiler = entry.command.substr(0, entry.command.find(' '));
      break;
    }
  }
  // What the compiler's own libraries and search directories hold, read while the rest is.
  auto runtime = std::async(std::launch::async, [compiler] { return runtimeOf(compiler); });
  auto systemDirs =
      std::async(std::launch::async, [compiler] { return systemIncludeDirs(compiler); });
  // The records of the objects of the tree and of sources the build made, not of the tests'.
  std::set<fs::path> wanted;
  for (const CompileEntry& entry : entries) {
    if (below(top, entry.source) || below(view.build, entry.source)) wanted.insert(entry.object);
  }
  // Without the code, the view is a planted case's, which judges its own objects alone: the
  // files the real objects reached are left out, for the real tree's and the case's alike.
  const auto deps = withCode ? ninjaDepsByObject(ninja, build, wanted)
                             : std::map<fs::path, std::vector<fs::path>>{};
  std::vector<fs::path> objects;
  for (const CompileEntry& entry : entries) {
    const auto reached = deps.find(entry.object);
    std::vector<fs::path> files;
    if (reached != deps.end() && !reached->second.empty()) {
      files.assign(std::next(reached->second.begin()), reached->second.end());
    }
    // A header the compile step includes before the source (a precompiled one among them), which
    // the record of a precompiled header's users leaves out.
    const std::vector<std::string> words = commandWords(entry.command);
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
      if (words[i] == "-include" || words[i] == "-imacros") {
        const fs::path forced = words[i + 1];
        files.push_back(
            (forced.is_absolute() ? forced : entry.directory / forced).lexically_normal());
      }
    }
    const bool isAlone = below(alone, entry.source);
    BuiltObject object = objectOf(top, entry.source, files, isAlone);
    if (isAlone) {
      // "room/file.h.cpp" stands for the header "room/file.h".
      std::string header = nameBelow(alone, entry.source);
      object.name = header.substr(0, header.size() - 4);
    }
    view.objects.emplace(entry.object, std::move(object));
    objects.push_back(entry.object);
  }
  // An object the build no longer makes (a source removed since) is none of the build's.
  std::erase_if(objects, [](const fs::path& object) { return !fs::exists(object); });
  std::erase_if(view.objects, [](const auto& object) { return !fs::exists(object.first); });
  // The symbols of the tree's objects: the rest (the tests') are no room's.
  // Of a header's own object, only to find its code.
  std::erase_if(objects, [&](const fs::path& object) {
    const BuiltObject& built = view.objects.at(object);
    return built.name.empty() || (built.alone && !withCode);
  });
  // The code of the standard rooms' objects, read while their symbols are; of a header's on its
  // own, only its functions of ours (each in a section of its own) and its initialisers, not the
  // standard headers' inline functions kept beside them, which its symbols name.
  const auto standardRoom = [&](const BuiltObject& object) {
    if (object.name.empty() || !withCode) return false;
    const auto room = table.rooms.find(roomOf(object.name));
    return room != table.rooms.end() && !room->second.system;
  };
  std::vector<fs::path> standard;
  for (const auto& [path, object] : view.objects) {
    if (standardRoom(object) && !object.alone) standard.push_back(path);
  }
  auto standardCode =
      std::async(std::launch::async, [&standard] { return disassembled(standard); });
  for (auto& [name, symbols] : symbolsOf(objects)) {
    if (const auto object = view.objects.find(name); object != view.objects.end()) {
      object->second.symbols = std::move(symbols);
    }
  }
  std::vector<fs::path> alones;
  std::set<std::string> sections = {".text.startup"};
  for (const auto& [path, object] : view.objects) {
    if (!standardRoom(object) || !object.alone) continue;
    alones.push_back(path);
    for (const auto& [symbol, type] : object.symbols.defined) {
      if ((type == 'T' || type == 'W') &&
          demangledOnce(symbol).find("melvane::") != std::string::npos) {
        sections.insert(".text." + symbol);
      }
    }
  }
  const auto aloneCode = disassembled(alones, sections);
  for (const auto& code : {standardCode.get(), aloneCode}) {
    for (const auto& [path, functions] : code) {
      if (const auto object = view.objects.find(path); object != view.objects.end()) {
        object->second.code = functions;
      }
    }
  }
  view.links = ninjaLinks(build);
  for (const LinkStep& step : view.links) {
    if (!withCode) break;
    // The maps of the programs of the tree: what the tests link of a room, its objects show.
    if (step.archive ||
        std::none_of(step.inputs.begin(), step.inputs.end(), [&](const fs::path& input) {
          const auto object = view.objects.find(input);
          return object != view.objects.end() && !object->second.name.empty();
        })) {
      continue;
    }
    for (const std::string& word : step.words) {
      if (!word.starts_with("-Wl,")) continue;
      const std::size_t map = word.find("-Map=");
      if (map == std::string::npos) continue;
      std::string file = word.substr(map + 5);
      file = file.substr(0, file.find(','));
      if (fs::exists(view.build / file)) view.maps.push_back(view.build / file);
    }
  }
  view.runtime = runtime.get();
  view.systemDirs = systemDirs.get();
  return view;
}

std::vector<Fault> buildFaultsOf(const Table& table, const BuildView& view,
                                 const std::set<fs::path>* judged) {
  Judge judge{table, view, {}, {}, {}};
  judge.findDefiners();
  judge.readMaps();
  for (const auto& [path, object] : view.objects) {
    if (judged == nullptr || judged->contains(path)) judge.judgeObject(path, object);
  }
  judge.judgeLinks();
  judge.judgeFiles();
  std::vector<Fault> faults;
  for (const auto& [file, line, what] : judge.faults) faults.push_back({file, line, what});
  return faults;
}

}  // namespace melvane::layering
