// SPDX-License-Identifier: MIT
#include "console/edit_buffer.h"

#include <algorithm>
#include <iterator>

namespace melvane {

namespace {

constexpr std::size_t TabWidth = 8;

constexpr std::uint8_t ctrl(char letter) noexcept {
  return static_cast<std::uint8_t>(letter - '@');
}

struct KeyEdit {
  Key key;
  Edit edit;
};

// The keys that edit the line. Characters not named here are typed when isTyped says so and
// refused otherwise; extended keys not named here are refused, the function keys ignored.
constexpr KeyEdit KeyEdits[] = {
    {characterKey(keycode::Enter), Edit::Finish},
    {characterKey(keycode::CtrlC), Edit::Break},
    {characterKey(keycode::Backspace), Edit::Backspace},
    {characterKey(keycode::Tab), Edit::Tab},
    {characterKey(ctrl('J')), Edit::Ignore},
    {characterKey(ctrl('B')), Edit::WordLeft},
    {characterKey(ctrl('F')), Edit::WordRight},
    {characterKey(ctrl('E')), Edit::EraseToEnd},
    {characterKey(ctrl('K')), Edit::Home},
    {characterKey(ctrl('N')), Edit::End},
    {characterKey(ctrl('R')), Edit::ToggleInsert},
    {characterKey(ctrl('U')), Edit::EraseLine},
    {characterKey(keycode::Esc), Edit::EraseLine},
    {characterKey(28), Edit::Right},
    {characterKey(29), Edit::Left},
    {extendedKey(scancode::Left), Edit::Left},
    {extendedKey(scancode::Right), Edit::Right},
    {extendedKey(scancode::Home), Edit::Home},
    {extendedKey(scancode::End), Edit::End},
    {extendedKey(scancode::CtrlLeft), Edit::WordLeft},
    {extendedKey(scancode::CtrlRight), Edit::WordRight},
    {extendedKey(scancode::CtrlEnd), Edit::EraseToEnd},
    {extendedKey(scancode::Ins), Edit::ToggleInsert},
    {extendedKey(scancode::Del), Edit::Delete},
};

// Characters that are typed into the line; the other control codes edit it or are refused.
constexpr bool isTyped(std::uint8_t code) noexcept {
  return code >= keycode::Space || code == 1 || code == 4 || (code >= 15 && code <= 17) ||
         code == 19 || (code >= 22 && code <= 26);
}

constexpr bool isFunctionKey(std::uint8_t scan) noexcept {
  return (scan >= scancode::F1 && scan <= scancode::F10) || scan == scancode::F11 ||
         scan == scancode::F12;
}

constexpr bool isWordCharacter(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

Edit editFor(Key key) noexcept {
  // A character key counts by its character alone.
  const Key form = key.code != 0 ? characterKey(key.code) : extendedKey(key.scan);
  const auto named = std::find_if(std::begin(KeyEdits), std::end(KeyEdits),
                                  [&](const KeyEdit& k) { return k.key == form; });
  if (named != std::end(KeyEdits)) return named->edit;
  if (key.code == 0) return isFunctionKey(key.scan) ? Edit::Ignore : Edit::Refuse;
  return isTyped(key.code) ? Edit::Type : Edit::Refuse;
}

EditResult EditBuffer::apply(Edit edit, char typed) {
  result_ = {};
  bool done = true;
  switch (edit) {
    case Edit::Type:
      done = type(typed);
      break;
    case Edit::Backspace:
      if (position_ > 0) --position_;
      deleteAt(position_);
      break;
    case Edit::Delete:
      deleteAt(position_);
      break;
    case Edit::Tab:
      for (auto blanks = TabWidth - position_ % TabWidth; blanks > 0 && done; --blanks) {
        done = type(' ');
      }
      break;
    case Edit::Left:
      moveTo(position_ > 0 ? position_ - 1 : 0);
      break;
    case Edit::Right:
      done = right();
      break;
    case Edit::Home:
      moveTo(0);
      break;
    case Edit::End:
      moveTo(text_.size());
      break;
    case Edit::WordLeft:
      moveTo(previousWord());
      break;
    case Edit::WordRight:
      moveTo(nextWord());
      break;
    case Edit::EraseToEnd:
      change(position_, text_.size() - position_, {});
      insert_ = false;
      break;
    case Edit::EraseLine:
      change(0, text_.size(), {});
      moveTo(0);
      break;
    case Edit::ToggleInsert:
      insert_ = !insert_;
      break;
    case Edit::Refuse:
      done = false;
      break;
    case Edit::Finish:
    case Edit::Break:
    case Edit::Ignore:
      break;
  }
  result_.refused = !done;
  return result_;
}

// False when the line is full and the character was refused.
bool EditBuffer::type(char c) {
  const bool grows = insert_ || position_ == text_.size();
  if (grows && text_.size() >= InputLineLimit) return false;
  change(position_, grows ? 0 : 1, std::string_view(&c, 1));
  ++position_;
  return true;
}

void EditBuffer::deleteAt(std::size_t at) {
  if (at < text_.size()) change(at, 1, {});
}

void EditBuffer::moveTo(std::size_t at) noexcept {
  insert_ = false;
  position_ = at;
}

// False when a blank would have to be added to a full line.
bool EditBuffer::right() {
  if (position_ == text_.size()) {
    if (text_.size() >= InputLineLimit) return false;
    change(position_, 0, " ");
  }
  moveTo(position_ + 1);
  return true;
}

std::size_t EditBuffer::previousWord() const noexcept {
  auto at = position_;
  while (at > 0 && !isWordCharacter(text_[at - 1])) --at;
  while (at > 0 && isWordCharacter(text_[at - 1])) --at;
  return at;
}

std::size_t EditBuffer::nextWord() const noexcept {
  auto at = position_;
  while (at < text_.size() && isWordCharacter(text_[at])) ++at;
  while (at < text_.size() && !isWordCharacter(text_[at])) ++at;
  return at;
}

// Replaces count characters at from. What moved is the rest of the line when its length
// changed, and only the replaced cells when it did not.
void EditBuffer::change(std::size_t from, std::size_t count, std::string_view with) {
  const auto oldLength = text_.size();
  text_.replace(from, count, with);
  const auto to = count == with.size() ? from + count : std::max(oldLength, text_.size());
  if (to <= from) return;
  if (result_.from == result_.to) {
    result_.from = from;
    result_.to = to;
  } else {
    result_.from = std::min(result_.from, from);
    result_.to = std::max(result_.to, to);
  }
}

}  // namespace melvane
