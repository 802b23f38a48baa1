// SPDX-License-Identifier: MIT
// The line input of the file-name prompts: a prompt, a small line editor, one item returned.
#pragma once

#include <string>
#include <string_view>

#include "console/console.h"
#include "console/edit_buffer.h"

namespace melvane {

// Writes the prompt at the print position, edits one line until Enter and returns its single
// item; a line that holds more is answered with "Redo from start" and the prompt again.
// Ctrl+C writes "*Break*" and ends the program (ProgramEnd::Way::Break).
std::string inputText(Console& console, std::string_view prompt);

}  // namespace melvane
