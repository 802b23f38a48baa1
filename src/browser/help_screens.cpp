// SPDX-License-Identifier: MIT
#include "browser/help_screens.h"

#include <array>
#include <string>
#include <vector>

#include "browser/page_view.h"
#include "console/program_end.h"
#include "text/version.h"

namespace melvane {

namespace {

// Builds the two help screens, each from a banner, a shared head and a tail of its own, and
// provides the key wait that closes them. The in-browser screen waits with Ctrl+C ending the
// program, then clears and draws the covered page again; the command-line screen ends the program
// after its key. The callbacks in Meanwhile get their turn inside the wait, so the caller's other
// work can go on while the help is up.
constexpr std::string_view BannerName = "Melvane ";
constexpr std::string_view BannerPurpose = " - tag your ROLs and write a DAT playlist";
constexpr std::string_view BannerContact = " [contact: see README]";
static_assert(BannerName.size() + Version.size() + BannerPurpose.size() + BannerContact.size() <=
                  79,
              "the banner must not wrap on an 80-column screen");

// Lines 2 to 11 of both screens; line 1 is the banner.
constexpr std::array<std::string_view, 10> SharedHead = {
    "",
    "This program will let you create a point DAT  file  containing  the  name of",
    "your ROLs. The path name is optional. To tag files press  SpaceBar  to untag",
    "them press SPACEBAR same key. Press the enter key to create the .DAT file. If",
    "you want, you can also edit a existing DAT file.",
    "",
    "Command line: /? Help",
    "              /r Load a DAT file",
    "              [DRIVE]:\\path\\",
    "",
};

constexpr std::array<std::string_view, 5> CommandHelpTail = {
    "Please do not write a filespec. You can only write a path to know where to find",
    "the ROLs.",
    "",
    "Also availble from author: GRAVLOCK.ZIP and KINDSCAN.ZIP",
    "Any comment or the source code are also available from AUTHOR.",
};

// With the banner and the ten head lines these make 21 lines, which leaves rows 24 and 25 free for
// the rows written below the grid. Count the lines again before adding any.
constexpr std::array<std::string_view, 10> BrowserHelpTail = {
    "The last [\\] in the path is very important. Please write a [\\] at then end",
    "of the last sub directory you have written (C:\\DOWNLOAD\\). Jst write a path",
    "",
    "To move, use the cusors keys. To go to the end of the current page, press",
    "END. To go to the top, press Home. Press spacebar to toggle files. To access",
    "help, press ?",
    "",
    "More keys: p plays the song under the cursor (p again stops it), a plays the",
    "tagged songs in turn, t tells how long they play, / finds a song by its name,",
    "n finds the next one, PgUp and PgDn turn the page, Ctrl+C ends without writing.",
};

std::string banner() {
  std::string line{BannerName};
  line.append(Version).append(BannerPurpose).append(BannerContact);
  return line;
}

// The banner, the shared head and the screen's own lines.
template <std::size_t N>
std::vector<std::string> helpLines(const std::array<std::string_view, N>& tail) {
  // The tails differ in length, hence the template: 1 + 10 + 5 gives 16 lines for the command line
  // and 1 + 10 + 10 gives 21 for the browser.
  std::vector<std::string> lines{banner()};
  lines.insert(lines.end(), SharedHead.begin(), SharedHead.end());
  lines.insert(lines.end(), tail.begin(), tail.end());
  return lines;
}

void printLines(Console& console, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) console.printText(line, Separator::EndLine);
}

}  // namespace

void waitKey(Console& console, const Meanwhile& meanwhile, CtrlC ctrlC) {
  for (;;) {
    // The watch is asked anew on every round, as what to wake for may have changed since the last
    // sleep. An empty std::function throws when called, so both callbacks are tested first.
    const std::optional<Key> key =
        console.pollKeyOr(meanwhile.watch ? meanwhile.watch() : Watch{}).typed();
    // Tested before the general key branch, which would otherwise take Ctrl+C as the key that
    // closes the wait; with CtrlC::AnyKey it does exactly that.
    if (ctrlC == CtrlC::Interrupts && key && key->code == keycode::CtrlC) endAsInterrupted();
    // Ctrl+Z suspends, as the terminal's own suspend key would outside raw mode; the wait goes on.
    if (key && key->code == keycode::CtrlZ) {
      console.suspend();
    } else if (key) {
      return;
    } else if (meanwhile.woken) {
      meanwhile.woken();
    }
  }
}

void showHelp(Console& console, const PageGrid& grid, int page, const Meanwhile& meanwhile) {
  console.clearScreen();
  printLines(console, browserHelpLines());
  waitKey(console, meanwhile, CtrlC::Interrupts);
  console.clearScreen();
  // drawPage leaves UntaggedColours in force, so the colours that were set before the help do not
  // come back.
  drawPage(console, grid, page);
}

std::vector<std::string> browserHelpLines() {
  return helpLines(BrowserHelpTail);
}

std::vector<std::string> commandHelpLines() {
  return helpLines(CommandHelpTail);
}

void showCommandHelp(Console& console) {
  printLines(console, commandHelpLines());
  // With the default arguments there is nothing to look after, and Ctrl+C closes the wait as other
  // keys do, so endProgram is reached that way too.
  waitKey(console);
  console.endProgram();
}

}  // namespace melvane
