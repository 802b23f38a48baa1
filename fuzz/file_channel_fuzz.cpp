// SPDX-License-Identifier: MIT
// A playlist file of arbitrary bytes read the way the loader reads it: openInput, then atEnd
// before every readLine, and the first word of each line.
//
// Checked: the loop ends (every line takes at least one byte); no line holds a carriage return,
// a line feed or a NUL; nothing at or after the first Ctrl-Z is ever returned; the lines are
// exactly those of the data before it, split at CR LF, a lone CR and a lone LF, NULs dropped;
// a line begun past the end is failure 62; a first word holds no space and begins its line.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/playlist_loader.h"
#include "files/dos_drive.h"
#include "files/file_channel.h"
#include "files/name_lookup.h"
#include "fuzz_check.h"
#include "host/host_path.h"
#include "text/failure.h"
#include "text/text_ops.h"

namespace melvane {
namespace {

using fuzz::require;

// One directory per process for the file the input is written to, removed at the end.
class Workplace {
 public:
  Workplace() {
    std::string pattern = "/tmp/mfzXXXXXX";
    require(::mkdtemp(pattern.data()) != nullptr, "no temporary directory");
    directory_ = pattern;
    file_ = directory_ + "/INPUT.DAT";
    dosName_ = "C:" + dosPathOf(directory_) + "\\INPUT.DAT";
  }
  ~Workplace() {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }
  Workplace(const Workplace&) = delete;
  Workplace& operator=(const Workplace&) = delete;

  void write(std::string_view bytes) const {
    const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    require(fd >= 0, "the input file cannot be written");
    std::size_t written = 0;
    while (written < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
      require(n > 0, "the input file cannot be written");
      written += static_cast<std::size_t>(n);
    }
    ::close(fd);
  }

  // The name the program would be given for the file.
  const std::string& dosName() const noexcept { return dosName_; }

 private:
  // The DOS form of a host path from the root, component by component.
  static std::string dosPathOf(std::string_view hostPath) {
    std::string dos;
    std::string parent = "/";
    while (!hostPath.empty()) {
      const auto slash = hostPath.find('/');
      const std::string name(hostPath.substr(0, slash));
      hostPath.remove_prefix(slash == std::string_view::npos ? hostPath.size() : slash + 1);
      if (name.empty()) continue;
      dos += '\\' + dosNameIn(parent, name);
      parent = hostPathIn(parent, name);
    }
    return dos;
  }

  std::string directory_;
  std::string file_;
  std::string dosName_;
};

// The lines of the data, as the channel is to give them.
std::vector<std::string> expectedLines(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\x1A'));
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      lines.push_back(std::move(line));
      line.clear();
    } else if (c != '\0') {
      line.push_back(c);
    }
  }
  // The end of the data ends a line that has begun: one with a byte in it, NULs too.
  const auto lastEnd = bytes.find_last_of("\r\n");
  const std::size_t tailStart = lastEnd == std::string_view::npos ? 0 : lastEnd + 1;
  if (tailStart < bytes.size()) lines.push_back(std::move(line));
  return lines;
}

// Whether the text's bytes appear in the data in order.
bool isSubsequence(std::string_view text, std::string_view data) noexcept {
  std::size_t at = 0;
  for (const char c : text) {
    at = data.find(c, at);
    if (at == std::string_view::npos) return false;
    ++at;
  }
  return true;
}

void checkReading(std::string_view bytes) {
  static const Workplace workplace;
  workplace.write(bytes);

  const DosDrive drive;
  FileChannel channel(drive);
  channel.openInput(workplace.dosName());
  std::vector<std::string> lines;
  while (channel.atEnd() == 0) {
    require(lines.size() <= bytes.size(), "more lines than bytes: the loop does not end");
    lines.push_back(channel.readLine());
  }
  bool pastEnd = false;
  try {
    channel.readLine();
  } catch (const Failure& failure) {
    pastEnd = failure.code() == FailureCode::InputPastEndOfFile;
  }
  require(pastEnd, "a line begun past the end is not failure 62");
  channel.closeFile();

  const std::string_view data = bytes.substr(0, bytes.find('\x1A'));
  std::string all;
  for (const std::string& line : lines) {
    require(line.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos,
            "a line holds CR, LF or NUL");
    const std::string word = firstWord(line);
    require(word.find(' ') == std::string::npos, "a first word holds a space");
    require(std::string_view(line).starts_with(word), "a first word that does not begin its line");
    require(word.size() == line.size() || line[word.size()] == ' ',
            "a first word that stops short of a space");
    all += line;
  }
  require(isSubsequence(all, data), "the lines are not the data before Ctrl-Z in order");
  require(lines == expectedLines(bytes), "the lines are not those of the data");
}

}  // namespace
}  // namespace melvane

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A text holds at most MaxTextLength bytes; a line longer than that is a failure of its own.
  if (size > melvane::MaxTextLength) return 0;
  melvane::checkReading(melvane::fuzz::textOf(data, size));
  return 0;
}
