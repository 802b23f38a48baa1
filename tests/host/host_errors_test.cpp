// SPDX-License-Identifier: MIT
#include "host/host_errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace melvane {
namespace {

struct ErrorCase {
  int error;
  HostAction action;
  FailureCode failure;
};

// The errors a Linux file system gives beyond the classic ones, each as the failure that says
// what the user can do about it.
TEST(HostErrors, LinuxErrorsMapToTheFailureThatFits) {
  using enum HostAction;
  const ErrorCase cases[] = {
      // Links that point to themselves name nothing, like a missing entry.
      {ELOOP, Opening, FailureCode::FileNotFound},
      {ELOOP, Searching, FailureCode::PathNotFound},
      {ELOOP, Creating, FailureCode::PathNotFound},
      {EFBIG, Writing, FailureCode::DiskFull},
      {EDQUOT, Writing, FailureCode::DiskFull},
      {EDQUOT, Creating, FailureCode::DiskFull},
      {ENOMEM, Reading, FailureCode::OutOfMemory},
      {ENXIO, Opening, FailureCode::DeviceUnavailable},
      {ENODEV, Opening, FailureCode::DeviceUnavailable},
      {ENOMEDIUM, Opening, FailureCode::DiskNotReady},
      {EMEDIUMTYPE, Reading, FailureCode::DiskMediaError},
  };
  for (const ErrorCase& c : cases) {
    EXPECT_EQ(failureOfHostError(c.error, c.action), c.failure) << std::strerror(c.error);
  }
}

TEST(HostErrors, NothingThereIsAMissingEntryADirectoryThatIsNoneOrALinkLoop) {
  for (const int error : {ENOENT, ENOTDIR, ELOOP}) EXPECT_TRUE(meansNothingThere(error)) << error;
  for (const int error : {EACCES, EIO, ENAMETOOLONG}) EXPECT_FALSE(meansNothingThere(error));
}

}  // namespace
}  // namespace melvane
