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
// Ctrl+C writes "*Break*" and ends the program (ProgramEnd::Way::Break). Enter leaves the print
// position at the start of the row below the one where the edit position stood.
std::string inputText(Console& console, std::string_view prompt);

// The item of an answer, and how many rows of its line lie below the one where the edit
// position stood at Enter.
struct Answer {
  std::string item;
  int rowsBelow = 0;
};

// inputText, telling where the answer ended.
Answer inputAnswer(Console& console, std::string_view prompt);

// From where inputAnswer left the print position, goes on to the start of the row below the
// whole answer, wherever the edit position stood at Enter (scrolling as any new line does).
void moveBelow(Console& console, const Answer& answer);

}  // namespace melvane
