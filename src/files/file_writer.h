// SPDX-License-Identifier: MIT
// A text file written through a buffer of 512 bytes. The bytes go to a new file, which only a
// successful close puts in the old one's place: until then the old file stays as it was.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <source_location>
#include <string>
#include <string_view>

#include "text/separator.h"

namespace melvane {

struct HostIo;

class FileWriter {
 public:
  static constexpr std::size_t BufferSize = 512;

  // Makes the new file for the host path, whose symbolic links are followed so that their
  // target is replaced: refused as opening the file for writing would be (75 for a directory or
  // a read-only file, 76 for a missing directory, and so on).
  FileWriter(const std::string& hostPath, HostIo& io, const std::source_location& where);
  ~FileWriter();  // unless closed, the new file is removed
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  // The text, then blanks to the next print zone, nothing, or CR LF.
  void writeText(std::string_view text, Separator separator, const std::source_location& where);
  // Hands the rest to the file and puts it in place; a failure after that instant is a
  // FailureAfterNaming (files/failure_after_naming.h).
  void close(const std::source_location& where);

 private:
  class HostFile;  // the host's new file

  void put(char c, const std::source_location& where);
  void flushBuffer(const std::source_location& where);

  std::unique_ptr<HostFile> file_;
  std::array<char, BufferSize> buffer_{};
  std::size_t waiting_ = 0;  // bytes not yet handed to the file
  std::uint8_t outputColumn_ = 0;
};

}  // namespace melvane
