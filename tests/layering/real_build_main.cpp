// SPDX-License-Identifier: MIT
// Writes the real tree's build as the planted cases read it (real_build.h), once for a test run:
// `layering_real_build TREE BUILD ALONE NINJA FILE`.
#include <exception>
#include <filesystem>
#include <iostream>

#include "layering/real_build.h"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::cerr << "usage: layering_real_build TREE BUILD ALONE NINJA FILE\n";
    return 2;
  }
  try {
    namespace layering = melvane::layering;
    layering::writeRealBuild(layering::realBuildOf(argv[1], argv[2], argv[3], argv[4], false),
                             argv[5]);
    return 0;
  } catch (const std::exception& failure) {
    std::cerr << "layering_real_build: " << failure.what() << "\n";
    return 1;
  }
}
