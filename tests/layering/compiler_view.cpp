// SPDX-License-Identifier: MIT
#include "layering/compiler_view.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>

namespace melvane::layering {
namespace {

namespace fs = std::filesystem;

std::string quoted(const std::string& word) {
  std::string text = "'";
  for (const char c : word) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

struct Run {
  int status = 0;
  std::string output;
};

// A shell command's standard output and error, and how it ended.
Run run(const std::string& command) {
  struct Closer {
    void operator()(std::FILE* pipe) const { pclose(pipe); }
  };
  Run result;
  std::FILE* raw = popen((command + " 2>&1").c_str(), "r");
  if (raw == nullptr) throw std::runtime_error("cannot run " + command);
  std::unique_ptr<std::FILE, Closer> pipe(raw);
  char buffer[4096];
  while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get())) {
    result.output.append(buffer, n);
  }
  result.status = pclose(pipe.release());
  return result;
}

std::string demangled(const std::string& name) {
  int status = 0;
  const std::unique_ptr<char, decltype(&std::free)> text(
      abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status), &std::free);
  return status == 0 && text ? std::string(text.get()) : name;
}

// nm's portable form, a symbol a line: "name type [value size]", and "file[member]:" lines.
std::set<std::string> symbolsOf(const fs::path& file, bool undefined) {
  const Run nm =
      run("nm -P " + std::string(undefined ? "-u " : "--defined-only ") + quoted(file.string()));
  if (nm.status != 0) throw std::runtime_error("nm " + file.string() + ": " + nm.output);
  std::set<std::string> names;
  std::istringstream lines(nm.output);
  std::string name;
  std::string type;
  std::string rest;
  while (lines >> name >> type) {
    std::getline(lines, rest);
    if (name.ends_with(':') || (undefined && type != "U")) continue;
    names.insert(name);
  }
  return names;
}

}  // namespace

std::vector<std::string> undefinedSymbolsOf(const fs::path& file) {
  const std::set<std::string> defined = symbolsOf(file, false);
  std::vector<std::string> names;
  for (const std::string& name : symbolsOf(file, true)) {
    if (!defined.contains(name)) names.push_back(demangled(name));
  }
  return names;
}

Compiled compile(const std::string& compiler, const fs::path& source,
                 const std::vector<fs::path>& includes, const fs::path& scratch) {
  fs::create_directories(scratch);
  const fs::path object = scratch / (source.filename().string() + ".o");
  const fs::path deps = scratch / (source.filename().string() + ".d");
  std::string command = quoted(compiler) + " -std=c++20 -w -MD -MF " + quoted(deps.string());
  for (const fs::path& include : includes) command += " -I " + quoted(include.string());
  command += " -c " + quoted(source.string()) + " -o " + quoted(object.string());
  const Run compiler_run = run(command);
  Compiled result;
  result.output = compiler_run.output;
  if (compiler_run.status != 0) return result;
  result.compiled = true;
  // "object: source header \<newline> header ...", no blanks in our paths.
  std::ifstream in(deps);
  std::string word;
  in >> word;
  while (in >> word) {
    if (word != "\\") result.reached.emplace_back(word);
  }
  result.undefined = undefinedSymbolsOf(object);
  return result;
}

std::map<fs::path, std::vector<fs::path>> ninjaDeps(const std::string& ninja,
                                                    const fs::path& build) {
  const Run deps = run(quoted(ninja) + " -C " + quoted(build.string()) + " -t deps");
  if (deps.status != 0) throw std::runtime_error("ninja -t deps: " + deps.output);
  std::map<fs::path, std::vector<fs::path>> reached;
  std::istringstream lines(deps.output);
  std::string line;
  std::vector<fs::path>* current = nullptr;
  bool first = false;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    if (line[0] != ' ') {
      current = nullptr;
      first = true;
      continue;
    }
    fs::path path = line.substr(line.find_first_not_of(' '));
    if (path.is_relative()) path = build / path;
    path = path.lexically_normal();
    if (first) {
      current = &reached[path];
      first = false;
    } else if (current != nullptr) {
      current->push_back(std::move(path));
    }
  }
  return reached;
}

}  // namespace melvane::layering
