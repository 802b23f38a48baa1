// The one sequential text-file channel, for reading a playlist and for writing one. Writing
// goes to a new file beside the old one, which only a successful closeFile puts in its place.
#pragma once

#include <source_location>
#include <string>
#include <string_view>

#include "files/dos_drive.h"
#include "text/separator.h"

namespace melvane {

class FileChannel {
 public:
  explicit FileChannel(const DosDrive& drive);
  ~FileChannel();  // an unfinished output file is removed; the old file stays as it was
  FileChannel(const FileChannel&) = delete;
  FileChannel& operator=(const FileChannel&) = delete;

  void openInput(std::string_view name,
                 std::source_location where = std::source_location::current());
  void openOutput(std::string_view name,
                  std::source_location where = std::source_location::current());
  std::string readLine(std::source_location where = std::source_location::current());
  // -1 when no data is left before the end of the data, 0 otherwise.
  int atEnd(std::source_location where = std::source_location::current());
  void writeText(std::string_view text, Separator separator,
                 std::source_location where = std::source_location::current());
  void closeFile(std::source_location where = std::source_location::current());
  // On a failure or a signal: closes without completing an output file, which is removed.
  void abandon() noexcept;
};

}  // namespace melvane
