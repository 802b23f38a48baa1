// SPDX-License-Identifier: MIT
// The process's standard input and output as the fatal report needs them.
#pragma once

#include "console/fatal_report.h"

namespace melvane {

// Whether each is a terminal, and a writer to standard output that gives up quietly where the
// output cannot be written (a closed pipe, say: the report has nowhere else to go).
StandardStreams standardStreams();

}  // namespace melvane
