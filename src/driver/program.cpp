// SPDX-License-Identifier: MIT
#include "driver/program.h"

#include <new>
#include <string_view>

#include "console/console.h"
#include "console/program_end.h"
#include "driver/help_and_version.h"
#include "driver/main_sequence.h"
#include "driver/session.h"
#include "files/command_tail.h"
#include "files/directory_search.h"
#include "files/dos_drive.h"
#include "files/file_channel.h"
#include "terminal/standard_streams.h"
#include "terminal/tty_terminal.h"

namespace melvane {

namespace {

constexpr int FailureStatus = 255;

// What the program does once it is to end; a failure on the way (closing the playlist, say)
// still gets its report, and a signal during the report's key wait still ends the program.
Outcome finish(Console& console, FileChannel& channel, const StandardStreams& streams,
               const ProgramEnd& end) {
  switch (end.way) {
    case ProgramEnd::Way::Normal:
      channel.closeFile();
      break;
    case ProgramEnd::Way::Break:
      channel.closeFile();
      awaitReturnKey(console, streams);
      break;
    case ProgramEnd::Way::Signal:
      channel.abandon();
      console.handBack();
      return {0, end.signal};
  }
  console.handBack();
  return {0, 0};
}

Outcome report(Console& console, FileChannel& channel, const StandardStreams& streams,
               const Failure& failure) {
  channel.abandon();
  try {
    reportFailure(console, failure, streams);
  } catch (const ProgramEnd& end) {
    console.handBack();
    return {FailureStatus, end.way == ProgramEnd::Way::Signal ? end.signal : 0};
  }
  console.handBack();
  return {FailureStatus, 0};
}

}  // namespace

Outcome runSession(Terminal& terminal, std::span<const std::string> arguments,
                   const StandardStreams& streams) {
  Console console(terminal);
  const DosDrive drive;
  // A long read of the playlist still sees to signals: flushing the console does.
  FileChannel channel(drive, [&console] { console.flush(); });
  DirectorySearch search(drive);
  try {
    try {
      mainSequence(console, channel, search, drive, commandTail(arguments));
    } catch (const ProgramEnd& end) {
      return finish(console, channel, streams, end);
    }
  } catch (const Failure& failure) {
    return report(console, channel, streams, failure);
  } catch (const std::bad_alloc&) {
    return report(console, channel, streams,
                  Failure(FailureCode::OutOfMemory, std::source_location::current()));
  } catch (const ProgramEnd& end) {  // a signal while the key wait after Ctrl+C ran
    channel.abandon();
    console.handBack();
    return {0, end.signal};
  } catch (...) {
    // A fault of the program's own, to be reported as the runtime reports it (std::terminate);
    // the terminal and the files are given back first.
    channel.abandon();
    console.handBack();
    throw;
  }
}

Outcome runProgram(std::span<const std::string> arguments) {
  const StandardStreams streams = standardStreams();
  switch (plainAnswerAsked(arguments)) {
    case PlainAnswer::Help:
      streams.writeOutput(plainCommandHelp());
      return {0, 0};
    case PlainAnswer::Version:
      streams.writeOutput(versionLine());
      return {0, 0};
    case PlainAnswer::None:
      break;
  }
  try {
    const auto terminal = openTerminal(TerminalSettings::fromEnvironment());
    return runSession(*terminal, arguments, streams);
  } catch (const Failure& failure) {  // no controlling terminal to show it on
    reportWithoutConsole(failure, streams);
    return {FailureStatus, 0};
  }
}

}  // namespace melvane
