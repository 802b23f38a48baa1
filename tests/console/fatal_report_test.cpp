// SPDX-License-Identifier: MIT
#include "console/fatal_report.h"

#include <gtest/gtest.h>

#include <cctype>

#include "support/screen_text.h"
#include "support/scripted_terminal.h"
#include "text/failure.h"

namespace melvane {
namespace {

using testing::ScriptedTerminal;

// Checks the report of a failure that ends the program, first as text from reportText and then as
// reportFailure delivers it. Delivery depends on whether input and output are still the terminal:
// a screen gets the report in its cells, redirected output gets the bytes, and the wait for a key
// takes place only when both are the terminal.
std::string rowText(const Console& console, int r) {
  return testing::rowText(console.screen(), r);
}

const Failure notFound(FailureCode::FileNotFound, std::source_location::current());

bool isAddress(std::string_view text) {
  // Four digits, a colon and four digits, with hexadecimal letters accepted in upper case only.
  if (text.size() != 9 || text[4] != ':') return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i != 4 && !(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return true;
}

TEST(FatalReport, LineLayoutWithTwoBlanksBeforeAt) {
  const std::string text = reportText(notFound);
  const std::string_view head = "\r\nFile not found in module MELVANE  at address ";
  ASSERT_TRUE(text.starts_with(head)) << text;
  ASSERT_TRUE(text.ends_with("\r\n")) << text;
  EXPECT_TRUE(isAddress(std::string_view(text).substr(head.size(), 9))) << text;
  // Nine characters of address and two of line end account for the rest, so nothing else can stand
  // between them.
  EXPECT_EQ(text.size(), head.size() + 9 + 2);
  const Failure unknown(1, std::source_location::current());
  EXPECT_TRUE(reportText(unknown).starts_with("\r\nUnprintable error in module MELVANE  at"));
}

TEST(FatalReport, OnTheScreenBelowThePrintPositionThenTheKeyWait) {
  ScriptedTerminal terminal;
  terminal.type("early");  // typed before the wait: thrown away
  // Queued apart from the early keys, so that it survives the discard and can end the wait.
  terminal.typeAfterDiscard(characterKey('k'));
  Console console(terminal);
  console.setColour(15, 5);
  console.locate(4, 1);
  // The report begins with a line end, so from row 4 it lands on row 5. Its closing line end and a
  // blank row put the key prompt on row 7.
  reportFailure(console, notFound, {true, true, {}});

  EXPECT_EQ(rowText(console, 4), "");
  EXPECT_TRUE(rowText(console, 5).starts_with("File not found in module MELVANE  at address "));
  EXPECT_EQ(rowText(console, 6), "");
  EXPECT_EQ(rowText(console, 7), "Hit any key to return to system");
  EXPECT_EQ(console.printPosition(), (Position{8, 1}));
  EXPECT_EQ(console.screen().at(5, 1).attribute, attributeOf(7, 0));  // not the set colour
  EXPECT_EQ(terminal.keysLeft(), 0U);
  EXPECT_EQ(terminal.discards, 2);
}

TEST(FatalReport, RedirectedOutputGetsTheBytesAndNoWait) {
  std::string output;
  ScriptedTerminal terminal;  // no key: a wait would end the script
  Console console(terminal);
  // The first flag stands for input at the terminal, the second for output. With the second false
  // the bytes go to the function and the screen stays blank.
  reportFailure(console, notFound,
                {true, false, [&output](std::string_view bytes) { output += bytes; }});
  EXPECT_EQ(output, reportText(notFound));
  EXPECT_EQ(rowText(console, 2), "");
}

TEST(FatalReport, RedirectedInputSkipsTheWaitButShowsTheReport) {
  ScriptedTerminal terminal;
  Console console(terminal);
  reportFailure(console, notFound, {false, true, {}});
  EXPECT_TRUE(rowText(console, 2).starts_with("File not found"));
  // The key prompt would stand here, two rows below the report.
  EXPECT_EQ(rowText(console, 4), "");
}

}  // namespace
}  // namespace melvane
