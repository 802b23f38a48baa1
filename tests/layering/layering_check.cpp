// SPDX-License-Identifier: MIT
#include "layering/layering_check.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace melvane::layering {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view MainRoom = "main";
constexpr std::string_view TableName = "rooms.txt";
constexpr char OnlySystemRooms[] = "only the system rooms reach the system";

// What a standard room may include: the standard library's headers of values, containers,
// algorithms, text and numbers. Of these only <cstdio> and <cstdlib> declare calls that reach
// the system (fopen, getenv, ...), and the word rules below refuse those calls.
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

// After std::, the standard library's ways to the file system, the process, its environment,
// its signals and its standard streams.
const Names StdSystemWords = {
    "_Exit",      "abort",     "at_quick_exit", "atexit",     "cerr",    "cin",     "clog",
    "cout",       "exit",      "fgets",         "filesystem", "fopen",   "fprintf", "fputs",
    "fread",      "freopen",   "fstream",       "fwrite",     "getchar", "getenv",  "ifstream",
    "jthread",    "localtime", "ofstream",      "perror",     "printf",  "putchar", "puts",
    "quick_exit", "raise",     "remove",        "rename",     "signal",  "system",  "this_thread",
    "thread",     "tmpfile",   "tmpnam",
};

// System calls and C library calls of the system, called by their C names. Only names that no
// member function of ours would carry: read, write, open and close are left to the includes.
const Names SystemCalls = {
    "chdir",       "closedir",     "dup2",       "execl",         "execle",    "execlp",
    "execv",       "execve",       "execvp",     "fchdir",        "fdopendir", "fopen",
    "fork",        "fstat",        "fsync",      "getcwd",        "getenv",    "ioctl",
    "isatty",      "kill",         "lstat",      "mkdir",         "mmap",      "nanosleep",
    "opendir",     "openat",       "pidfd_open", "pipe",          "pipe2",     "popen",
    "posix_spawn", "posix_spawnp", "putenv",     "raise",         "readdir",   "readlink",
    "realpath",    "renameat",     "rmdir",      "secure_getenv", "setenv",    "sigaction",
    "signal",      "sigprocmask",  "symlink",    "system",        "tcgetattr", "tcsetattr",
    "unlink",      "unlinkat",     "unsetenv",   "usleep",        "vfork",     "waitpid",
};

// errno and its values: what a failure of the system was is the host's to say.
const Names ErrnoWords = {
    "E2BIG",   "EACCES",    "EAGAIN",  "EBADF",        "EBUSY",   "ECHILD",    "EDQUOT",
    "EEXIST",  "EFAULT",    "EFBIG",   "EINTR",        "EINVAL",  "EIO",       "EISDIR",
    "ELOOP",   "EMFILE",    "EMLINK",  "ENAMETOOLONG", "ENFILE",  "ENODEV",    "ENOENT",
    "ENOEXEC", "ENOMEM",    "ENOSPC",  "ENOSYS",       "ENOTDIR", "ENOTEMPTY", "ENOTTY",
    "ENXIO",   "EOVERFLOW", "EPERM",   "EPIPE",        "EROFS",   "ESPIPE",    "ESRCH",
    "ESTALE",  "ETIMEDOUT", "ETXTBSY", "EWOULDBLOCK",  "EXDEV",   "errno",
};

bool isWordCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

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
  if (first == MainRoom || !rooms.contains(first)) return std::nullopt;
  return std::string(first);
}

bool mayUse(const Rooms& rooms, std::string_view room, std::string_view other) {
  if (room == other) return true;
  const auto line = rooms.find(room);
  return line != rooms.end() && line->second.uses.contains(other);
}

bool isSystemRoom(const Rooms& rooms, std::string_view room) {
  const auto line = rooms.find(room);
  return line != rooms.end() && line->second.system;
}

struct SourceFile {
  std::string room;
  std::string text;
  std::vector<Include> includes;
};
// By the path below the top, which is how a quoted include names a header.
using Tree = std::map<std::string, SourceFile, std::less<>>;

Tree treeAt(const fs::path& top) {
  Tree tree;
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
    const bool inRoom = std::next(relative.begin()) != relative.end();
    std::string room = inRoom ? relative.begin()->string() : std::string(MainRoom);
    std::vector<Include> includes = includesOf(text);
    tree.emplace(name, SourceFile{std::move(room), std::move(text), std::move(includes)});
  }
  return tree;
}

// The header of ours that an include opens, when the tree holds it (a generated header as its
// template, "x.h.in").
const SourceFile* headerIn(const Tree& tree, std::string_view header) {
  for (const std::string& name : {std::string(header), std::string(header) + ".in"}) {
    if (const auto found = tree.find(name); found != tree.end()) return &found->second;
  }
  return nullptr;
}

// Follows the headers of ours from one include of a file in `room`, and adds a fault for each
// header of a room it may not use that the file comes to see.
class Reach {
 public:
  Reach(const Rooms& rooms, const Tree& tree, std::string_view file, std::string_view room,
        std::vector<Fault>& faults)
      : rooms_(rooms), tree_(tree), file_(file), room_(room), faults_(faults) {}

  void from(const Include& include) {
    line_ = include.line;
    seen_.insert(include.header);
    through_ = {include.header};
    follow(include.header);
  }

 private:
  void follow(const std::string& header) {
    const SourceFile* source = headerIn(tree_, header);
    if (source == nullptr) return;
    for (const Include& next : source->includes) {
      const auto room = roomNamed(rooms_, next.header);
      if (!next.quoted || !room || faultOf(rooms_, source->room, next) ||
          seen_.contains(next.header)) {
        continue;
      }
      seen_.insert(next.header);
      if (!mayUse(rooms_, room_, *room)) {
        std::string chain;
        for (const std::string& step : through_)
          chain.append(chain.empty() ? "" : ", ").append(step);
        faults_.push_back({std::string(file_), line_,
                           "reaches \"" + next.header + "\" through " + chain + ": " + room_ +
                               " may not use " + *room,
                           header + " shows " + next.header});
        continue;
      }
      through_.push_back(next.header);
      follow(next.header);
      through_.pop_back();
    }
  }

  const Rooms& rooms_;
  const Tree& tree_;
  std::string_view file_;
  std::string room_;
  std::vector<Fault>& faults_;
  int line_ = 0;
  Names seen_;
  std::vector<std::string> through_;
};

}  // namespace

Rooms readRooms(std::string_view table) {
  Rooms rooms;
  while (!table.empty()) {
    const std::size_t end = std::min(table.find('\n'), table.size());
    const std::string_view line = table.substr(0, end);
    table.remove_prefix(std::min(end + 1, table.size()));
    if (line.empty() || line.starts_with('#')) continue;
    const std::size_t colon = line.find(':');
    const std::vector<std::string_view> head = wordsOf(line.substr(0, colon));
    if (colon == std::string_view::npos || head.size() != 2 ||
        (head[1] != "system" && head[1] != "standard") || rooms.contains(head[0])) {
      throw std::invalid_argument("rooms table: cannot read \"" + std::string(line) + "\"");
    }
    Room room{head[1] == "system", {}};
    for (const std::string_view used : wordsOf(line.substr(colon + 1))) room.uses.emplace(used);
    rooms.emplace(std::string(head[0]), std::move(room));
  }
  for (const auto& [name, room] : rooms) {
    for (const std::string& used : room.uses) {
      if (!rooms.contains(used) || used == MainRoom) {
        throw std::invalid_argument("rooms table: " + name + " uses " + used +
                                    ", which is no room of the table");
      }
    }
  }
  return rooms;
}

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
    if (line.empty() || (line[0] != '"' && line[0] != '<')) continue;
    const char close = line[0] == '"' ? '"' : '>';
    const std::size_t last = line.find(close, 1);
    if (last == std::string_view::npos) continue;
    includes.push_back({std::string(line.substr(1, last - 1)), line[0] == '"', number});
  }
  return includes;
}

std::string codeOf(std::string_view text) {
  std::string code(text);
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

std::vector<WordFault> wordFaultsOf(std::string_view text) {
  const std::string code = codeOf(text);
  std::vector<WordFault> faults;
  int line = 1;
  std::size_t at = 0;
  while (at < code.size()) {
    if (code[at] == '\n') ++line;
    if (!isWordCharacter(code[at]) || (at > 0 && isWordCharacter(code[at - 1]))) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < code.size() && isWordCharacter(code[end])) ++end;
    const std::string word = code.substr(at, end - at);
    const std::size_t next = code.find_first_not_of(" \t", end);
    const bool call = next != std::string::npos && code[next] == '(';
    // std::name, ::name (not after a type, as in vector<int>::size_type), or a bare name.
    const bool scoped = at >= 2 && code.compare(at - 2, 2, "::") == 0;
    const std::size_t qualifierEnd = scoped ? at - 2 : at;
    std::size_t qualifierBegin = qualifierEnd;
    while (qualifierBegin > 0 && isWordCharacter(code[qualifierBegin - 1])) --qualifierBegin;
    const std::string_view qualifier =
        std::string_view(code).substr(qualifierBegin, qualifierEnd - qualifierBegin);
    const std::size_t before =
        qualifierBegin == 0 ? std::string::npos : code.find_last_not_of(" \t", qualifierBegin - 1);
    const char previous = before == std::string::npos ? '\n' : code[before];
    const bool member =
        previous == '.' || (previous == '>' && before > 0 && code[before - 1] == '-');
    if (scoped && qualifier.empty() && previous != '>' && call) {
      faults.push_back({line, "::" + word, "calls ::" + word + ": " + OnlySystemRooms});
    } else if (scoped && qualifier == "std" && StdSystemWords.contains(word)) {
      faults.push_back({line, "std::" + word, "uses std::" + word + ": " + OnlySystemRooms});
    } else if (!scoped && !member && call && SystemCalls.contains(word)) {
      faults.push_back({line, word, "calls " + word + ": " + OnlySystemRooms});
    } else if (!member && ErrnoWords.contains(word)) {
      faults.push_back({line, word,
                        "names " + word +
                            ": what a failure of the system was is "
                            "the host's to say"});
    }
    at = end;
  }
  return faults;
}

std::vector<Fault> faultsIn(const fs::path& top) {
  std::ifstream table(top / TableName, std::ios::binary);
  const Rooms rooms = readRooms(
      std::string{std::istreambuf_iterator<char>(table), std::istreambuf_iterator<char>()});
  const Tree tree = treeAt(top);
  std::vector<Fault> faults;
  for (const auto& [name, file] : tree) {
    if (!rooms.contains(file.room)) {
      faults.push_back({name, 0, "stands in " + file.room + ", which has no line in rooms.txt",
                        name + " stands in " + file.room});
      continue;
    }
    Reach reach(rooms, tree, name, file.room, faults);
    for (const Include& include : file.includes) {
      if (const auto fault = faultOf(rooms, file.room, include)) {
        faults.push_back({name, include.line, *fault, name + " includes " + include.header});
      } else if (include.quoted) {
        reach.from(include);
      }
    }
    if (isSystemRoom(rooms, file.room)) continue;
    for (const WordFault& word : wordFaultsOf(file.text)) {
      faults.push_back({name, word.line, word.what, name + " names " + word.word});
    }
  }
  return faults;
}

std::string listed(const std::vector<Fault>& faults) {
  std::string text;
  for (const Fault& fault : faults) {
    text.append(fault.file).append(":").append(std::to_string(fault.line));
    text.append(": ").append(fault.what).append("\n");
  }
  return text;
}

}  // namespace melvane::layering
