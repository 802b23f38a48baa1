// SPDX-License-Identifier: MIT
// What the system's process table (/proc) tells of a process: its state, its parent, its
// children. For the tests that stop, continue and end the program and its song player.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace melvane::testing {

// The fields of /proc/<pid>/stat after the command's name: the state, then the parent.
inline std::vector<std::string> statFields(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto end = text.rfind(')');
  std::vector<std::string> fields;
  if (end == std::string::npos) return fields;
  std::istringstream rest(text.substr(end + 1));
  for (std::string field; rest >> field;) fields.push_back(field);
  return fields;
}

// 'T' for stopped, 'S' for sleeping and so on; '?' when there is no such process.
inline char stateOf(pid_t pid) {
  const std::vector<std::string> fields = statFields(pid);
  return fields.empty() ? '?' : fields[0][0];
}

inline pid_t parentOf(pid_t pid) {
  const std::vector<std::string> fields = statFields(pid);
  return fields.size() < 2 ? 0 : static_cast<pid_t>(std::stoi(fields[1]));
}

// The processes whose parent is the one given.
inline std::vector<pid_t> childrenOf(pid_t parent) {
  std::vector<pid_t> children;
  std::error_code failed;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", failed)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const auto pid = static_cast<pid_t>(std::stoi(name));
    if (parentOf(pid) == parent) children.push_back(pid);
  }
  return children;
}

// The one child of a process, 0 while it has none.
inline pid_t childOf(pid_t parent) {
  const std::vector<pid_t> children = childrenOf(parent);
  return children.empty() ? 0 : children.front();
}

// Whether no process, not even one that has ended and waits to be reaped, has that number.
inline bool processGone(pid_t pid) {
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace melvane::testing
