// SPDX-License-Identifier: MIT
#include "harness/disks.h"

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace melvane::e2e {

namespace fs = std::filesystem;

namespace {

// Whether mounts made on the topmost mount at the directory may show in other namespaces: unless
// /proc/self/mountinfo shows it in no peer group (its optional fields, between the mount options
// and "-", say "shared:N" for one that is).
bool mayBeShared(const fs::path& directory) {
  std::ifstream mounts("/proc/self/mountinfo");
  const std::string place = fs::weakly_canonical(directory).string();
  bool found = false;
  bool shared = false;
  std::string line;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, root, point, options, field;
    fields >> id >> parent >> device >> root >> point >> options;
    if (point != place) continue;
    found = true;
    shared = false;
    while (fields >> field && field != "-") {
      if (field.starts_with("shared:")) shared = true;
    }
  }
  return !found || shared;
}

}  // namespace

SmallDisk::SmallDisk(const fs::path& at, std::size_t bytes, int entries) : at_(at) {
  if (::geteuid() != 0) {
    refusal_ = "mounting a file system needs root";
    return;
  }
  if (::unshare(CLONE_NEWNS) != 0) {
    refusal_ = std::string("no mount namespace of our own: ") + ::strerror(errno);
    return;
  }
  fs::create_directory(at_);
  // Making "/" private keeps every mount of this namespace in it; in a chroot "/" is no mount
  // point, and the disk's own directory is made one to be private instead.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    if (errno != EINVAL) {
      refusal_ = std::string("no mount namespace of our own: ") + ::strerror(errno);
      return;
    }
    refusal_ = makePrivateMount();
    if (!refusal_.empty()) return;
  }
  std::string room = "size=";
  room.append(std::to_string(bytes)).append(",nr_inodes=").append(std::to_string(entries));
  room.append(",mode=0755");
  if (::mount("tmpfs", at_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, room.c_str()) != 0) {
    refusal_ = std::string("mount refused: ") + ::strerror(errno);
    return;
  }
  mounted_ = true;
}

SmallDisk::~SmallDisk() {
  if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  if (bound_) ::umount2(at_.c_str(), MNT_DETACH);
}

// The disk's directory bound onto itself, and that mount made private, so that the disk is seen
// in this namespace only. Where the mount below it is shared with the system's namespace, the
// binding itself shows there too (and would outlive the test): it is taken back at once, while
// its taking back still reaches there, and the disk refused.
std::string SmallDisk::makePrivateMount() {
  if (::mount(at_.c_str(), at_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    return std::string("cannot bind the test directory onto itself: ") + ::strerror(errno);
  }
  if (mayBeShared(at_)) {
    ::umount2(at_.c_str(), 0);
    return "no mount namespace of our own: the mount of the test directory is shared with the "
           "system's (or /proc is not there to tell)";
  }
  bound_ = true;
  if (::mount(nullptr, at_.c_str(), nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return std::string("no private mount of our own: ") + ::strerror(errno);
  }
  return "";
}

bool SmallDisk::makeReadOnly() const {
  // A remount replaces the flags, so nosuid and nodev are given again.
  return ::mount(nullptr, at_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                 nullptr) == 0;
}

bool SmallDisk::fillData() const {
  std::FILE* file = std::fopen((at_ / "FILLER").c_str(), "wb");
  if (file == nullptr) return false;
  const std::string block(4096, 'F');
  while (std::fwrite(block.data(), 1, block.size(), file) == block.size()) {
  }
  std::fclose(file);
  struct statvfs room {};
  // A short write can have other causes, so the count of free blocks decides.
  return ::statvfs(at_.c_str(), &room) == 0 && room.f_bavail == 0;
}

bool SmallDisk::fillEntries() const {
  for (int i = 1;; ++i) {
    const int fd = ::open((at_ / std::string("E").append(std::to_string(i))).c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // Success means that room ran out. A second call would meet E1 again, fail with EEXIST and
    // return false.
    if (fd < 0) return errno == ENOSPC;
    ::close(fd);
  }
}

std::map<std::string, std::string> treeOf(const fs::path& directory) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    const std::string name = fs::relative(entry.path(), directory).string();
    if (entry.is_directory()) {
      tree[name] = "(directory)";
      continue;
    }
    std::ifstream in(entry.path(), std::ios::binary);
    tree[name] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return tree;
}

}  // namespace melvane::e2e
