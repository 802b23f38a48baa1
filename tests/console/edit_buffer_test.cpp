// SPDX-License-Identifier: MIT
#include "console/edit_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace melvane {
namespace {

// Runs EditBuffer through a table of key sequences without a console or terminal. Each case types
// a text into an empty line, applies its steps in order, and then compares the text, the position,
// the insert mode and the result of the last step. Step converts implicitly from an Edit or a
// char, so a table row can mix commands and typed letters.
struct Step {
  Step(Edit edit) : edit(edit) {}  // NOLINT(google-explicit-constructor): reads as a key
  Step(char typed) : edit(Edit::Type), typed(typed) {}  // NOLINT(google-explicit-constructor)
  Edit edit;
  char typed = '\0';
};

struct BufferCase {
  const char* name;
  std::string typed;  // typed first, from an empty line
  std::vector<Step> steps;
  std::string text;
  // Counted from 0, so a position equal to the length of the text stands just after the last
  // character.
  std::size_t position;
  bool inserting;
  // The cells from "from" up to but not including "to" are those to draw again. After a deletion
  // the range still covers the freed cell: "bc" left from "abc" gives 0 to 3, so the old last
  // letter gets blanked. An empty range means that no cell changed.
  EditResult last;  // what the last step did
};

// Must stay above BufferCases, which copies it while being built; objects in one source file are
// built in the order of their definition.
const std::string full(InputLineLimit, 'a');

// Tab aims at the next multiple of eight: from position 2 it writes six blanks, from 8 it writes
// eight. Inserting at position 1 of "abcd" adds seven blanks, so the line grows to 11 and the
// range is 1 to 11. With 252 characters the target is 256, but only three blanks fit; the result
// then reports both a changed range and a refusal. In "ab.c9-ef" words start at 0, 3 and 6, so two
// steps left from the end reach 3.
const BufferCase BufferCases[] = {
    {"typing at the end grows the line", "ab", {'c'}, "abc", 3, false, {2, 3, false}},
    {"overwriting changes one cell", "abcd", {Edit::Home, 'X'}, "Xbcd", 1, false, {0, 1, false}},
    {"inserting moves the rest",
     "abcd",
     {Edit::Home, Edit::ToggleInsert, 'X'},
     "Xabcd",
     1,
     true,
     {0, 5, false}},
    {"moving ends the insert mode", "ab", {Edit::ToggleInsert, Edit::Left}, "ab", 1, false, {}},
    {"Left stops at the start", "ab", {Edit::Home, Edit::Left}, "ab", 0, false, {}},
    {"Backspace keeps the insert mode",
     "abc",
     {Edit::ToggleInsert, Edit::Backspace},
     "ab",
     2,
     true,
     {2, 3, false}},
    {"Backspace at the start deletes under the position",
     "abc",
     {Edit::Home, Edit::Backspace},
     "bc",
     0,
     false,
     {0, 3, false}},
    {"Delete at the end changes nothing", "abc", {Edit::Delete}, "abc", 3, false, {}},
    {"Delete blanks the freed last cell",
     "abc",
     {Edit::Home, Edit::Delete},
     "bc",
     0,
     false,
     {0, 3, false}},
    {"Right at the end adds a blank", "ab", {Edit::Right}, "ab ", 3, false, {2, 3, false}},
    {"Right inside only moves", "ab", {Edit::Home, Edit::Right}, "ab", 1, false, {}},
    {"Right on a full line is refused", full, {Edit::Right}, full, 255, false, {0, 0, true}},
    {"typing on a full line is refused", full, {'b'}, full, 255, false, {0, 0, true}},
    {"inserting on a full line is refused",
     full,
     {Edit::Home, Edit::ToggleInsert, 'b'},
     full,
     0,
     true,
     {0, 0, true}},
    {"a full line still overwrites",
     full,
     {Edit::Home, 'b'},
     std::string("b").append(full, 1),
     1,
     false,
     {0, 1, false}},
    {"Tab goes to the next multiple of eight",
     "ab",
     {Edit::Tab},
     "ab      ",
     8,
     false,
     {2, 8, false}},
    {"Tab at a multiple writes eight",
     "abcdefgh",
     {Edit::Tab},
     "abcdefgh        ",
     16,
     false,
     {8, 16, false}},
    {"Tab stops at the limit and rings",
     full.substr(3),
     {Edit::Tab},
     full.substr(3) + "   ",
     255,
     false,
     {252, 255, true}},
    {"Tab inserts in the insert mode",
     "abcd",
     {Edit::Home, Edit::Right, Edit::ToggleInsert, Edit::Tab},
     "a       bcd",
     8,
     true,
     {1, 11, false}},
    {"erasing to the end blanks the rest",
     "abcdef",
     {Edit::Left, Edit::Left, Edit::Left, Edit::EraseToEnd},
     "abc",
     3,
     false,
     {3, 6, false}},
    {"erasing to the end ends the insert mode",
     "abc",
     {Edit::Home, Edit::ToggleInsert, Edit::EraseToEnd},
     "",
     0,
     false,
     {0, 3, false}},
    {"erasing the line", "abc", {Edit::EraseLine}, "", 0, false, {0, 3, false}},
    {"End after Home", "abc", {Edit::Home, Edit::End}, "abc", 3, false, {}},
    {"a word to the left", "one two", {Edit::WordLeft}, "one two", 4, false, {}},
    {"words are letters and digits",
     "ab.c9-ef",
     {Edit::WordLeft, Edit::WordLeft},
     "ab.c9-ef",
     3,
     false,
     {}},
    {"a word to the right",
     "one  two three",
     {Edit::Home, Edit::WordRight, Edit::WordRight},
     "one  two three",
     9,
     false,
     {}},
    {"after the last word to the end",
     "one two",
     {Edit::Home, Edit::WordRight, Edit::WordRight},
     "one two",
     7,
     false,
     {}},
    {"Ins twice overwrites again",
     "ab",
     {Edit::ToggleInsert, Edit::ToggleInsert},
     "ab",
     2,
     false,
     {}},
    {"an ignored key changes nothing", "ab", {Edit::Ignore}, "ab", 2, false, {}},
    {"a refused key only rings", "ab", {Edit::Refuse}, "ab", 2, false, {0, 0, true}},
};

TEST(EditBuffer, EditsTheLineAndSaysWhatChanged) {
  for (const BufferCase& c : BufferCases) {
    SCOPED_TRACE(c.name);
    EditBuffer line;
    // The starting text has to go in whole, or the steps would act on another line than the case
    // describes. For the full line this also shows that the last character up to the limit is
    // accepted.
    for (const char typed : c.typed) ASSERT_FALSE(line.apply(Edit::Type, typed).refused);
    EditResult last;
    // Each step overwrites the result of the one before, so only the final step's range and
    // refusal are compared; earlier steps show through the text, position and mode.
    for (const Step& step : c.steps) last = line.apply(step.edit, step.typed);
    EXPECT_EQ(line.text(), c.text);
    EXPECT_EQ(line.position(), c.position);
    EXPECT_EQ(line.inserting(), c.inserting);
    EXPECT_EQ(last.from, c.last.from);
    EXPECT_EQ(last.to, c.last.to);
    EXPECT_EQ(last.refused, c.last.refused);
  }
}

}  // namespace
}  // namespace melvane
