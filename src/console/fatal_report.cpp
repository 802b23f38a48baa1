// SPDX-License-Identifier: MIT
#include "console/fatal_report.h"

#include <chrono>
#include <cstdio>

#include "text/messages.h"

namespace melvane {

namespace {

// The report is plain characters, not in the colour the program set last.
constexpr std::uint8_t ReportColour = attributeOf(PlainColours);
constexpr std::chrono::milliseconds ReportPause{200};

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
  } else if (streams.writeOutput) {
    streams.writeOutput(text);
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
    if (streams.writeOutput) streams.writeOutput(reportText(failure));
  } catch (...) {  // out of memory while building the text: nothing better to say
  }
}

}  // namespace melvane
