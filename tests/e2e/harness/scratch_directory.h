// SPDX-License-Identifier: MIT
// A temporary directory for one test, removed with its contents afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace melvane::e2e {

class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const noexcept { return path_; }
  std::filesystem::path write(std::string_view name, std::string_view bytes = {}) const;
  std::string read(std::string_view name) const;
  // Writes count empty song files SONG0001.ROL, SONG0002.ROL, ... and returns their names.
  std::vector<std::string> writeSongFiles(int count) const;

 private:
  std::filesystem::path path_;
};

}  // namespace melvane::e2e
