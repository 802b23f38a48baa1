// SPDX-License-Identifier: MIT
#include "console/fatal_report.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

#include "text/messages.h"

namespace melvane {

namespace {

// The report is plain characters, not in the colour the program set last.
constexpr std::uint8_t ReportColour = attributeOf(7, 0);
constexpr std::chrono::milliseconds ReportPause{200};

void writeAll(int fd, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Carriage return and line feed as a DOS console takes them; everything else is a character.
void writeOnScreen(Console& console, std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      console.newLine();
      ++i;
    } else {
      console.writeCharacter(c, ReportColour);
    }
  }
}

}  // namespace

StandardStreams StandardStreams::detect() noexcept {
  return {::isatty(STDIN_FILENO) == 1, ::isatty(STDOUT_FILENO) == 1, STDOUT_FILENO};
}

std::string reportText(const Failure& failure) {
  const FailureLocation at = failure.location();
  char address[10];
  std::snprintf(address, sizeof address, "%04X:%04X", at.segment, at.offset);
  std::string text = "\r\n";
  text += failureMessage(failure.number());
  text += ReportIn;
  text += ReportModule;
  text += ModuleName;
  text += ReportAtAddress;
  text += address;
  text += "\r\n";
  return text;
}

void reportFailure(Console& console, const Failure& failure, const StandardStreams& streams) {
  const std::string text = reportText(failure);
  if (streams.outputIsTerminal) {
    writeOnScreen(console, text);
  } else {
    writeAll(streams.outputFd, text);
  }
  awaitReturnKey(console, streams);
}

void awaitReturnKey(Console& console, const StandardStreams& streams) {
  if (!streams.interactive()) return;
  writeOnScreen(console, "\r\n");
  writeOnScreen(console, HitAnyKey);
  console.flush();
  console.pause(ReportPause);
  console.discardKeys();
  console.readKey();
  console.discardKeys();
  writeOnScreen(console, "\r\n");
}

void reportWithoutConsole(const Failure& failure, const StandardStreams& streams) noexcept {
  try {
    writeAll(streams.outputFd, reportText(failure));
  } catch (...) {  // out of memory while building the text: nothing better to say
  }
}

}  // namespace melvane
