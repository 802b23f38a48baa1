// SPDX-License-Identifier: MIT
#include "harness/scratch_directory.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace melvane::e2e {

// Gives a test a directory with a unique name under the system's temporary directory, writes and
// reads files in it by name, and deletes it with all its contents on destruction.
ScratchDirectory::ScratchDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "mve2e.XXXXXX").string();
  // mkdtemp() replaces the six X's in place, so the string must be writable and afterwards holds
  // the real name.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  // Takes the error instead of an exception, which must not leave a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path ScratchDirectory::write(std::string_view name, std::string_view bytes) const {
  const auto file = path_ / name;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Also catches a file that could not be opened, since writing to a failed stream does nothing.
  if (!out) throw std::runtime_error("cannot write " + file.string());
  return file;
}

std::string ScratchDirectory::read(std::string_view name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + std::string(name));
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> ScratchDirectory::writeSongFiles(int count) const {
  std::vector<std::string> names;
  for (int i = 1; i <= count; ++i) {
    std::string number = std::to_string(i);
    // Pads to four digits: 7 becomes SONG0007.ROL, while 12345 keeps its five.
    number.insert(0, number.size() < 4 ? 4 - number.size() : 0, '0');
    const std::string name = "SONG" + number + ".ROL";
    write(name);
    names.push_back(name);
  }
  return names;
}

}  // namespace melvane::e2e
