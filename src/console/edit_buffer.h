// SPDX-License-Identifier: MIT
// The line being typed at a prompt, as a plain value, and the edit each key asks of it.
#pragma once

#include <cstddef>
#include <string>

#include "console/keys.h"

namespace melvane {

inline constexpr std::size_t InputLineLimit = 255;

enum class Edit {
  Type,       // the key's character goes into the line
  Finish,     // Enter
  Break,      // Ctrl+C
  Backspace,  // one to the left, then delete there
  Delete,     // the character under the edit position
  Tab,        // blanks up to the next multiple of eight
  Left,
  Right,  // at the end of the line, adds a blank
  Home,
  End,
  WordLeft,
  WordRight,
  EraseToEnd,
  EraseLine,
  ToggleInsert,
  Ignore,  // no effect at all
  Refuse,  // no effect but the bell
};

// The edit a key asks for.
Edit editFor(Key key) noexcept;

// What an edit did: the cells [from, to) of the line that changed (those past the end of the
// text are now blank), and whether it was refused with the bell.
struct EditResult {
  std::size_t from = 0;
  std::size_t to = 0;
  bool refused = false;
  friend bool operator==(const EditResult&, const EditResult&) = default;
};

// The text, the edit position (0 to the length) and the insert mode. Moving the edit position
// ends the insert mode; the line holds InputLineLimit characters at the most.
class EditBuffer {
 public:
  EditResult apply(Edit edit, char typed = '\0');

  const std::string& text() const noexcept { return text_; }
  std::size_t position() const noexcept { return position_; }
  bool inserting() const noexcept { return insert_; }

 private:
  bool type(char c);
  void deleteAt(std::size_t at);
  void moveTo(std::size_t at) noexcept;
  bool right();
  std::size_t previousWord() const noexcept;
  std::size_t nextWord() const noexcept;
  void change(std::size_t from, std::size_t count, std::string_view with);

  std::string text_;
  std::size_t position_ = 0;
  bool insert_ = false;
  EditResult result_;  // of the edit being applied
};

}  // namespace melvane
