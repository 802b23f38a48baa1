// SPDX-License-Identifier: MIT
#include "layering/layering_check.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>

namespace melvane::layering {
namespace {

namespace fs = std::filesystem;

// Checks a source tree against a table of rooms, one room to each top directory, where files
// standing at the top itself belong to "main". readTable turns the table's text into rooms and
// symbol lists, and throws when a line cannot be read. textFaultsIn reads that table, loads the
// tree with each file's includes, and gathers faults from faultOf and from a search for inline
// assembly in the text that codeOf has blanked. Symbols go another way: symbolFaultOf reduces a
// demangled name to a plain one and holds it against the table's runtime names. Checks return
// their faults as values, and listed turns a list of them into text.
constexpr std::string_view MainRoom = "main";
constexpr std::string_view TableName = "rooms.txt";
constexpr std::string_view RuntimeLine = "runtime:";
constexpr std::string_view BuiltLine = "built:";
constexpr std::string_view ElsewhereLine = "elsewhere:";
constexpr std::string_view SystemFacingLine = "system-facing:";

// What a standard room may include: the standard library's headers of values, containers,
// algorithms, text and numbers. Held to it are only the headers of ours that no source includes,
// which the compiler never sees: what a compiled source may call is for its symbols to show.
const Names StandardHeaders = {
    "algorithm",     "array",         "bit",
    "cctype",        "charconv",      "chrono",
    "cmath",         "compare",       "concepts",
    "cstddef",       "cstdint",       "cstdio",
    "cstdlib",       "cstring",       "deque",
    "exception",     "functional",    "initializer_list",
    "iterator",      "limits",        "map",
    "memory",        "numeric",       "optional",
    "ranges",        "set",           "source_location",
    "span",          "stdexcept",     "string",
    "string_view",   "tuple",         "type_traits",
    "unordered_map", "unordered_set", "utility",
    "variant",       "vector",
    "new",  // std::bad_alloc: running out of memory is a failure the program reports
};

bool isWordCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// The words are views into the text given, so they last no longer than it does; callers here copy
// what they keep. Blanks and tabs separate words, and a run of them yields no empty word.
std::vector<std::string_view> wordsOf(std::string_view text) {
  std::vector<std::string_view> words;
  while (true) {
    const std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos) return words;
    text.remove_prefix(begin);
    const std::size_t end = std::min(text.find_first_of(" \t"), text.size());
    words.push_back(text.substr(0, end));
    text.remove_prefix(end);
  }
}

// The parts of a header's path between its slashes.
std::vector<std::string_view> partsOf(std::string_view header) {
  // There is at least one part, even for a path without a slash, and "a//b" gives an empty part
  // between "a" and "b". Comparing whole parts lets faultOf catch "a/../b.h" while leaving a name
  // such as "a..b.h" alone.
  std::vector<std::string_view> parts;
  while (true) {
    const std::size_t slash = header.find('/');
    parts.push_back(header.substr(0, slash));
    if (slash == std::string_view::npos) return parts;
    header.remove_prefix(slash + 1);
  }
}

// The room a header of ours names, when its first part is one.
std::optional<std::string> roomNamed(const Rooms& rooms, std::string_view header) {
  const std::size_t slash = header.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view first = header.substr(0, slash);
  // "main" is refused even when the table has a line for it, so no header can be reached by
  // writing that room's name.
  if (first == MainRoom || !rooms.contains(first)) return std::nullopt;
  return std::string(first);
}

// Use is not transitive: if a uses b and b uses c, a still needs c on its own line. A room may use
// itself without saying so, and one with no line may use nothing else.
bool mayUse(const Rooms& rooms, std::string_view room, std::string_view other) {
  if (room == other) return true;
  const auto line = rooms.find(room);
  return line != rooms.end() && line->second.uses.contains(other);
}

// A room with no line in the table counts as not system, which leaves it under the stricter rules.
bool isSystemRoom(const Rooms& rooms, std::string_view room) {
  const auto line = rooms.find(room);
  return line != rooms.end() && line->second.system;
}

// One file as treeAt loads it. The includes hold their own copies of the header names, so they do
// not depend on where the text is moved.
struct SourceFile {
  std::string room;
  std::string text;
  std::vector<Include> includes;
};
// By the path below the top, which is how a quoted include names a header.
using Tree = std::map<std::string, SourceFile, std::less<>>;

Tree treeAt(const fs::path& top) {
  Tree tree;
  // The walk comes in no set order; the map sorts by path, so faults are later reported in the
  // same order on each run.
  for (const auto& entry : fs::recursive_directory_iterator(top)) {
    if (!entry.is_regular_file()) continue;
    const fs::path relative = entry.path().lexically_relative(top);
    const std::string name = relative.generic_string();
    if (name == TableName || relative.filename() == "CMakeLists.txt" ||
        relative.extension() == ".md") {
      continue;
    }
    std::ifstream in(entry.path(), std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A path of a single part stands at the top and so belongs to "main"; "a/b/c.h" belongs to
    // "a", however deep it lies.
    const bool inRoom = std::next(relative.begin()) != relative.end();
    std::string room = inRoom ? relative.begin()->string() : std::string(MainRoom);
    // The includes must be read before the next line moves the text away.
    std::vector<Include> includes = includesOf(text);
    tree.emplace(name, SourceFile{std::move(room), std::move(text), std::move(includes)});
  }
  return tree;
}

}  // namespace

// Lines are told apart by their opening word, and whatever matches none of the special ones must
// be a room's line, "name system: used..." or "name standard: used...". Empty lines and those
// starting with '#' are skipped. Runtime, system-facing and elsewhere lines may be repeated, each
// adding to what came before.
Table readTable(std::string_view table) {
  Table read;
  Rooms& rooms = read.rooms;
  while (!table.empty()) {
    const std::size_t end = std::min(table.find('\n'), table.size());
    const std::string_view line = table.substr(0, end);
    // The step over the line's end is clamped, since a last line without a newline would otherwise
    // ask for one character more than there is.
    table.remove_prefix(std::min(end + 1, table.size()));
    if (line.empty() || line.starts_with('#')) continue;
    if (line.starts_with(RuntimeLine)) {
      for (const std::string_view name : wordsOf(line.substr(RuntimeLine.size()))) {
        read.runtime.emplace_back(name);
      }
      continue;
    }
    if (line.starts_with(SystemFacingLine)) {
      for (const std::string_view name : wordsOf(line.substr(SystemFacingLine.size()))) {
        read.systemFacing.emplace_back(name);
      }
      continue;
    }
    if (line.starts_with(BuiltLine)) {
      const std::vector<std::string_view> pair = wordsOf(line.substr(BuiltLine.size()));
      if (pair.size() != 2) {
        throw std::invalid_argument("rooms table: \"" + std::string(line) +
                                    "\" is not \"built: made from\"");
      }
      // A second line for the same made name changes nothing, because emplace keeps the first.
      read.built.emplace(std::string(pair[0]), std::string(pair[1]));
      continue;
    }
    if (line.starts_with(ElsewhereLine)) {
      for (const std::string_view name : wordsOf(line.substr(ElsewhereLine.size()))) {
        read.elsewhere.emplace(name);
      }
      continue;
    }
    const std::size_t colon = line.find(':');
    const std::vector<std::string_view> head = wordsOf(line.substr(0, colon));
    // With no colon, the head above is the whole line, so this test must come before the text
    // after the colon is split. It also refuses a room given twice, which would otherwise lose its
    // second line in silence.
    if (colon == std::string_view::npos || head.size() != 2 ||
        (head[1] != "system" && head[1] != "standard") || rooms.contains(head[0])) {
      throw std::invalid_argument("rooms table: cannot read \"" + std::string(line) + "\"");
    }
    Room room{head[1] == "system", {}};
    for (const std::string_view used : wordsOf(line.substr(colon + 1))) room.uses.emplace(used);
    rooms.emplace(std::string(head[0]), std::move(room));
  }
  // Uses are checked once the whole table is read, so a room may name another whose line comes
  // later. "main" can use rooms but none can use it.
  for (const auto& [name, room] : rooms) {
    for (const std::string& used : room.uses) {
      if (!rooms.contains(used) || used == MainRoom) {
        throw std::invalid_argument("rooms table: " + name + " uses " + used +
                                    ", which is no room of the table");
      }
    }
  }
  return read;
}

// Works line by line on the raw text, so an include inside a block comment is counted too. One
// whose name comes from a macro is passed over, as is a line with no closing mark. Line numbers
// start at 1.
std::vector<Include> includesOf(std::string_view text) {
  std::vector<Include> includes;
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    ++number;
    const std::size_t hash = line.find_first_not_of(" \t");
    if (hash == std::string_view::npos || line[hash] != '#') continue;
    line.remove_prefix(hash + 1);
    line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
    if (!line.starts_with("include")) continue;
    line.remove_prefix(7);
    line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
    // This also drops longer directives: after "include" is cut from "include_next <x.h>", an
    // underscore is left, not a quote or a bracket.
    if (line.empty() || (line[0] != '"' && line[0] != '<')) continue;
    const char close = line[0] == '"' ? '"' : '>';
    const std::size_t last = line.find(close, 1);
    if (last == std::string_view::npos) continue;
    includes.push_back({std::string(line.substr(1, last - 1)), line[0] == '"', number});
  }
  return includes;
}

// Blanks comments and the insides of literals with spaces, so that a word found in the result
// stands in code. Length and newlines are kept, which makes an offset or line number in the result
// hold for the original text as well.
std::string codeOf(std::string_view text) {
  std::string code(text);
  // The end is clamped because an escape at the very end of the text can carry the caller's index
  // past it.
  const auto blank = [&code](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < std::min(to, code.size()); ++i) {
      if (code[i] != '\n') code[i] = ' ';
    }
  };
  std::size_t at = 0;
  while (at < code.size()) {
    const std::string_view rest = std::string_view(code).substr(at);
    const bool afterWord = at > 0 && isWordCharacter(code[at - 1]);
    if (rest.starts_with("//")) {
      const std::size_t end = std::min(code.find('\n', at), code.size());
      blank(at, end);
      at = end;
    } else if (rest.starts_with("/*")) {
      const std::size_t close = code.find("*/", at + 2);
      const std::size_t end = close == std::string::npos ? code.size() : close + 2;
      blank(at, end);
      at = end;
    } else if (rest.starts_with("R\"") &&
               (at == 0 || !isWordCharacter(code[at - 1]) || code[at - 1] == '8' ||
                code[at - 1] == 'u' || code[at - 1] == 'U' || code[at - 1] == 'L')) {
      // R"x( ... )x": the text runs to the closing parenthesis, the delimiter and the quote.
      const std::size_t open = code.find('(', at);
      // For R"x(a)x" at 0, the parenthesis opens at 3, so one character is taken from index 2 and
      // the closing text becomes )x". Without an opening or closing mark, the rest of the file is
      // blanked.
      std::string delimiter(1, ')');
      delimiter.append(code, at + 2, open == std::string::npos ? 0 : open - at - 2);
      delimiter.push_back('"');
      const std::size_t close = open == std::string::npos ? open : code.find(delimiter, open);
      const std::size_t end = close == std::string::npos ? code.size() : close + delimiter.size();
      blank(at + 1, end);
      at = end;
    } else if (rest[0] == '"' || (rest[0] == '\'' && !afterWord)) {
      // A quote after a digit or a letter is a digit separator (10'000), not a literal.
      std::size_t end = at + 1;
      // A backslash takes the next character with it, so \" does not end the literal. A bare
      // newline does, which keeps an unclosed quote from swallowing the lines below.
      while (end < code.size() && code[end] != rest[0] && code[end] != '\n') {
        end += code[end] == '\\' ? 2 : 1;
      }
      blank(at + 1, end);
      at = end + 1;
    } else {
      ++at;
    }
  }
  return code;
}

// The order of the tests matters. Climbing paths go first, since "a/../b/x.h" would otherwise pass
// as a header of room a. Then come the form of the include and the table's permission. What
// reaches the last test is a bracketed header that names no room, and system rooms may include any
// of those.
std::optional<std::string> faultOf(const Rooms& rooms, std::string_view room,
                                   const Include& include) {
  const std::string header = include.header;
  const std::string shown = include.quoted ? "\"" + header + "\"" : "<" + header + ">";
  const std::vector<std::string_view> parts = partsOf(header);
  if (header.starts_with('/') || std::find(parts.begin(), parts.end(), "..") != parts.end()) {
    return "includes " + shown + ": a header's path starts at a room and climbs out of none";
  }
  const auto named = roomNamed(rooms, header);
  if (include.quoted && !named) {
    return "includes " + shown + ", which names no room (write \"room/file.h\")";
  }
  if (named && !include.quoted) {
    return "includes " + shown + ": a header of ours is written \"" + header + "\"";
  }
  if (named) {
    if (mayUse(rooms, room, *named)) return std::nullopt;
    return "includes " + shown + ": " + std::string(room) + " may not use " + *named;
  }
  if (!isSystemRoom(rooms, room) && !StandardHeaders.contains(header)) {
    return "includes " + shown + ", which is not among the standard headers that " +
           std::string(room) + " may use";
  }
  return std::nullopt;
}

std::string listed(const std::vector<Fault>& faults) {
  std::string text;
  for (const Fault& fault : faults) {
    text.append(fault.file).append(":").append(std::to_string(fault.line));
    text.append(": ").append(fault.what).append("\n");
  }
  return text;
}

// Reduces a demangled symbol to a name the table can hold. "vtable for melvane::X" becomes
// "melvane::X", and "std::vector<int>::push_back(int&&)" becomes "std::vector", as the name is cut
// at its first bracket of any kind.
std::string runtimeNameOf(std::string_view symbol) {
  for (const std::string_view prefix :
       {"vtable for ", "typeinfo for ", "typeinfo name for ", "VTT for ", "guard variable for "}) {
    if (symbol.starts_with(prefix)) symbol.remove_prefix(prefix.size());
  }
  std::string name(symbol.substr(0, symbol.find_first_of("(<[")));
  while (name.ends_with(' ')) name.pop_back();
  // The table's names are split at blanks, so a name holding one could never be written there:
  // "operator new(unsigned long)" is matched as "operator_new".
  std::replace(name.begin(), name.end(), ' ', '_');
  // The fortified form of a C call (_FORTIFY_SOURCE) is the call.
  if (name.starts_with("__") && name.ends_with("_chk") && name.size() > 6) {
    // Takes two characters off the front and four off the end: "__memcpy_chk" has 12, so 6 are
    // kept from index 2, giving "memcpy". The size test above keeps the result from being empty.
    name = name.substr(2, name.size() - 6);
  }
  return name;
}

// A name ending in '*' allows whatever starts with the part before it, so "std::*" covers
// "std::vector"; other names must match in full.
bool isNamedBy(const std::vector<std::string>& names, std::string_view name) {
  return std::any_of(names.begin(), names.end(), [name](const std::string& allowed) {
    return allowed.ends_with('*')
               ? name.starts_with(std::string_view(allowed).substr(0, allowed.size() - 1))
               : name == allowed;
  });
}

std::optional<std::string> symbolFaultOf(const Table& table, std::string_view symbol) {
  const std::string name = runtimeNameOf(symbol);
  if (name.starts_with("melvane::") || isNamedBy(table.runtime, name)) return std::nullopt;
  // The standard library's by their namespace or class alone: its inner names vary by version.
  std::string shown = name;
  // The search starts at 5, just past "std::", so "std::chrono::steady_clock::now" is shown as
  // "std::chrono::...", while "std::terminate" has no further "::" and is shown whole.
  if (name.starts_with("std::")) {
    const std::size_t next = name.find("::", 5);
    if (next != std::string::npos) shown = name.substr(0, next) + "::...";
  }
  return "leaves " + shown + " to be linked: not of the runtime that rooms.txt names";
}

// Follows the same rule as treeAt: the first directory is the room, and a file without one belongs
// to "main".
std::string roomOf(std::string_view file) {
  const std::size_t slash = file.find('/');
  return slash == std::string_view::npos ? std::string(MainRoom)
                                         : std::string(file.substr(0, slash));
}

std::vector<Fault> textFaultsIn(const fs::path& top) {
  // A table that cannot be opened reads as empty text and so as no rooms, which makes each file a
  // fault below instead of passing the tree. A malformed table throws out of this function.
  std::ifstream in(top / TableName, std::ios::binary);
  const Rooms rooms =
      readTable(std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()})
          .rooms;
  const Tree tree = treeAt(top);
  // Gathered from the whole tree before any file is judged, since a header may be included by a
  // file that sorts after it. An include from another header counts as well.
  Names named;
  for (const auto& [name, file] : tree) {
    for (const Include& include : file.includes) named.insert(include.header);
  }
  std::vector<Fault> faults;
  for (const auto& [name, file] : tree) {
    if (!rooms.contains(file.room)) {
      faults.push_back({name, 0, "stands in " + file.room + ", which has no line in rooms.txt"});
      // Without a line in the table there are no rules to judge the file by, so this is its one
      // fault.
      continue;
    }
    // A header no include names never reaches the compiler: its own includes are read here.
    if (name.ends_with(".h") && !named.contains(name)) {
      for (const Include& include : file.includes) {
        if (const auto fault = faultOf(rooms, file.room, include)) {
          faults.push_back({name, include.line, *fault});
        }
      }
    }
    if (isSystemRoom(rooms, file.room)) continue;
    // Inline assembly reaches the system with no symbol to show it.
    const std::string code = codeOf(file.text);
    int line = 1;
    // The walk goes through each character so that the line count stays right; a newline is
    // counted before the words are tried.
    for (std::size_t at = 0; at < code.size(); ++at) {
      if (code[at] == '\n') ++line;
      const bool starts = at == 0 || !isWordCharacter(code[at - 1]);
      for (const std::string_view word : {"asm", "__asm__", "__asm"}) {
        const std::size_t end = at + word.size();
        // The word must end here as well as start here. In "__asm__", the shorter "__asm" is
        // followed by '_' and "asm" is preceded by one, so the keyword is reported once, under its
        // full name.
        if (starts && code.compare(at, word.size(), word) == 0 &&
            (end == code.size() || !isWordCharacter(code[end]))) {
          faults.push_back(
              {name, line,
               "holds inline " + std::string(word) + ": only the system rooms reach the system"});
        }
      }
    }
  }
  return faults;
}

}  // namespace melvane::layering
