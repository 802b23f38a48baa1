// SPDX-License-Identifier: MIT
// An ordinary file read line by line from its first byte, through a buffer of 512 bytes.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <source_location>
#include <string>

namespace melvane {

struct HostIo;

class FileReader {
 public:
  static constexpr std::size_t BufferSize = 512;
  // How often a read that goes on calls whileReading.
  static constexpr std::chrono::milliseconds ReadingCheck{25};

  // Opens the file at the host path: anything but an ordinary file is refused as an access
  // error (75), other refusals as the host names them. whileReading (may be empty) is called
  // every ReadingCheck or so while reading goes on; it may throw.
  FileReader(const std::string& hostPath, HostIo& io, const std::function<void()>& whileReading,
             const std::source_location& where);
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // Whether no byte is left before the end of the data: the end of the file or the first
  // Ctrl-Z, which stays unread with all after it.
  bool atEnd(const std::source_location& where);
  // One line without its end; data is left (atEnd is false).
  std::string readLine(const std::source_location& where);

 private:
  class HostFile;  // the host's open file

  int peekByte(const std::source_location& where);
  void readBlock(const std::source_location& where);

  std::unique_ptr<HostFile> file_;
  std::function<void()> whileReading_;
  std::chrono::steady_clock::time_point lastCheck_;
  std::array<char, BufferSize> buffer_{};
  std::size_t position_ = 0;  // the next byte to read
  std::size_t filled_ = 0;    // bytes read into the buffer
  bool ended_ = false;        // the end of the data was met
};

}  // namespace melvane
