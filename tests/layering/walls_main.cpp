// SPDX-License-Identifier: MIT
// Holds a Ninja build of a tree to the tree's table of rooms (its rooms.txt) as the layering tests
// hold the real one: `melvane_walls TREE BUILD NINJA` prints each fault on a line and exits 1 when
// there is one. The small tree of links/ is checked so, built with each planted shape of a build.
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "layering/build_walls.h"
#include "layering/layering_check.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: melvane_walls TREE BUILD NINJA\n";
    return 2;
  }
  try {
    namespace layering = melvane::layering;
    const std::filesystem::path top = std::filesystem::absolute(argv[1]).lexically_normal();
    const std::filesystem::path build = std::filesystem::absolute(argv[2]).lexically_normal();
    std::ifstream in(top / "rooms.txt", std::ios::binary);
    const layering::Table table = layering::readTable(
        std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    const layering::BuildView view =
        layering::viewOfBuild(table, top, build, build / "no-headers-alone", argv[3], true);
    const std::string faults = layering::listed(layering::buildFaultsOf(table, view)) +
                               layering::listed(layering::textFaultsIn(top));
    std::cout << faults;
    return faults.empty() ? 0 : 1;
  } catch (const std::exception& failure) {
    std::cerr << "melvane_walls: " << failure.what() << "\n";
    return 2;
  }
}
