// SPDX-License-Identifier: MIT
#include "support/prompt_run.h"

#include <utility>

namespace melvane::testing {

// Queues every answer before a prompt can ask for one, as its characters and then Enter, so an
// empty answer is Enter alone.
PromptRun::PromptRun(const std::filesystem::path& directory,
                     std::initializer_list<std::string_view> answers, HostIo io)
    : cwd(directory), channel(drive, io) {
  for (const std::string_view answer : answers) {
    terminal.type(answer);
    terminal.type(characterKey(keycode::Enter));
  }
}

}  // namespace melvane::testing
