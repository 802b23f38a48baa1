// SPDX-License-Identifier: MIT
// The real tree's build as the planted cases read it: its view, its compile steps and the faults
// of its links, files and text, against which a case's own are read. Reading the view takes a
// while, so a test run reads it once (real_build_main.cpp writes it) and each case reads the file.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "layering/build_walls.h"
#include "layering/compiler_view.h"
#include "layering/layering_check.h"

namespace melvane::layering {

struct RealBuild {
  Table table;
  BuildView view;
  std::vector<CompileEntry> entries;
  std::multiset<std::string> faults;  // the build's and its text's, a fault a line
};

// The lines of a text that are not empty.
std::multiset<std::string> linesOf(const std::string& text);

// The tree's build read from its records (viewOfBuild's arguments), with the faults of its
// links and files (of no object: a planted case judges its own) and of its text.
RealBuild realBuildOf(const std::filesystem::path& top, const std::filesystem::path& build,
                      const std::filesystem::path& alone, const std::string& ninja, bool withCode);

// A build's view and faults written to a file, and read back as they were written; the table
// and the compile steps are read again from the tree and the build.
void writeRealBuild(const RealBuild& made, const std::filesystem::path& file);
RealBuild readRealBuild(const std::filesystem::path& top, const std::filesystem::path& build,
                        const std::filesystem::path& file);

}  // namespace melvane::layering
