// SPDX-License-Identifier: MIT
// Where an output file goes on the host: the file it replaces or creates, checked as opening it
// for writing would check it, and the new file beside it that takes its place when complete.
#pragma once

#include <source_location>
#include <string>

namespace melvane {

// A symbolic link is followed, so that its target is replaced and the link stays.
std::string followLinks(std::string path, const std::source_location& where);

std::string directoryOf(const std::string& path);

struct ReplacementFile {
  int fd = -1;            // open for writing
  std::string temporary;  // the new, hidden file in the target's directory
};

// Checks that the target may be written (75 for a directory, a read-only file and the like)
// and creates the new file, with the old file's permissions or, for a new one, the usual ones.
ReplacementFile createReplacement(const std::string& target, const std::source_location& where);

}  // namespace melvane
