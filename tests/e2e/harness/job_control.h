// SPDX-License-Identifier: MIT
// Running the program as a shell runs a job, so that it can be stopped (a process group whose
// parent is outside its session has its stop signals discarded), and watching its state.
#pragma once

#include <sys/types.h>

#include <vector>

#include <gtest/gtest.h>

#include "harness/child_process.h"

namespace melvane::e2e {

struct Picture;
class PtySession;

// The program run under shim/job_parent.cpp, in the foreground of the terminal.
// With nohup, the parent runs it as nohup would: hang-ups ignored.
StartOptions asJob(StartOptions options, bool nohup = false);

// 'T' for stopped, 'S' for sleeping and so on; '?' when there is no such process.
char stateOf(pid_t pid);
pid_t parentOf(pid_t pid);
// The processes whose parent is the one given.
std::vector<pid_t> childrenOf(pid_t parent);
// The one child of a process, 0 while it has none.
pid_t childOf(pid_t parent);
// Whether no process, not even one that has ended and waits to be reaped, has that number.
bool processGone(pid_t pid);

// Kills the job should a failed test leave it behind; only while it is still the child of its
// parent, which the test has not reaped, so that the number cannot name another process.
struct KillJobIfLeft {
  pid_t job;
  pid_t parent;
  ~KillJobIfLeft();
};

// Continues the stopped job and waits until the terminal shows `before` again, all of it drawn
// anew after continuing.
::testing::AssertionResult continuesRedrawn(PtySession& session, pid_t job, const Picture& before);

}  // namespace melvane::e2e
