// SPDX-License-Identifier: MIT
#include "sound/seccomp_filter.h"

#include <fcntl.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>

namespace melvane {

namespace {

struct ReleaseFilter {
  void operator()(void* filter) const noexcept { ::seccomp_release(filter); }
};
using Filter = std::unique_ptr<void, ReleaseFilter>;

// Refused outright with EPERM: programs, processes (but threads, see clone), tracing and reading
// other processes, sockets, io_uring (whose requests seccomp cannot see), namespaces, mounts,
// and the calls only root could use to reach beyond the process.
constexpr int Refused[] = {
    SCMP_SYS(execve),
    SCMP_SYS(execveat),
    SCMP_SYS(fork),
    SCMP_SYS(vfork),
    SCMP_SYS(ptrace),
    SCMP_SYS(process_vm_readv),
    SCMP_SYS(process_vm_writev),
    SCMP_SYS(pidfd_open),
    SCMP_SYS(pidfd_getfd),
    SCMP_SYS(pidfd_send_signal),
    SCMP_SYS(socket),
    SCMP_SYS(socketpair),
    SCMP_SYS(connect),
    SCMP_SYS(bind),
    SCMP_SYS(listen),
    SCMP_SYS(accept),
    SCMP_SYS(accept4),
    SCMP_SYS(io_uring_setup),
    SCMP_SYS(io_uring_enter),
    SCMP_SYS(io_uring_register),
    SCMP_SYS(unshare),
    SCMP_SYS(setns),
    SCMP_SYS(mount),
    SCMP_SYS(umount2),
    SCMP_SYS(pivot_root),
    SCMP_SYS(chroot),
    SCMP_SYS(open_tree),
    SCMP_SYS(move_mount),
    SCMP_SYS(fsopen),
    SCMP_SYS(fsmount),
    SCMP_SYS(fspick),
    SCMP_SYS(open_by_handle_at),
    SCMP_SYS(perf_event_open),
    SCMP_SYS(bpf),
    SCMP_SYS(init_module),
    SCMP_SYS(finit_module),
    SCMP_SYS(delete_module),
    SCMP_SYS(kexec_load),
    SCMP_SYS(kexec_file_load),
    SCMP_SYS(reboot),
    SCMP_SYS(swapon),
    SCMP_SYS(swapoff),
};

// The signal calls whose first argument names the process (or thread) signalled.
constexpr int Signalling[] = {SCMP_SYS(kill), SCMP_SYS(tkill), SCMP_SYS(tgkill),
                              SCMP_SYS(rt_sigqueueinfo), SCMP_SYS(rt_tgsigqueueinfo)};

// The ioctls that push input into a terminal, or make a file signal another process. The
// kernel reads the request as 32 bits, so only those are compared.
constexpr unsigned long Requests[] = {TIOCSTI, TIOCLINUX, FIOSETOWN, SIOCSPGRP};
constexpr std::uint64_t Low32 = 0xFFFFFFFFU;

// On s390 clone takes its flags second.
unsigned cloneFlagsArgument() noexcept {
  const std::uint32_t arch = ::seccomp_arch_native();
  return arch == SCMP_ARCH_S390 || arch == SCMP_ARCH_S390X ? 1 : 0;
}

// The argument `arg` compared with `op` to `value` (under the mask `mask` for SCMP_CMP_MASKED_EQ).
scmp_arg_cmp argument(unsigned arg, scmp_compare op, scmp_datum_t value, scmp_datum_t mask = 0) {
  return op == SCMP_CMP_MASKED_EQ ? scmp_arg_cmp{arg, op, mask, value}
                                  : scmp_arg_cmp{arg, op, value, 0};
}

int buildRules(void* filter, pid_t self) noexcept {
  const auto self64 = static_cast<scmp_datum_t>(self);
  const std::uint32_t no = SCMP_ACT_ERRNO(EPERM);
  int error = 0;
  for (const int call : Refused) {
    if (error == 0) error = ::seccomp_rule_add(filter, no, call, 0);
  }
  // A new thread (what the sound libraries start) keeps working; a new process does not.
  // clone3 hides its flags in memory the filter cannot read: "not there", and the C library
  // falls back to clone.
  if (error == 0) {
    error = ::seccomp_rule_add(filter, no, SCMP_SYS(clone), 1,
                               argument(cloneFlagsArgument(), SCMP_CMP_MASKED_EQ, 0, CLONE_THREAD));
  }
  if (error == 0) error = ::seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0);
  for (const int call : Signalling) {
    if (error == 0)
      error = ::seccomp_rule_add(filter, no, call, 1, argument(0, SCMP_CMP_NE, self64));
  }
  for (const unsigned long request : Requests) {
    if (error == 0) {
      error = ::seccomp_rule_add(filter, no, SCMP_SYS(ioctl), 1,
                                 argument(1, SCMP_CMP_MASKED_EQ, request & Low32, Low32));
    }
  }
  // A descriptor's owner, who its signals go to: the process itself alone.
  if (error == 0) {
    error = ::seccomp_rule_add(filter, no, SCMP_SYS(fcntl), 2, argument(1, SCMP_CMP_EQ, F_SETOWN),
                               argument(2, SCMP_CMP_NE, self64));
  }
  if (error == 0) {
    error =
        ::seccomp_rule_add(filter, no, SCMP_SYS(fcntl), 1, argument(1, SCMP_CMP_EQ, F_SETOWN_EX));
  }
  return error;
}

}  // namespace

SeccompHold refuseSystemCalls(pid_t self) noexcept {
  SeccompHold hold;
  hold.builtIn = true;
  const Filter filter(::seccomp_init(SCMP_ACT_ALLOW));
  if (!filter) {
    hold.failure = "seccomp_init failed";
    return hold;
  }
  // Every thread, also those the sound library has started.
  int error = ::seccomp_attr_set(filter.get(), SCMP_FLTATR_CTL_TSYNC, 1);
  if (error == 0) error = buildRules(filter.get(), self);
  if (error == 0) error = ::seccomp_load(filter.get());
  if (error != 0) {
    hold.failure = std::strerror(-error);
    return hold;
  }
  hold.held = true;
  return hold;
}

}  // namespace melvane
