// SPDX-License-Identifier: MIT
// An ordinary file open for reading from its first byte, for the file channel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/host_errors.h"
#include "host/host_io.h"

namespace melvane {

class InputFile {
 public:
  // Opens the file at the path; anything but an ordinary file is refused as a directory is
  // (75), other refusals as the host names them.
  static HostResult<InputFile> open(const std::string& path, HostIo& io);
  ~InputFile();
  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&&) = delete;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Up to size bytes from the reading position: how many, 0 at the end of the file.
  HostResult<std::size_t> read(char* data, std::size_t size);

  // The file's size in bytes, as it stands now.
  HostResult<std::uint64_t> size() const;

  // Moves the reading position over the hole that begins there, if one does: a stretch the
  // file system keeps no data for, which would read as NUL bytes. Whether there was one; a file
  // system that cannot tell has none.
  bool skipHole() noexcept;

 private:
  InputFile(int fd, HostIo& io) noexcept : io_(&io), fd_(fd) {}

  HostIo* io_;
  int fd_ = -1;
};

}  // namespace melvane
