// SPDX-License-Identifier: MIT
#include "driver/program.h"

#include <functional>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/program_end.h"
#include "driver/bank_places.h"
#include "driver/command_line.h"
#include "driver/help_and_version.h"
#include "driver/main_sequence.h"
#include "driver/options.h"
#include "driver/session.h"
#include "files/directory_search.h"
#include "files/dos_drive.h"
#include "files/file_channel.h"
#include "terminal/standard_streams.h"
#include "terminal/tty_terminal.h"

namespace melvane {

namespace {

constexpr int FailureStatus = 255;
constexpr int UsageStatus = 2;  // the command line itself is wrong

// What a run needs to end in any of its ways.
struct Run {
  Console& console;
  FileChannel& channel;
  const StandardStreams& streams;
};

Outcome report(const Run& run, const Failure& failure) {
  run.channel.abandon();
  try {
    reportFailure(run.console, failure, run.streams);
  } catch (const ProgramEnd& end) {  // a signal during the report's key wait
    run.console.handBack();
    return {FailureStatus, end.way == ProgramEnd::Way::Signal ? end.signal : 0};
  }
  run.console.handBack();
  return {FailureStatus, 0};
}

// Runs a step of the run and catches, once, how it ended. The main sequence ends by ProgramEnd;
// a normal end and Ctrl+C then close the files, and Ctrl+C waits for a key, as a step of its
// own, so that a failure there still gets its report and a signal there still ends the program.
Outcome runStep(const Run& run, const std::function<void()>& step) {
  try {
    step();
  } catch (const ProgramEnd& end) {
    if (end.way == ProgramEnd::Way::Signal) {
      run.channel.abandon();
      run.console.handBack();
      return {0, end.signal};
    }
    return runStep(run, [&run, way = end.way] {
      run.channel.closeFile();
      if (way == ProgramEnd::Way::Break) awaitReturnKey(run.console, run.streams);
    });
  } catch (const Failure& failure) {
    return report(run, failure);
  } catch (const std::bad_alloc&) {
    return report(run, Failure(FailureCode::OutOfMemory, std::source_location::current()));
  } catch (...) {
    // A fault of the program's own, to be reported as the runtime reports it (std::terminate);
    // the terminal and the files are given back first.
    run.channel.abandon();
    run.console.handBack();
    throw;
  }
  run.console.handBack();
  return {0, 0};
}

// --help and --version: status 0 once written, else a line that names the error and 255.
Outcome plainAnswer(const std::string& text, std::string_view what) {
  const std::optional<std::string> error = writeStandardOutput(text);
  if (!error) return {0, 0};
  std::string words = "cannot write the ";
  words.append(what).append(": ").append(*error);
  writeStandardError(complaint(words));
  return {FailureStatus, 0};
}

}  // namespace

Outcome runSession(Terminal& terminal, std::span<const std::string> arguments,
                   const StandardStreams& streams, std::span<const std::string> sharedBanks) {
  Console console(terminal);
  DosDrive drive;  // the directory the command line named becomes known to it
  // A long read of the playlist still sees to signals: flushing the console does.
  FileChannel channel(drive, [&console] { console.flush(); });
  DirectorySearch search(drive);
  std::string reason;  // why no song was found, told once the terminal is given back
  const Outcome outcome = runStep({console, channel, streams}, [&] {
    mainSequence(console, channel, search, drive, readCommandLine(arguments), sharedBanks, reason);
  });
  if (!reason.empty() && outcome.signal == 0) writeStandardError(reason);
  return outcome;
}

Outcome runProgram(std::span<const std::string> arguments, const Environment& environment) {
  const Options options = readOptions(arguments);
  switch (options.request) {
    case Request::UnknownOption:
      writeStandardError(unknownOptionText(options.unknownOption));
      return {UsageStatus, 0};
    case Request::Help:
      return plainAnswer(plainCommandHelp(), "help");
    case Request::Version:
      return plainAnswer(versionLine(), "version");
    case Request::Session:
      break;
  }
  const StandardStreams streams = standardStreams();
  try {
    const auto terminal =
        openTerminal(TerminalSettings::of(environment.term, environment.escapeDelay));
    return runSession(*terminal, arguments, streams,
                      sharedBankDirectories(environment.dataDirectories));
  } catch (const UnusableTerminal& unusable) {
    writeStandardError(complaint(describe(unusable.reason())));
    reportWithoutConsole(unusable, streams);
    return {FailureStatus, 0};
  } catch (const Failure& failure) {  // no terminal left to show it on
    reportWithoutConsole(failure, streams);
    return {FailureStatus, 0};
  }
}

}  // namespace melvane
