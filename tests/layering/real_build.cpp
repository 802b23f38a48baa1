// SPDX-License-Identifier: MIT
#include "layering/real_build.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace melvane::layering {
namespace {

namespace fs = std::filesystem;

// Each text as its length, a blank and its bytes, so that no byte of it is read as a separator.
class Writer {
 public:
  // The length counts the value's bytes alone, not the line end after them: "a b" becomes "3 a b"
  // and a newline. That last newline only keeps the file readable and is stepped over when
  // reading.
  void text(const std::string& value) { out_ << value.size() << ' ' << value << '\n'; }
  void path(const fs::path& value) { text(value.string()); }
  void count(std::size_t value) { out_ << value << '\n'; }
  // The number of items goes first, since nothing marks the end of a list. An empty range is
  // written as 0 and nothing more.
  template <typename Range, typename Each>
  void all(const Range& range, Each each) {
    count(range.size());
    for (const auto& item : range) each(item);
  }
  std::string done() const { return out_.str(); }

 private:
  std::ostringstream out_;
};

// Takes the values back in the order Writer put them down. The file holds no names or tags, so at_
// must stand at the start of a value before each call, and every call leaves it just past the
// value's closing byte.
class Reader {
 public:
  explicit Reader(std::string text) : text_(std::move(text)) {}
  std::size_t count() {
    // A blank ends the length of a text and a newline ends a plain count, so this one method reads
    // both.
    const std::size_t end = text_.find_first_of(" \n", at_);
    if (end == std::string::npos) throw std::runtime_error("the real build's view is cut short");
    const std::size_t value = std::stoul(text_.substr(at_, end - at_));
    at_ = end + 1;
    return value;
  }
  std::string text() {
    const std::size_t size = count();
    // The byte after the value must be there too, hence >= and not >. For "3 abc" at_ is 2 after
    // the length: with its newline the text has 6 bytes and 5 passes, without it 5 bytes and 5 is
    // refused.
    if (at_ + size >= text_.size()) throw std::runtime_error("the real build's view is cut short");
    std::string value = text_.substr(at_, size);
    at_ += size + 1;
    return value;
  }
  fs::path path() { return text(); }
  template <typename Each>
  void all(Each each) {
    // The count is read once, before the first call; each call must then take exactly one item, or
    // everything after it is read askew.
    for (std::size_t n = count(); n > 0; --n) each();
  }

 private:
  std::string text_;
  std::size_t at_ = 0;
};

}  // namespace

// A multiset, so that a line found twice is held twice and two equal faults do not pass for one.
std::multiset<std::string> linesOf(const std::string& text) {
  std::multiset<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.insert(line);
  }
  return lines;
}

RealBuild realBuildOf(const fs::path& top, const fs::path& build, const fs::path& alone,
                      const std::string& ninja, bool withCode) {
  const Table table = readTable(textOf(top / "rooms.txt"));
  RealBuild made{table,
                 viewOfBuild(table, top, build, alone, ninja, withCode),
                 compileDatabase(build / "compile_commands.json"),
                 {}};
  const std::set<fs::path> none;
  // Filled in last, because the faults are judged from the table and the view already held in
  // made. The empty set is passed by its address: it asks for no object at all, where a call
  // without it, as in walls_main.cpp, names no such limit.
  made.faults =
      linesOf(listed(buildFaultsOf(made.table, made.view, &none)) + listed(textFaultsIn(top)));
  return made;
}

// The order of the calls below is the file's format, and readRealBuild repeats it step by step. A
// field added, dropped or moved here has to change there at the same place.
void writeRealBuild(const RealBuild& made, const fs::path& file) {
  Writer out;
  const BuildView& view = made.view;
  out.all(made.faults, [&](const std::string& fault) { out.text(fault); });
  out.path(view.build);
  out.all(view.files, [&](const std::string& name) { out.text(name); });
  out.all(view.objects, [&](const auto& entry) {
    const auto& [path, object] = entry;
    out.path(path);
    out.path(object.source);
    out.text(object.name);
    out.count(object.alone ? 1 : 0);
    out.all(object.reachedNames, [&](const std::string& name) { out.text(name); });
    out.all(object.reachedElsewhere, [&](const fs::path& reached) { out.path(reached); });
    out.all(object.symbols.undefined, [&](const std::string& symbol) { out.text(symbol); });
    out.all(object.symbols.defined, [&](const auto& symbol) {
      out.text(symbol.first);
      out.text(std::string(1, symbol.second));
    });
    out.all(object.code, [&](const Function& function) {
      out.text(function.name);
      out.text(function.systemCall);
      out.all(function.references, [&](const std::string& symbol) { out.text(symbol); });
    });
  });
  out.all(view.links, [&](const LinkStep& step) {
    out.count(step.archive ? 1 : 0);
    out.all(step.outputs, [&](const fs::path& output) { out.path(output); });
    out.all(step.inputs, [&](const fs::path& input) { out.path(input); });
    out.all(step.words, [&](const std::string& word) { out.text(word); });
  });
  out.all(view.maps, [&](const fs::path& map) { out.path(map); });
  out.all(view.runtime, [&](const std::string& symbol) { out.text(symbol); });
  out.all(view.systemDirs, [&](const fs::path& dir) { out.path(dir); });
  // Written whole under another name first, so that no reader sees half of it.
  fs::path partial = file;
  // Appends to the file's name and adds no directory, so both names lie in one directory and the
  // rename stays within one file system.
  partial += ".partial";
  {
    std::ofstream written(partial, std::ios::binary | std::ios::trunc);
    written << out.done();
    // An open that failed shows here as well, since the stream keeps its failed state. The throw
    // comes before the rename, so a file written earlier stays as it was.
    if (!written.flush()) throw std::runtime_error("cannot write " + partial.string());
  }
  fs::rename(partial, file);
}

RealBuild readRealBuild(const fs::path& top, const fs::path& build, const fs::path& file) {
  if (!fs::exists(file)) throw std::runtime_error("no view of the real build in " + file.string());
  Reader in(textOf(file));
  RealBuild made{readTable(textOf(top / "rooms.txt")),
                 {},
                 compileDatabase(build / "compile_commands.json"),
                 {}};
  BuildView& view = made.view;
  in.all([&] { made.faults.insert(in.text()); });
  view.build = in.path();
  in.all([&] { view.files.push_back(in.text()); });
  in.all([&] {
    const fs::path path = in.path();
    BuiltObject object;
    object.source = in.path();
    object.name = in.text();
    object.alone = in.count() != 0;
    in.all([&] { object.reachedNames.push_back(in.text()); });
    in.all([&] { object.reachedElsewhere.push_back(in.path()); });
    in.all([&] { object.symbols.undefined.insert(in.text()); });
    in.all([&] {
      // Read into variables of their own, because C++ leaves open which argument of a call is
      // evaluated first, and the name must be read before the type.
      std::string symbol = in.text();
      const std::string type = in.text();
      object.symbols.defined.emplace(std::move(symbol), type.empty() ? ' ' : type[0]);
    });
    in.all([&] {
      Function function;
      function.name = in.text();
      function.systemCall = in.text();
      in.all([&] { function.references.insert(in.text()); });
      object.code.push_back(std::move(function));
    });
    view.objects.emplace(path, std::move(object));
  });
  in.all([&] {
    LinkStep step;
    step.archive = in.count() != 0;
    in.all([&] { step.outputs.push_back(in.path()); });
    in.all([&] { step.inputs.push_back(in.path()); });
    in.all([&] { step.words.push_back(in.text()); });
    view.links.push_back(std::move(step));
  });
  in.all([&] { view.maps.push_back(in.path()); });
  in.all([&] { view.runtime.insert(in.text()); });
  in.all([&] { view.systemDirs.push_back(in.path()); });
  return made;
}

}  // namespace melvane::layering
