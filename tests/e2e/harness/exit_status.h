// SPDX-License-Identifier: MIT
// How a child process ended: by exit, by a signal, or not yet.
#pragma once

#include <string.h>

#include <ostream>

namespace melvane::e2e {

struct ExitStatus {
  enum class Kind { Exited, Killed, Running };
  Kind kind = Kind::Running;
  int code = 0;  // the exit status, or the signal number

  static constexpr ExitStatus exited(int status) { return {Kind::Exited, status}; }
  static constexpr ExitStatus killedBy(int signal) { return {Kind::Killed, signal}; }
  static constexpr ExitStatus running() { return {}; }
  bool operator==(const ExitStatus&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ExitStatus& status) {
  switch (status.kind) {
    case ExitStatus::Kind::Exited:
      return out << "exited with status " << status.code;
    case ExitStatus::Kind::Killed:
      return out << "killed by signal " << status.code << " (" << ::strsignal(status.code) << ")";
    case ExitStatus::Kind::Running:
      break;
  }
  return out << "still running";
}

}  // namespace melvane::e2e
