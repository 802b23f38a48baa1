// SPDX-License-Identifier: MIT
#include "files/file_head.h"

#include "host/host_errors.h"
#include "host/host_io.h"
#include "host/input_file.h"

namespace melvane {

std::optional<FileHead> fileHead(const std::string& hostPath, std::size_t most) {
  HostIo io = HostIo::system();
  HostResult<InputFile> file = InputFile::open(hostPath, io);
  if (!file) return std::nullopt;
  // The size of the file opened, which a file put in its place since cannot change.
  const HostResult<std::uint64_t> size = file->size();
  if (!size) return std::nullopt;
  FileHead head;
  head.size = *size;
  head.bytes.resize(most);
  std::size_t done = 0;
  while (done < most) {
    const HostResult<std::size_t> read = file->read(head.bytes.data() + done, most - done);
    if (!read) return std::nullopt;
    if (*read == 0) break;
    done += *read;
  }
  head.bytes.resize(done);
  return head;
}

}  // namespace melvane
