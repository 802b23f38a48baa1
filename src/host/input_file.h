// SPDX-License-Identifier: MIT
// An ordinary file open for reading from its first byte, for the file channel.
#pragma once

#include <cstddef>
#include <source_location>
#include <string>

#include "host/host_io.h"

namespace melvane {

class InputFile {
 public:
  // Opens the file at the path; anything but an ordinary file is refused as an access error
  // (75), other refusals as the host names them.
  InputFile(const std::string& path, HostIo& io, const std::source_location& where);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  struct Got {
    std::size_t bytes = 0;  // 0 at the end of the file
    int error = 0;          // set when the read failed
  };
  // Up to size bytes from the reading position.
  Got read(char* data, std::size_t size);

  // Moves the reading position over the hole that begins there, if one does: a stretch the
  // file system keeps no data for, which would read as NUL bytes. Whether there was one.
  bool skipHole() noexcept;

 private:
  HostIo& io_;
  int fd_ = -1;
};

}  // namespace melvane
