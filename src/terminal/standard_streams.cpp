// SPDX-License-Identifier: MIT
#include "terminal/standard_streams.h"

#include <unistd.h>

#include "terminal/output.h"

namespace melvane {

StandardStreams standardStreams() {
  return {::isatty(STDIN_FILENO) == 1, ::isatty(STDOUT_FILENO) == 1,
          [](std::string_view bytes) { writeAll(STDOUT_FILENO, bytes); }};
}

}  // namespace melvane
