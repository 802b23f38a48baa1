// SPDX-License-Identifier: MIT
// Disks that go wrong for the program: a small file system that can be filled or made
// read-only, and the preloaded fault library (shim/fault_shim.cpp) that makes calls fail.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "harness/child_process.h"

namespace melvane::e2e {

// A small tmpfs in a mount namespace of this process's own, so that nothing outlives the test;
// in a chroot too. Needs root; refusal() says why there is none.
class SmallDisk {
 public:
  SmallDisk(const std::filesystem::path& at, std::size_t bytes, int entries = 1000);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  // Why there is no disk; empty when there is one.
  const std::string& refusal() const noexcept { return refusal_; }
  const std::filesystem::path& path() const noexcept { return at_; }

  bool makeReadOnly() const;
  // Fills what room is left for data with one file.
  bool fillData() const;
  // Fills what room is left for entries with empty files.
  bool fillEntries() const;

 private:
  // Makes the disk's directory a private mount; says why not, or nothing.
  std::string makePrivateMount();

  std::filesystem::path at_;
  std::string refusal_;
  bool bound_ = false;
  bool mounted_ = false;
};

// Every entry below the directory, by its path relative to it, with its bytes ("(directory)"
// for a directory).
std::map<std::string, std::string> treeOf(const std::filesystem::path& directory);

}  // namespace melvane::e2e
