// SPDX-License-Identifier: MIT
// Where an output file goes on the host: the file it replaces or creates, checked as opening it
// for writing would check it, and the new file that takes its place only when complete.
#pragma once

#include <cstddef>
#include <string>

#include "host/host_errors.h"
#include "host/host_io.h"

namespace melvane {

// A symbolic link is followed, so that its target is replaced and the link stays.
HostResult<std::string> followLinks(std::string path);

// The new content of a file, written where the file is (or is to be) and given its name by
// commit. Where the file system allows, the new file has no name at all until then (O_TMPFILE),
// so that a process killed meanwhile leaves nothing behind; a new file then gets its name in one
// step, a replacement goes through a hidden name beside the old file and a rename. Elsewhere it
// is that hidden name from the start.
class ReplacementFile {
 public:
  // Checks that the target may be written (75 for a directory, a read-only file and the like)
  // and creates the new file, with the old file's permissions or, for a new one, the usual ones.
  static HostResult<ReplacementFile> create(std::string target, HostIo& io);
  ~ReplacementFile();  // abandons the new file unless committed
  ReplacementFile(ReplacementFile&& other) noexcept;
  ReplacementFile& operator=(ReplacementFile&&) = delete;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Hands all the bytes to the file. A write that takes nothing is a full disk.
  HostError write(const char* data, std::size_t size);

  // Syncs the new file, puts it in the target's place and syncs the directory. On an error
  // before the new file is in place the old one stays as it was and the new one is gone; an
  // error after that (the close, the directory sync) leaves the new file in place.
  HostError commit();

  // Whether the new file has taken the target's name: from then on the old one is gone.
  bool inPlace() const noexcept { return named_; }

  // Closes without completing: the new file is removed, the old one stays as it was.
  void abandon() noexcept;

 private:
  ReplacementFile(std::string target, HostIo& io) noexcept : io_(&io), target_(std::move(target)) {}
  HostError open();
  HostError giveName();
  HostError syncDirectory();

  HostIo* io_;
  std::string target_;
  bool targetExists_ = false;
  int fd_ = -1;
  std::string temporary_;  // the hidden name, while the file has one that is not its own
  bool named_ = false;
};

}  // namespace melvane
