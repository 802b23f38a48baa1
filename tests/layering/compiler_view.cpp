// SPDX-License-Identifier: MIT
#include "layering/compiler_view.h"

#include <cxxabi.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace melvane::layering {
namespace {

namespace fs = std::filesystem;

// Many files to one tool call, in runs short enough for a command line.
std::vector<std::string> batchesOf(const std::vector<fs::path>& files) {
  std::vector<std::string> batches;
  std::string batch;
  for (const fs::path& file : files) {
    // The length is tested before a file is added, so a batch may pass 60000 by one quoted path.
    // Each path brings its own leading blank, so callers append the batch straight to a command.
    // No files make no batch, and so no tool call at all.
    if (batch.size() > 60000) batches.push_back(std::exchange(batch, ""));
    batch += " " + shellQuoted(file.string());
  }
  if (!batch.empty()) batches.push_back(batch);
  return batches;
}

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.pop_back();
  }
  const std::size_t begin = text.find_first_not_of(" \t");
  return begin == std::string::npos ? std::string() : text.substr(begin);
}

// The same, of a view into a tool's output: the output runs to megabytes, a copy a line is slow.
std::string_view trimmedView(std::string_view text) {
  // Only the view is shortened and nothing is copied, so the result is good for as long as the
  // text it was cut from.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  const std::size_t begin = text.find_first_not_of(" \t");
  return begin == std::string_view::npos ? std::string_view() : text.substr(begin);
}

bool isBlank(char c) {
  // isspace is undefined for a negative value, which a plain char above 127 may be, hence the
  // cast.
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The next blank-separated word of `text`, taken off it, as `>>` reads a word; "" when none is
// left.
std::string_view nextWord(std::string_view& text) {
  std::size_t begin = 0;
  while (begin < text.size() && isBlank(text[begin])) ++begin;
  std::size_t end = begin;
  while (end < text.size() && !isBlank(text[end])) ++end;
  // Of "  T 0040" this yields "T" and leaves " 0040", so repeated calls walk the fields of a line.
  // At the end both indices equal the size and the word is empty.
  const std::string_view word = text.substr(begin, end - begin);
  text.remove_prefix(end);
  return word;
}

// Each line of a tool's output, without its newline.
template <typename Each>
void forEachLine(std::string_view text, Each each) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // With no newline left, the count is npos and the whole remainder is passed. A closing newline
    // makes no extra empty line, but a blank line within the text is passed as "".
    each(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

// Work on many files spread over a few tool calls at once, each on its share, the results in the
// order of the files.
template <typename Result, typename Work>
std::vector<Result> inParts(const std::vector<fs::path>& files, Work work) {
  std::vector<std::future<Result>> runs;
  // Rounding up this way gives at most six parts: 13 files make shares of 3 and five parts, 12
  // files make four. A part whose paths are too long for one command still splits into several
  // batches, each with a thread of its own.
  const std::size_t share = files.size() / 6 + 1;
  for (std::size_t from = 0; from < files.size(); from += share) {
    const std::vector<fs::path> part(
        files.begin() + static_cast<std::ptrdiff_t>(from),
        files.begin() + static_cast<std::ptrdiff_t>(std::min(files.size(), from + share)));
    for (const std::string& batch : batchesOf(part)) {
      // The batch is copied because the loop variable ends before the thread may run. The work is
      // held by reference: the futures of std::async wait when destroyed, so no thread outlives
      // this call, even when one of them throws.
      runs.push_back(std::async(std::launch::async, [batch, &work] { return work(batch); }));
    }
  }
  std::vector<Result> results;
  results.reserve(runs.size());
  // The results are taken in starting order, not finishing order. A failure inside a worker is
  // thrown again here, on the caller's thread.
  for (std::future<Result>& running : runs) results.push_back(running.get());
  return results;
}

std::string withoutVersion(const std::string& name) {
  // "memcpy@@GLIBC_2.14" becomes "memcpy"; a name with no "@" stays whole, since the count is then
  // npos.
  return name.substr(0, name.find('@'));
}

bool isUndefinedType(char type) {
  // nm gives lower case to a weak reference: "w" for a symbol, "v" for an object. Both are uses,
  // as "U" is.
  return type == 'U' || type == 'w' || type == 'v';
}

bool isGlobalDefinitionType(char type) {
  // A unique global and an indirect function are global although nm writes them in lower case. For
  // the rest upper case means external, so weak "W" and "V" count as definitions while local "t"
  // and "d" do not; "U" is a use and "N" a debugging symbol.
  if (type == 'u' || type == 'i') return true;
  return std::isupper(static_cast<unsigned char>(type)) != 0 && type != 'U' && type != 'N';
}

// A JSON string at `at` (its opening quote), its escapes read; `at` ends past its closing quote.
std::string jsonString(const std::string& text, std::size_t& at) {
  std::string value;
  for (++at; at < text.size() && text[at] != '"'; ++at) {
    if (text[at] != '\\') {
      value += text[at];
      continue;
    }
    const char escaped = text[++at];
    switch (escaped) {
      case 'n':
        value += '\n';
        break;
      case 't':
        value += '\t';
        break;
      case 'u':
        value += static_cast<char>(std::stoi(text.substr(at + 1, 4), nullptr, 16));
        at += 4;
        break;
      default:
        // An escaped quote, backslash or slash stands for itself. The quote is consumed here, so
        // it does not end the string.
        value += escaped;
    }
  }
  ++at;
  return value;
}

// A shell-quoted command line's words, as CMake writes them.
std::vector<std::string> shellWords(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  // Kept apart from the word's text so that a quoted empty argument, '', still counts as a word.
  bool inWord = false;
  char quote = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quote != 0) {
      if (c == quote) {
        quote = 0;
      } else if (c == '\\' && quote == '"' && i + 1 < line.size()) {
        // A backslash takes the next character literally inside double quotes and outside quotes;
        // inside single quotes it falls to the branch below and is kept. So -DA="x y" b gives the
        // two words "-DA=x y" and "b".
        word += line[++i];
      } else {
        word += c;
      }
    } else if (c == '\'' || c == '"') {
      quote = c;
      inWord = true;
    } else if (c == '\\' && i + 1 < line.size()) {
      word += line[++i];
      inWord = true;
    } else if (c == ' ' || c == '\t') {
      if (inWord) words.push_back(std::exchange(word, ""));
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

// A build.ninja path list: blanks part paths, "$ " "$:" and "$$" are a blank, a colon, a dollar.
std::vector<std::string> ninjaWords(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '$' && i + 1 < text.size()) {
      // The character after a "$" joins the word whatever it is, so "a$ b c" gives "a b" and "c".
      // Empty words are dropped here, unlike in shellWords.
      word += text[++i];
    } else if (text[i] == ' ') {
      if (!word.empty()) words.push_back(std::exchange(word, ""));
    } else {
      word += text[i];
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// The results serve as map keys and are compared with one another, so one file must have one
// spelling: in /b, both "a.o" and "sub/../a.o" become "/b/a.o". The quick test may send a path
// with a hidden folder the slow way, which changes only the time.
fs::path absoluteIn(const fs::path& directory, const std::string& path) {
  // Most paths of the records are absolute and normal already: normalising is the slow part.
  if (path.starts_with('/') && path.find("/.") == std::string::npos &&
      path.find("//") == std::string::npos) {
    return path;
  }
  return (path.starts_with('/') ? fs::path(path) : directory / path).lexically_normal();
}

}  // namespace

// A file that cannot be opened reads as "". The parsers here then return an empty list, which
// viewOfBuild reports for the compile database.
std::string textOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string shellQuoted(const std::string& word) {
  std::string text = "'";
  // Nothing is special to the shell between single quotes except the quote itself, so that one
  // closes the string, adds an escaped quote and opens it again: a'b becomes 'a'\''b'.
  for (const char c : word) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

Run run(const std::string& command) {
  struct Closer {
    void operator()(std::FILE* pipe) const { pclose(pipe); }
  };
  Run result;
  // Errors are joined to the output, so that a caller can put them in its message and
  // systemIncludeDirs can read what the compiler prints there.
  std::FILE* raw = popen((command + " 2>&1").c_str(), "r");
  if (raw == nullptr) throw std::runtime_error("cannot run " + command);
  // The owner closes the pipe if storing the output throws; on the normal path it is released
  // below, so that pclose runs once and its result is kept.
  std::unique_ptr<std::FILE, Closer> pipe(raw);
  char buffer[65536];
  while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get())) {
    result.output.append(buffer, n);
  }
  // This is the status as pclose gives it, not a bare exit code; callers compare it with 0 alone.
  result.status = pclose(pipe.release());
  return result;
}

std::vector<std::string> commandWords(const std::string& line) {
  return shellWords(line);
}

// "target: source header \<newline> header ...", a blank in a path escaped as "\ ".
std::vector<fs::path> dependenciesOf(const fs::path& record) {
  const std::string text = textOf(record);
  std::vector<fs::path> files;
  std::string word;
  bool target = true;
  const auto end = [&] {
    if (word.empty()) return;
    if (target && word.ends_with(':')) {
      target = false;
    } else if (!target) {
      files.emplace_back(word);
    }
    word.clear();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == ' ') {
      word += ' ';
      ++i;
    } else if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\n') {
      // An escaped newline parts words just as a blank does. Without this branch the backslash
      // would be taken for a path.
      end();
      ++i;
    } else if (text[i] == ' ' || text[i] == '\n' || text[i] == '\t') {
      end();
    } else {
      word += text[i];
    }
  }
  end();
  return files;
}

std::string demangled(const std::string& name) {
  int status = 0;
  // The demangler returns memory from malloc, so it is released with free and not delete. A name
  // it cannot read comes back unchanged.
  const std::unique_ptr<char, decltype(&std::free)> text(
      abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status), &std::free);
  return status == 0 && text ? std::string(text.get()) : name;
}

// nm's portable form with each line's file first: "file: name type [value size]", where the file
// of an archive's member is "archive[member]". Names hold no blank, so the last ": " ends the file.
std::map<std::string, Symbols> symbolsOf(const std::vector<fs::path>& files) {
  using Found = std::map<std::string, Symbols>;
  std::map<std::string, Symbols> symbols;
  for (Found& part : inParts<Found>(files, [](const std::string& batch) {
         const Run nm = run("nm -P -A" + batch);
         // One failed call fails the whole reading: a partial set of symbols would make uses and
         // definitions disappear unnoticed.
         if (nm.status != 0) throw std::runtime_error("nm" + batch + ": " + nm.output);
         Found found;
         forEachLine(nm.output, [&](std::string_view line) {
           const std::size_t colon = line.rfind(": ");
           if (colon == std::string_view::npos) return;
           std::string_view fields = line.substr(colon + 2);
           const std::string_view name = nextWord(fields);
           const std::string_view type = nextWord(fields);
           // A line such as "a.o: f T 0 1f" passes with name "f" and type "T". Messages mixed into
           // the output are dropped by the length of the type: in "nm: a.o: no symbols" the second
           // field is "symbols".
           if (name.empty() || type.size() != 1) return;
           Symbols& of = found[std::string(line.substr(0, colon))];
           if (isUndefinedType(type[0])) {
             of.undefined.emplace(name);
           } else if (isGlobalDefinitionType(type[0])) {
             of.defined.emplace(name, type[0]);
           }
         });
         return found;
       })) {
    for (auto& [file, of] : part) {
      Symbols& into = symbols[file];
      // Merging moves the entries without copying them. Where a name is already present the first
      // entry stays, so two archive members of one name share a single set of symbols.
      into.undefined.merge(of.undefined);
      into.defined.merge(of.defined);
    }
  }
  return symbols;
}

std::vector<std::string> undefinedSymbolsOf(const fs::path& file) {
  std::set<std::string> defined;
  std::set<std::string> undefined;
  // The symbols of all members are gathered before any name is judged, since a member may use what
  // a later one defines. The result is what the archive as a whole leaves open, in the order of
  // the mangled names.
  for (const auto& [member, symbols] : symbolsOf({file})) {
    for (const auto& [name, type] : symbols.defined) defined.insert(name);
    undefined.insert(symbols.undefined.begin(), symbols.undefined.end());
  }
  std::vector<std::string> names;
  for (const std::string& name : undefined) {
    if (!defined.contains(name)) names.push_back(demangled(name));
  }
  return names;
}

std::set<std::string> definedSymbolsOf(const std::vector<fs::path>& libraries) {
  std::set<std::string> names;
  for (const fs::path& library : libraries) {
    // Whatever does not end in ".a" is read as a shared library, "libm.so.6" with its extension
    // ".6" among them. Its dynamic table is the one asked for, as the ordinary table is often
    // stripped.
    const bool shared = library.extension() != ".a";
    const Run nm = run("nm -P " + std::string(shared ? "-D " : "") + "--defined-only " +
                       shellQuoted(library.string()));
    if (nm.status != 0) throw std::runtime_error("nm " + library.string() + ": " + nm.output);
    forEachLine(nm.output, [&](std::string_view line) {
      std::string_view fields = line;
      const std::string_view name = nextWord(fields);
      const std::string_view type = nextWord(fields);
      // For an archive nm prints a heading for each member, ending in a colon, which is no symbol.
      if (line.ends_with(':') || name.empty() || type.size() != 1) return;
      // The version is cut off so that the name equals the plain one by which an object refers to
      // it.
      if (isGlobalDefinitionType(type[0])) names.insert(withoutVersion(std::string(name)));
    });
  }
  return names;
}

// objdump -dr: "file:     file format ...", "address <function>:", "  address:\tmnemonic operands",
// and a relocation a line, "\t\t\taddress: R_TYPE\tsymbol+addend".
std::map<fs::path, std::vector<Function>> disassembled(const std::vector<fs::path>& objects,
                                                       const std::set<std::string>& sections) {
  using Code = std::map<fs::path, std::vector<Function>>;
  std::string only;
  // With no sections named, no -j is given and all code is disassembled.
  for (const std::string& section : sections) only += " -j " + shellQuoted(section);
  // A few objdumps at once, each output read in its own thread: the disassembly of the build is
  // the slow part of the check.
  const auto read = [&](const std::string& batch) {
    // Leaving out the raw bytes puts the mnemonic right after the tab, and -w keeps each
    // instruction on one line; the parsing below relies on both.
    const Run objdump = run("objdump -dr --no-show-raw-insn -w" + only + batch);
    // A section named that no object holds is no fault: the object has no such code.
    const bool onlyMissing =
        !sections.empty() &&
        objdump.output.find("but not found in any input file") != std::string::npos;
    if (objdump.status != 0 && !onlyMissing) {
      throw std::runtime_error("objdump: " + objdump.output);
    }
    Code code;
    // A map's values stay where they are as it grows, so this pointer holds until the next file.
    // The function pointer leads into a vector that may move, so it is set anew after each push.
    std::vector<Function>* functions = nullptr;
    Function* function = nullptr;
    forEachLine(objdump.output, [&](std::string_view line) {
      if (line.empty()) return;
      if (const std::size_t format = line.find(":     file format ");
          format != std::string_view::npos) {
        functions = &code[fs::path(line.substr(0, format))];
        // Without this, lines before the new file's first function would be added to the last
        // function of the file before.
        function = nullptr;
        return;
      }
      if (functions == nullptr) return;
      if (line[0] != ' ' && line[0] != '\t') {
        const std::size_t open = line.find(" <");
        if (open != std::string_view::npos && line.ends_with(">:")) {
          // The four characters taken off are " <" and ">:". In "0000 <f>:" the length is 9 and
          // the blank is at 4, which leaves one character, "f".
          functions->push_back(
              {std::string(line.substr(open + 2, line.size() - open - 4)), "", {}});
          function = &functions->back();
        }
        return;
      }
      if (function == nullptr) return;
      const std::size_t tab = line.find(":\t");
      if (tab == std::string_view::npos) return;
      std::string_view rest = trimmedView(line.substr(tab + 2));
      if (rest.starts_with("R_")) {
        const std::size_t symbol = rest.find_first_of(" \t");
        if (symbol == std::string_view::npos) return;
        std::string_view name = trimmedView(rest.substr(symbol));
        // The addend is cut off: "foo-0x4" refers to "foo".
        name = name.substr(0, name.find_first_of("+-"));
        // A name with a leading dot is a section such as .rodata, or a local label, and no symbol
        // another object could define.
        if (!name.empty() && name[0] != '.') function->references.emplace(name);
        return;
      }
      const std::string_view mnemonic = nextWord(rest);
      const std::string_view operands = nextWord(rest);
      // These are the system-call instructions of x86, ARM and RISC-V. The number of an "int" is
      // checked too, since other interrupts such as int $0x3 are no system calls.
      const bool call = mnemonic == "syscall" || mnemonic == "sysenter" || mnemonic == "svc" ||
                        mnemonic == "ecall" || (mnemonic == "int" && operands == "$0x80");
      // Only the first one in a function is kept, which is enough for a fault to name.
      if (call && function->systemCall.empty()) {
        function->systemCall = mnemonic == "int" ? "int $0x80" : std::string(mnemonic);
      }
    });
    return code;
  };
  Code code;
  for (Code& part : inParts<Code>(objects, read)) {
    for (auto& [object, functions] : part) {
      std::vector<Function>& into = code[object];
      // The parts arrive in the order of the files, so each object's functions keep the order
      // objdump printed them in.
      into.insert(into.end(), std::make_move_iterator(functions.begin()),
                  std::make_move_iterator(functions.end()));
    }
  }
  return code;
}

std::vector<CompileEntry> compileDatabase(const fs::path& file) {
  const std::string text = textOf(file);
  std::vector<CompileEntry> entries;
  CompileEntry entry;
  std::vector<std::string> arguments;
  std::string key;
  bool inArguments = false;
  // This reads only the shape of a compile database, a list of flat objects. Strings are consumed
  // whole, so braces and brackets inside a command are not seen by the tests further down.
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    if (c == '"') {
      std::string value = jsonString(text, at);
      const std::size_t next = text.find_first_not_of(" \t\r\n", at);
      // A string followed by a colon is a key, any other a value of the last key. A value under an
      // unknown key is read and dropped.
      if (next != std::string::npos && text[next] == ':') {
        key = std::move(value);
        at = next + 1;
      } else if (inArguments) {
        arguments.push_back(std::move(value));
      } else if (key == "directory") {
        entry.directory = value;
      } else if (key == "command") {
        entry.command = value;
      } else if (key == "file") {
        entry.source = value;
      } else if (key == "output") {
        entry.object = value;
      }
      // jsonString has already moved past the closing quote, so the step at the loop's end would
      // skip a character.
      continue;
    }
    // The outer list opens while the key is still empty, so only the list of arguments sets the
    // flag.
    if (c == '[' && key == "arguments") inArguments = true;
    if (c == ']') inArguments = false;
    if (c == '}') {
      if (entry.command.empty()) {
        // An entry may give a list of arguments in place of a command. Each is quoted and joined,
        // so that splitting the command yields the same words again.
        for (const std::string& argument : arguments) entry.command += shellQuoted(argument) + " ";
      }
      const std::vector<std::string> words = shellWords(entry.command);
      for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        // The -o of the command wins over the "output" field, and the last -o over earlier ones.
        if (words[i] == "-o") entry.object = words[i + 1];
      }
      // An entry that names no object is left out, as the objects are what the view is keyed by.
      if (!entry.object.empty()) {
        entry.source = absoluteIn(entry.directory, entry.source.string());
        entry.object = absoluteIn(entry.directory, entry.object.string());
        entries.push_back(entry);
      }
      // Fields are cleared for the next entry; otherwise one without an "output" or a command
      // would take over those of the entry before.
      entry = {};
      arguments.clear();
      key.clear();
    }
    ++at;
  }
  return entries;
}

std::vector<LinkStep> ninjaLinks(const fs::path& build) {
  std::ifstream in(build / "build.ninja");
  std::vector<LinkStep> steps;
  // Points at the step whose variable lines are being read, and is null outside a link step. It is
  // set again after each push, as the vector may move.
  LinkStep* step = nullptr;
  for (std::string line; std::getline(in, line);) {
    // A line that ends in an unescaped "$" goes on on the next.
    while (line.ends_with('$') && !line.ends_with("$$")) {
      std::string more;
      if (!std::getline(in, more)) break;
      line.pop_back();
      // The indentation of the continued line is dropped, so it adds no blanks to the joined
      // value.
      line += trimmed(more);
    }
    if (line.starts_with("build ")) {
      step = nullptr;
      // The outputs end at the first colon that no "$" escapes.
      std::size_t colon = 6;
      while (colon < line.size() && (line[colon] != ':' || line[colon - 1] == '$')) ++colon;
      if (colon >= line.size()) continue;
      std::vector<std::string> outputs = ninjaWords(line.substr(6, colon - 6));
      std::vector<std::string> rest = ninjaWords(line.substr(colon + 1));
      if (rest.empty()) continue;
      const std::string& rule = rest.front();
      // CMake's Ninja rules carry the kind of target in their names, as in
      // CXX_STATIC_LIBRARY_LINKER__x_. Other build statements are passed over, and their variables
      // with them, because the step is null by then.
      const bool archive = rule.find("_STATIC_LIBRARY_LINKER__") != std::string::npos;
      const bool linked = rule.find("_EXECUTABLE_LINKER__") != std::string::npos ||
                          rule.find("_SHARED_LIBRARY_LINKER__") != std::string::npos ||
                          rule.find("_MODULE_LIBRARY_LINKER__") != std::string::npos;
      if (!archive && !linked) continue;
      LinkStep found;
      found.archive = archive;
      for (const std::string& output : outputs) {
        // What follows "|" are implicit outputs. The first explicit one is what the judging takes
        // as the step's own file.
        if (output == "|") break;
        found.outputs.push_back(absoluteIn(build, output));
      }
      // Word 0 is the rule. The inputs end at "|" or "||", where implicit and order-only
      // dependencies begin; libraries listed there are known through the words of the variables
      // instead.
      for (std::size_t i = 1; i < rest.size() && rest[i] != "|" && rest[i] != "||"; ++i) {
        found.inputs.push_back(absoluteIn(build, rest[i]));
      }
      steps.push_back(std::move(found));
      step = &steps.back();
    } else if (step != nullptr && line.starts_with("  ")) {
      const std::size_t equals = line.find(" = ");
      if (equals == std::string::npos) continue;
      // The values of all the step's variables go into one list, flags and libraries alike: "
      // LINK_LIBRARIES = liba.a -lm" adds "liba.a" and "-lm".
      for (std::string& word : shellWords(line.substr(equals + 3))) {
        step->words.push_back(std::move(word));
      }
    } else {
      step = nullptr;
    }
  }
  return steps;
}

std::map<fs::path, std::vector<fs::path>> ninjaDepsByObject(const std::string& ninja,
                                                            const fs::path& build,
                                                            const std::set<fs::path>& wanted) {
  const Run deps = run(shellQuoted(ninja) + " -C " + shellQuoted(build.string()) + " -t deps");
  if (deps.status != 0) throw std::runtime_error("ninja -t deps: " + deps.output);
  std::map<fs::path, std::vector<fs::path>> reached;
  std::istringstream lines(deps.output);
  std::vector<fs::path>* current = nullptr;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    if (line[0] != ' ') {
      // "object: #deps N, deps mtime M (VALID)"
      const std::size_t colon = line.find(": #deps");
      // Cleared before the tests below, so that the paths under an unwanted or unreadable heading
      // are dropped and not added to the previous object.
      current = nullptr;
      if (colon == std::string::npos) continue;
      const fs::path object = absoluteIn(build, line.substr(0, colon));
      // The check comes before any path of the record is made absolute, which spares that work for
      // objects nobody asked for.
      if (!wanted.contains(object)) continue;
      current = &reached[object];
      // If an object has two records, the later one replaces the earlier.
      current->clear();
      continue;
    }
    // The order is kept, because viewOfBuild skips the first path of each record.
    if (current != nullptr) current->push_back(absoluteIn(build, trimmed(line)));
  }
  return reached;
}

// "Symbol  File" and then, a symbol at a time, its name (demangled, blanks in it) and its definer,
// the last word of the line, and each referrer on a line of its own, indented.
std::vector<Resolved> crossReferenceOf(const fs::path& map) {
  std::ifstream in(map);
  std::vector<Resolved> table;
  bool inTable = false;
  for (std::string line; std::getline(in, line);) {
    if (!inTable) {
      // The map's earlier parts are skipped up to this exact heading. A map without it gives an
      // empty result.
      inTable = line == "Cross Reference Table";
      continue;
    }
    // Only the right end is trimmed: a leading blank is what marks a referrer. For a line of
    // blanks the search gives npos, and adding 1 makes that 0, so the line becomes empty.
    line = line.substr(0, line.find_last_not_of(" \t\r") + 1);
    if (line.empty() || line.starts_with("Symbol ")) continue;
    if (line[0] != ' ') {
      // The last blank parts the two columns, since a demangled name has blanks of its own:
      // "f(int, char)   a.o" gives the symbol "f(int, char)" and the definer "a.o".
      const std::size_t last = line.find_last_of(" \t");
      Resolved entry;
      entry.symbol = withoutVersion(trimmed(line.substr(0, last == std::string::npos ? 0 : last)));
      entry.definer = last == std::string::npos ? line : line.substr(last + 1);
      table.push_back(std::move(entry));
    } else if (!table.empty()) {
      table.back().referrers.push_back(trimmed(line));
    }
  }
  return table;
}

std::vector<fs::path> systemIncludeDirs(const std::string& compiler) {
  // Preprocessing an empty input with -v makes the compiler print its search directories and
  // nothing else of use. They come on the error stream, which run joins to the output.
  const Run search = run(shellQuoted(compiler) + " -std=c++20 -x c++ -E -v /dev/null -o /dev/null");
  std::vector<fs::path> dirs;
  std::istringstream lines(search.output);
  bool inList = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("#include <...> search starts here:")) {
      inList = true;
    } else if (line.starts_with("End of search list.")) {
      inList = false;
    } else if (inList && line.starts_with(' ')) {
      std::string dir = trimmed(line);
      // Compilers on macOS list framework folders too, with this mark after the path.
      if (dir.ends_with("(framework directory)")) continue;
      // Compilers often print paths with "..", such as /usr/lib/gcc/x/12/../../include. They are
      // resolved, links included, because the judging compares folders by the text of their paths.
      dirs.push_back(fs::weakly_canonical(dir));
    }
  }
  return dirs;
}

}  // namespace melvane::layering
