// SPDX-License-Identifier: MIT
#include "host/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace melvane {

HostResult<InputFile> InputFile::open(const std::string& path, HostIo& io) {
  // Not blocking, so that a FIFO of that name cannot hang the program before it is refused.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return HostError::last(HostAction::Opening);
  InputFile file(fd, io);
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    return HostError(EISDIR, HostAction::Opening);
  }
  ::fcntl(fd, F_SETFL, 0);
  return file;
}

InputFile::InputFile(InputFile&& other) noexcept : io_(other.io_), fd_(other.fd_) {
  other.fd_ = -1;
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

HostResult<std::uint64_t> InputFile::size() const {
  struct stat status {};
  if (::fstat(fd_, &status) != 0) return HostError::last(HostAction::Reading);
  return static_cast<std::uint64_t>(status.st_size);
}

HostResult<std::size_t> InputFile::read(char* data, std::size_t size) {
  for (;;) {
    const ssize_t n = io_->read(fd_, data, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return HostError::last(HostAction::Reading);
  }
}

bool InputFile::skipHole() noexcept {
  const off_t at = ::lseek(fd_, 0, SEEK_CUR);
  if (at < 0) return false;
  off_t data = ::lseek(fd_, at, SEEK_DATA);
  // No data after the position: the file ends there or in a hole; either way its end is next.
  if (data < 0 && errno == ENXIO) data = ::lseek(fd_, 0, SEEK_END);
  if (data < 0) {
    // A file system that cannot tell (or a failure): read on from where we were.
    ::lseek(fd_, at, SEEK_SET);
    return false;
  }
  return data > at;
}

}  // namespace melvane
