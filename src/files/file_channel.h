// SPDX-License-Identifier: MIT
// The one sequential text-file channel, for reading a playlist and for writing one. Writing
// goes to a new file, which only a successful closeFile puts in the old one's place.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "files/dos_drive.h"
#include "host/host_errors.h"
#include "host/host_io.h"
#include "host/input_file.h"
#include "host/replacement_file.h"
#include "text/separator.h"

namespace melvane {

// The host path of the existing entry that a DOS file name stands for, found by the rules the
// channel finds its files by (a name in any case, an alias, a directory of the name's own);
// nothing when there is none, or when the name is refused or cannot be looked up.
std::optional<std::string> existingHostFile(std::string_view name, const DosDrive& drive);

class FileChannel {
 public:
  static constexpr std::size_t BufferSize = 512;
  // How often a read that goes on calls whileReading.
  static constexpr std::chrono::milliseconds ReadingCheck{25};

  // io: the system calls data goes through; tests replace them to make a disk fail.
  // whileReading: called every ReadingCheck or so while reading goes on, so that the program
  // can see to signals meanwhile; it may throw to end the program, which leaves the channel
  // to be abandoned.
  explicit FileChannel(const DosDrive& drive, HostIo io = HostIo::system(),
                       std::function<void()> whileReading = {});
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
  void closeFile(std::source_location where = std::source_location::current());
  // On a failure or a signal: closes without completing an output file, which is removed.
  void abandon() noexcept;

 private:
  enum class Mode { Closed, Input, Output };
  using Clock = std::chrono::steady_clock;

  std::string checkedName(std::string_view name, const std::source_location& where) const;
  // The open file; failure 52 when there is none (the channel is closed).
  InputFile& input(const std::source_location& where);
  ReplacementFile& output(const std::source_location& where);
  int peekByte(const std::source_location& where);
  void readBlock(const std::source_location& where);
  void put(char c, const std::source_location& where);
  void flushBuffer(const std::source_location& where);
  [[noreturn]] void fail(HostError error, const std::source_location& where);

  const DosDrive& drive_;
  HostIo io_;
  std::function<void()> whileReading_;
  Clock::time_point lastCheck_;
  Mode mode_ = Mode::Closed;
  std::optional<InputFile> input_;
  std::optional<ReplacementFile> output_;
  std::string name_;  // the normalised name it was opened with
  std::array<char, BufferSize> buffer_{};
  std::size_t position_ = 0;  // Input: the next byte to read
  std::size_t filled_ = 0;    // Input: bytes read into the buffer; Output: bytes waiting
  bool ended_ = false;        // Input: the end of the data was met
  std::uint8_t outputColumn_ = 0;
};

}  // namespace melvane
