// SPDX-License-Identifier: MIT
#include "terminal/standard_streams.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "terminal/output.h"

namespace melvane {

StandardStreams standardStreams() {
  return {::isatty(STDIN_FILENO) == 1, ::isatty(STDOUT_FILENO) == 1,
          [](std::string_view bytes) { writeAll(STDOUT_FILENO, bytes); }};
}

std::optional<std::string> writeStandardOutput(std::string_view bytes) {
  errno = 0;
  if (writeAll(STDOUT_FILENO, bytes) == Sent::All) return std::nullopt;
  int error = errno;
  if (error == 0 || error == EAGAIN || error == EWOULDBLOCK) {
    // Found broken while waiting for room, or a write that took nothing: no error named yet,
    // and the next write names it.
    error = ::write(STDOUT_FILENO, bytes.data(), bytes.size()) < 0 ? errno : EIO;
  }
  return std::generic_category().message(error);
}

void writeStandardError(std::string_view text) noexcept {
  writeAll(STDERR_FILENO, text);
}

}  // namespace melvane
