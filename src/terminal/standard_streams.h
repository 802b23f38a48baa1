// SPDX-License-Identifier: MIT
// The process's standard streams: standard input and output as the fatal report needs them, and
// the plain answers and complaints that are written without the terminal.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/fatal_report.h"

namespace melvane {

// Whether each is a terminal, and a writer to standard output that gives up quietly where the
// output cannot be written (a closed pipe, say: the report has nowhere else to go).
StandardStreams standardStreams();

// Writes all the bytes to standard output. When they cannot all be written (a full disk, a pipe
// whose reader has gone), the error in the system's words: "No space left on device".
std::optional<std::string> writeStandardOutput(std::string_view bytes);

// Writes the text to standard error as far as it can: where even that fails, nothing more can
// be said.
void writeStandardError(std::string_view text) noexcept;

}  // namespace melvane
