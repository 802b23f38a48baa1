// SPDX-License-Identifier: MIT
#include "host/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/host_errors.h"

namespace melvane {

InputFile::InputFile(const std::string& path, HostIo& io, const std::source_location& where)
    : io_(io) {
  // Not blocking, so that a FIFO of that name cannot hang the program before it is refused.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd_ < 0) raiseHostError(errno, HostAction::Opening, where);
  struct stat status {};
  if (::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd_);
    raiseFailure(FailureCode::PathFileAccessError, where);
  }
  ::fcntl(fd_, F_SETFL, 0);
}

InputFile::~InputFile() {
  ::close(fd_);
}

InputFile::Got InputFile::read(char* data, std::size_t size) {
  for (;;) {
    const ssize_t n = io_.read(fd_, data, size);
    if (n >= 0) return {static_cast<std::size_t>(n), 0};
    if (errno != EINTR) return {0, errno};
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
