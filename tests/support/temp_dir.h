// SPDX-License-Identifier: MIT
// A real temporary directory for a test, removed with everything in it afterwards. Serves the
// unit tests and the end-to-end tests alike.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace melvane::testing {

class TempDir {
 public:
  enum class Reach {
    Owner,     // where temporary files go
    Everyone,  // under /tmp, open to every user (0755) whatever directory the tests run in:
               // for checks that run as another user
  };
  explicit TempDir(Reach reach = Reach::Owner);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const noexcept { return path_; }
  // Writes a file (creating parent directories) and returns its path.
  std::filesystem::path write(std::string_view relative, std::string_view bytes = {}) const;
  std::string read(std::string_view relative) const;
  bool exists(std::string_view relative) const;
  // Writes count empty song files SONG0001.ROL, SONG0002.ROL, ... and returns their names.
  std::vector<std::string> writeSongFiles(int count) const;

 private:
  std::filesystem::path path_;
};

// The names in a directory, sorted: to tell that no stray file was left behind.
std::vector<std::string> entriesOf(const std::filesystem::path& directory);

// Makes the process's working directory the given one for the lifetime of the guard.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::filesystem::path& directory);
  ~WorkingDirectory();
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

}  // namespace melvane::testing
