// SPDX-License-Identifier: MIT
#include "files/file_stamp.h"

#include "host/host_errors.h"
#include "host/host_path.h"

namespace melvane {

// Copies the host's stamp field by field into a FileStamp; whatever the refusal, its error is
// dropped and nullopt returned.
std::optional<FileStamp> fileStamp(const std::string& path) {
  const HostResult<HostFileStamp> stamp = fileStampOf(path);
  if (!stamp) return std::nullopt;
  return FileStamp{stamp->device, stamp->inode, stamp->size, stamp->writtenNs, stamp->changedNs};
}

}  // namespace melvane
