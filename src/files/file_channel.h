// SPDX-License-Identifier: MIT
// The one sequential text-file channel, for reading a playlist and for writing one. Writing
// goes to a new file, which only a successful closeFile puts in the old one's place.
#pragma once

#include <functional>
#include <memory>
#include <source_location>
#include <string>
#include <string_view>

#include "files/dos_drive.h"
#include "files/failure_after_naming.h"
#include "text/separator.h"

namespace melvane {

class FileReader;
class FileWriter;
struct HostIo;

class FileChannel {
 public:
  // whileReading: called every FileReader::ReadingCheck (files/file_reader.h) or so while
  // reading goes on, so that the program can see to signals meanwhile; it may throw to end the
  // program, which leaves the channel to be abandoned.
  explicit FileChannel(const DosDrive& drive, std::function<void()> whileReading = {});
  // io: the system calls data goes through (host/host_io.h); tests replace them to make a disk
  // fail.
  FileChannel(const DosDrive& drive, const HostIo& io, std::function<void()> whileReading = {});
  ~FileChannel();  // an unfinished output file is removed; the old file stays as it was
  FileChannel(const FileChannel&) = delete;
  FileChannel& operator=(const FileChannel&) = delete;

  void openInput(std::string_view name,
                 std::source_location where = std::source_location::current());
  void openOutput(std::string_view name,
                  std::source_location where = std::source_location::current());
  std::string readLine(std::source_location where = std::source_location::current());
  // Whether no data is left before the end of the data.
  bool atEnd(std::source_location where = std::source_location::current());
  void writeText(std::string_view text, Separator separator,
                 std::source_location where = std::source_location::current());
  // A failure once the new output file has taken the old one's name is a FailureAfterNaming.
  void closeFile(std::source_location where = std::source_location::current());
  // On a failure or a signal: closes without completing an output file, which is removed.
  void abandon() noexcept;

 private:
  std::string checkedName(std::string_view name, const std::source_location& where) const;
  bool isClosed() const noexcept { return !reader_ && !writer_; }
  // Runs a step of the open file; a failure of the file closes the channel before it goes on.
  template <class Step>
  auto closingOnFailure(Step step) -> decltype(step());

  const DosDrive& drive_;
  std::unique_ptr<HostIo> io_;
  std::function<void()> whileReading_;
  std::unique_ptr<FileReader> reader_;  // open for Input
  std::unique_ptr<FileWriter> writer_;  // open for Output
};

}  // namespace melvane
