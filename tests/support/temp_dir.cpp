// SPDX-License-Identifier: MIT
#include "support/temp_dir.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "support/song_names.h"

namespace melvane::testing {

// mkdtemp makes the directory with mode 0700, so Reach::Everyone has to widen it afterwards; a
// failure in either step throws.
TempDir::TempDir(Reach reach) {
  const std::filesystem::path parent = reach == Reach::Everyone
                                           ? std::filesystem::path("/tmp")
                                           : std::filesystem::temp_directory_path();
  // mkdtemp overwrites the six X's in place, so it needs a writable string, and path_ can be set
  // only after the call.
  std::string pattern = (parent / "mvt.XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  if (reach == Reach::Everyone) std::filesystem::permissions(path_, std::filesystem::perms(0755));
}

TempDir::~TempDir() {
  // The error_code overloads keep filesystem errors from throwing, which in a destructor would end
  // the test program.
  std::error_code ignored;
  // Make everything writable again first, in case a test took permissions away.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // A directory is opened up when visited, before the increment descends into it. is_directory
    // follows links, so links are ruled out by name: changing permissions through one would reach
    // outside this tree.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
  }
  // The walk yields only what lies below path_, not path_ itself.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

// Replaces a file that is already there. An absolute path would displace path_ in the join, so
// `relative` must really be relative.
std::filesystem::path TempDir::write(std::string_view relative, std::string_view bytes) const {
  const auto file = path_ / relative;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream failed too, so it is caught here as well.
  if (!out) throw std::runtime_error("cannot write " + file.string());
  return file;
}

std::string TempDir::read(std::string_view relative) const {
  std::ifstream in(path_ / relative, std::ios::binary);
  if (!in) throw std::runtime_error(std::string("cannot read ").append(relative));
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool TempDir::exists(std::string_view relative) const {
  std::error_code ignored;
  // The link itself is looked at, not its target, so a dangling link counts as existing.
  return std::filesystem::exists(std::filesystem::symlink_status(path_ / relative, ignored));
}

std::vector<std::string> TempDir::writeSongFiles(int count) const {
  std::vector<std::string> names;
  for (int k = 1; k <= count; ++k) {
    names.push_back(numberedName("SONG", k).append(".ROL"));
    write(names.back());
  }
  return names;
}

std::vector<std::string> entriesOf(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no set order; sorting lets tests compare against a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

// previous_ is taken before the change. If the change throws, no destructor runs and the old
// directory still holds.
WorkingDirectory::WorkingDirectory(const std::filesystem::path& directory)
    : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(directory);
}

WorkingDirectory::~WorkingDirectory() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

}  // namespace melvane::testing
