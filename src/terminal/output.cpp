// SPDX-License-Identifier: MIT
#include "terminal/output.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace melvane {

int millisecondsUntil(std::chrono::steady_clock::time_point until) noexcept {
  const auto left = until - std::chrono::steady_clock::now();
  if (left <= left.zero()) return 0;
  // Rounded up, so that the wait never ends just before the time and turns into a spin.
  const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::min<long long>(milliseconds, 60'000));
}

Sent writeAll(int fd, std::string_view& bytes,
              std::optional<std::chrono::steady_clock::time_point> deadline, int wake) noexcept {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return Sent::Failed;
    // The deadline stays what it was: a signal that interrupts the wait does not lengthen it.
    std::array<pollfd, 2> watched{{{fd, POLLOUT, 0}, {wake, POLLIN, 0}}};
    const int timeout = deadline ? millisecondsUntil(*deadline) : -1;
    if (deadline && timeout == 0) return Sent::Stalled;
    const int count = ::poll(watched.data(), wake >= 0 ? 2 : 1, timeout);
    if (count < 0 && errno != EINTR) return Sent::Failed;
    if (count <= 0) continue;  // the time is looked at again above
    if ((watched[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return Sent::Failed;
    if (watched[1].revents != 0) return Sent::Signalled;
  }
  return Sent::All;
}

}  // namespace melvane
