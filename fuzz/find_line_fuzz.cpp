// SPDX-License-Identifier: MIT
// The browser's find line on arbitrary keys: the browser runs over a grid of songs with "/"
// pressed first, and every key of the input goes to the find line; whenever Enter closes it,
// "n" and "/" follow, and whenever Esc does, "/" (so that the browser itself is never left).
//
// Input: byte 0 gives the number of songs (1 to 997); the rest are keys, each a byte (a
// character code), or 0 and the next byte (an extended key with that scan code). A byte 3 is
// left out: Ctrl+C ends the program, as SIGINT does, wherever the browser reads keys.
//
// Checked against a model that searches by brute force, at every frame the browser shows:
// - exactly one cell of rows 1 to 23 is highlighted, it holds a name, and it is the song the
//   model's search gives (the first from where "/" was pressed whose name holds the text, in
//   capitals; after Esc where "/" was pressed; after "n" the next holding the last text found);
// - the page shown is that song's page, drawn whole: every name of it in its place;
// - while the line is open row 24 is "Find: " and the text (at most 20 characters), the visible
//   cursor after it; closed, row 24 is blank and the cursor hidden;
// - at the end, the bell rang exactly as often as the model says, and no song was tagged.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "browser/browse.h"
#include "browser/page_view.h"
#include "fuzz_check.h"

namespace melvane {
namespace {

using fuzz::require;

constexpr std::size_t TextLimit = 20;

struct Done {};

char capital(char c) noexcept {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

bool holds(std::string_view name, std::string_view text) {
  if (text.size() > name.size()) return false;
  for (std::size_t at = 0; at + text.size() <= name.size(); ++at) {
    bool same = true;
    for (std::size_t i = 0; same && i < text.size(); ++i) {
      same = capital(name[at + i]) == capital(text[i]);
    }
    if (same) return true;
  }
  return false;
}

// Song k's name: 1 to 8 characters of a small alphabet, so that texts are often found.
std::string nameOf(std::size_t k) {
  constexpr std::string_view Alphabet = "AB1~_Z";
  std::string name;
  std::size_t rest = k + 1;
  while (rest > 0 && name.size() < 8) {
    name += Alphabet[rest % Alphabet.size()];
    rest /= Alphabet.size();
  }
  return name;
}

// Where the model says things stand.
class FindModel {
 public:
  explicit FindModel(std::vector<std::string> names) : names_(std::move(names)) {}

  // A key handed to the browser; gives the keys that follow it to keep the line open.
  std::vector<Key> press(Key key) {
    if (!open_) return pressBrowser(key);
    if (key == characterKey(keycode::CtrlZ)) return {};  // the browser's own, before the line
    if (key == characterKey(keycode::Enter)) {
      open_ = false;
      if (!matched_.empty()) lastFound_ = matched_;
      return {characterKey('n'), characterKey('/')};
    }
    if (key == characterKey(keycode::Esc)) {
      open_ = false;
      cursor_ = origin_;
      return {characterKey('/')};
    }
    if (key == characterKey(keycode::Backspace) && !typed_.empty()) {
      typed_.pop_back();
      search();
    } else if (key.code >= 32 && key.code <= 126 && typed_.size() < TextLimit) {
      typed_ += static_cast<char>(key.code);
      search();
    } else {
      ++bells_;
    }
    return {};
  }

  std::size_t cursor() const noexcept { return cursor_; }
  bool open() const noexcept { return open_; }
  const std::string& typed() const noexcept { return typed_; }
  int bells() const noexcept { return bells_; }

 private:
  std::vector<Key> pressBrowser(Key key) {
    if (key == characterKey('/')) {
      open_ = true;
      typed_.clear();
      matched_.clear();
      origin_ = cursor_;
    } else if (key == characterKey('n')) {
      std::optional<std::size_t> next;
      for (std::size_t step = 1; !lastFound_.empty() && !next && step < names_.size(); ++step) {
        const std::size_t at = (cursor_ + step) % names_.size();
        if (holds(names_[at], lastFound_)) next = at;
      }
      if (next) {
        cursor_ = *next;
      } else {
        ++bells_;
      }
    }
    return {};
  }

  void search() {
    for (std::size_t step = 0; step < names_.size(); ++step) {
      const std::size_t at = (origin_ + step) % names_.size();
      if (holds(names_[at], typed_)) {
        cursor_ = at;
        matched_ = typed_;
        return;
      }
    }
    ++bells_;
  }

  std::vector<std::string> names_;
  bool open_ = false;
  std::string typed_;
  std::size_t origin_ = 0;
  std::size_t cursor_ = 0;
  std::string matched_;
  std::string lastFound_;
  int bells_ = 0;
};

struct Place {
  int page;
  int column;
  int row;
};

Place placeOf(std::size_t k) {
  const auto slot = static_cast<int>(k % PageCapacity);
  return {static_cast<int>(k / PageCapacity) + 1, slot % GridColumns + 1, slot / GridColumns + 1};
}

std::string rowText(const Screen& screen, int row, int from, std::size_t length) {
  std::string text;
  for (int column = from; column < from + static_cast<int>(length); ++column) {
    text += static_cast<char>(screen.at(row, column).character);
  }
  return text;
}

// Hands out the input's keys one by one, and those the model adds; checks every frame.
class FuzzTerminal final : public Terminal {
 public:
  FuzzTerminal(std::deque<Key> keys, const std::vector<std::string>& names, FindModel& model)
      : keys_(std::move(keys)), names_(names), model_(model) {}

  void show(const Screen& screen, const VisibleCursor& cursor) override {
    const Place at = placeOf(model_.cursor());
    int highlights = 0;
    for (int row = 1; row <= GridRows; ++row) {
      for (int column = 1; column <= ScreenColumns; ++column) {
        if (screen.at(row, column).attribute == attributeOf(7, 1)) ++highlights;
      }
    }
    const std::string& name = names_[model_.cursor()];
    require(highlights == static_cast<int>(name.size()), "not one name highlighted");
    require(screen.at(at.row, screenColumnOf(at.column)).attribute == attributeOf(7, 1),
            "the highlight is not on the song the model found");
    for (std::size_t k = static_cast<std::size_t>(at.page - 1) * PageCapacity;
         k < names_.size() && k < static_cast<std::size_t>(at.page) * PageCapacity; ++k) {
      const Place cell = placeOf(k);
      require(rowText(screen, cell.row, screenColumnOf(cell.column), names_[k].size()) == names_[k],
              "the page shown is not the found song's page, whole");
    }
    std::string row24 = model_.open() ? "Find: " + model_.typed() : std::string();
    row24.resize(ScreenColumns - 1, ' ');
    require(rowText(screen, StatusRow, 1, ScreenColumns - 1) == row24,
            "row 24 is not the find line (or blank)");
    const VisibleCursor expected =
        model_.open() ? VisibleCursor{CursorShape::Underline,
                                      {StatusRow, static_cast<int>(7 + model_.typed().size())}}
                      : VisibleCursor{};
    require(cursor == expected, "the visible cursor is not after the find line's text");
  }
  void bell() override { ++bells; }
  std::optional<Key> takeKey() override { return std::nullopt; }
  Woken await(const Watch&) override {
    if (keys_.empty()) throw Done{};
    const Key key = keys_.front();
    keys_.pop_front();
    const std::vector<Key> follow = model_.press(key);
    keys_.insert(keys_.begin(), follow.begin(), follow.end());
    return {Woken::By::Key, key};
  }
  void discardKeys() override {}
  void pause(std::chrono::milliseconds) override {}
  void suspend() override {}
  void setJobStopHook(JobStopHook*) noexcept override {}
  void handBack(const Screen&, Position) override {}

  int bells = 0;

 private:
  std::deque<Key> keys_;
  const std::vector<std::string>& names_;
  FindModel& model_;
};

}  // namespace
}  // namespace melvane

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace melvane;
  if (size == 0) return 0;
  const std::size_t songs = data[0] % 250 * 4 + 1;
  std::vector<std::string> names;
  PageGrid grid;
  for (std::size_t k = 0; k < songs; ++k) {
    names.push_back(nameOf(k));
    const Place at = placeOf(k);
    grid.at(at.page, at.column, at.row).name = names.back();
  }
  grid.lastPage = static_cast<int>(songs / PageCapacity) + 1;
  grid.lastRows = static_cast<int>(songs % PageCapacity / GridColumns);

  std::deque<Key> keys{characterKey('/')};
  for (std::size_t at = 1; at < size; ++at) {
    if (data[at] == 0 && at + 1 < size) {
      keys.push_back(extendedKey(data[++at]));
    } else if (data[at] != keycode::CtrlC) {
      keys.push_back(characterKey(data[at]));
    }
  }
  FindModel model(names);
  FuzzTerminal terminal(std::move(keys), names, model);
  Console console(terminal);
  try {
    browse(console, grid);
    fuzz::require(false, "the browser was left");
  } catch (const Done&) {
  }
  fuzz::require(terminal.bells == model.bells(), "the bell rang other than the model says");
  for (std::size_t k = 0; k < songs; ++k) {
    const Place at = placeOf(k);
    fuzz::require(!grid.at(at.page, at.column, at.row).tagFlag, "finding tagged a song");
  }
  return 0;
}
