// SPDX-License-Identifier: MIT
#include "harness/job_control.h"

#include <signal.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "harness/picture.h"
#include "harness/pty_session.h"

namespace melvane::e2e {

namespace {

// The fields of /proc/<pid>/stat after the command's name: the state, then the parent.
std::vector<std::string> statFields(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  try {
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    // The process ended between the open and the read (ESRCH): as if it had never been there.
    return {};
  }
  // The command's name stands in parentheses and may itself hold spaces or a ')', so only the last
  // ')' ends it: "42 (a) b) S 7" gives the fields "S" and "7".
  const auto end = text.rfind(')');
  std::vector<std::string> fields;
  // For a process that does not exist the file never opens and the text stays empty. The empty
  // list then becomes '?' in stateOf() and 0 in parentOf().
  if (end == std::string::npos) return fields;
  std::istringstream rest(text.substr(end + 1));
  for (std::string field; rest >> field;) fields.push_back(field);
  return fields;
}

}  // namespace

// Moves the command line one place along: program p with argument -x becomes the job parent with
// the arguments "--nohup p -x", or "p -x" without nohup. The program's path has to be copied into
// the arguments before options.program is overwritten.
StartOptions asJob(StartOptions options, bool nohup) {
  std::vector<std::string> arguments;
  if (nohup) arguments.emplace_back("--nohup");
  arguments.push_back(options.program.string());
  arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
  options.arguments = std::move(arguments);
  options.program = MELVANE_JOB_PARENT;
  return options;
}

char stateOf(pid_t pid) {
  const std::vector<std::string> fields = statFields(pid);
  return fields.empty() ? '?' : fields[0][0];
}

pid_t parentOf(pid_t pid) {
  const std::vector<std::string> fields = statFields(pid);
  return fields.size() < 2 ? 0 : static_cast<pid_t>(std::stoi(fields[1]));
}

std::vector<pid_t> childrenOf(pid_t parent) {
  std::vector<pid_t> children;
  std::error_code failed;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", failed)) {
    const std::string name = entry.path().filename().string();
    // /proc also lists entries that are no processes, such as "self"; std::stoi would throw on
    // those.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const auto pid = static_cast<pid_t>(std::stoi(name));
    if (parentOf(pid) == parent) children.push_back(pid);
  }
  return children;
}

pid_t childOf(pid_t parent) {
  const std::vector<pid_t> children = childrenOf(parent);
  // With several children this is whichever /proc lists first, so it suits parents that have just
  // one.
  return children.empty() ? 0 : children.front();
}

bool processGone(pid_t pid) {
  // Signal 0 delivers nothing and only checks the number. Failure with EPERM means that the
  // process exists but belongs to someone else, hence the test for ESRCH.
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

KillJobIfLeft::~KillJobIfLeft() {
  // The check for a positive number matters because kill() takes 0 and negative numbers as process
  // groups.
  if (job > 0 && parentOf(job) == parent) ::kill(job, SIGKILL);
}

::testing::AssertionResult continuesRedrawn(PtySession& session, pid_t job, const Picture& before) {
  // Noted before SIGCONT, so that everything the job writes on waking falls into the part replayed
  // below.
  const std::size_t continuedAt = session.screen().received().size();
  ::kill(job, SIGCONT);
  const auto redrawn = [&] {
    return samePicture(before, shownOverOther(session.screen().received().substr(continuedAt)));
  };
  if (session.waitFor([&] { return static_cast<bool>(redrawn()); }, kDefaultTimeout,
                      "the whole screen drawn again")) {
    return ::testing::AssertionSuccess();
  }
  // Compared once more for its message, which names the cell or cursor that differs instead of
  // just reporting a timeout.
  return redrawn();
}

}  // namespace melvane::e2e
