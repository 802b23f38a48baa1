// SPDX-License-Identifier: MIT
// What the toolchain says of what it built: the symbols an object uses and defines (nm), the
// instructions of its code (objdump), the headers each object reached and the link lines (ninja's
// records), which source made each object (the compile database), and what the linker resolved
// each symbol to (its map's cross reference). The walls are judged on these alone, so that no way
// of writing an include, a call or a build gets past them.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace melvane::layering {

// The file's bytes; empty when it cannot be read.
std::string textOf(const std::filesystem::path& file);

struct Run {
  int status = 0;
  std::string output;
};

// A shell command's standard output and error, and how it ended.
Run run(const std::string& command);

// A word quoted for the shell.
std::string shellQuoted(const std::string& word);

// A command line's words, as a shell reads them.
std::vector<std::string> commandWords(const std::string& line);

// The files a make-style dependency record (-MD) names after its target, as it writes them.
std::vector<std::filesystem::path> dependenciesOf(const std::filesystem::path& record);

// A mangled name demangled, or the name as it stands.
std::string demangled(const std::string& name);

struct Symbols {
  std::set<std::string> undefined;      // used and left to others, weak ones too (mangled)
  std::map<std::string, char> defined;  // global definitions by nm's type letter
};

// Each file's symbols by the name nm gives it: "file" for an object, "archive[member]" for each
// member of an archive.
std::map<std::string, Symbols> symbolsOf(const std::vector<std::filesystem::path>& files);

// The symbols an object file or a library uses and does not define itself, demangled.
std::vector<std::string> undefinedSymbolsOf(const std::filesystem::path& file);

// The global symbols shared libraries and archives define, without their versions.
std::set<std::string> definedSymbolsOf(const std::vector<std::filesystem::path>& libraries);

struct Function {
  std::string name;                  // mangled, as the object's symbol table gives it
  std::string systemCall;            // the first system-call instruction in it, or ""
  std::set<std::string> references;  // the symbols its code's relocations name
};

// Each object's functions as objdump disassembles them, by the object's path: all its code, or
// only the sections named.
std::map<std::filesystem::path, std::vector<Function>> disassembled(
    const std::vector<std::filesystem::path>& objects, const std::set<std::string>& sections = {});

struct CompileEntry {
  std::filesystem::path object;  // absolute
  std::filesystem::path source;  // absolute
  std::filesystem::path directory;
  std::string command;
};

// compile_commands.json, an entry an object.
std::vector<CompileEntry> compileDatabase(const std::filesystem::path& file);

struct LinkStep {
  bool archive = false;                        // a static library, else a program or shared object
  std::vector<std::filesystem::path> outputs;  // absolute
  std::vector<std::filesystem::path> inputs;   // the explicit inputs, absolute
  std::vector<std::string> words;  // every word of its flags and libraries (FLAGS, LINK_FLAGS...)
};

// The link steps of a Ninja build as its build.ninja writes them.
std::vector<LinkStep> ninjaLinks(const std::filesystem::path& build);

// The files each object of a Ninja build that `wanted` names reached, its source first, as ninja's
// own log of them gives them (`ninja -t deps`), by the object's path.
std::map<std::filesystem::path, std::vector<std::filesystem::path>> ninjaDepsByObject(
    const std::string& ninja, const std::filesystem::path& build,
    const std::set<std::filesystem::path>& wanted);

struct Resolved {
  std::string symbol;                  // demangled, as the linker shows it
  std::string definer;                 // the file that defines it, as the map names files
  std::vector<std::string> referrers;  // "file" or "archive(member)"
};

// The cross reference of a linker map written with --cref.
std::vector<Resolved> crossReferenceOf(const std::filesystem::path& map);

// The directories the compiler searches for headers by default.
std::vector<std::filesystem::path> systemIncludeDirs(const std::string& compiler);

}  // namespace melvane::layering
