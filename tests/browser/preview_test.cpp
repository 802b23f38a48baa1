// SPDX-License-Identifier: MIT
// "p" and row 24 in the browser, with a preview that answers from a script: the row shows what
// the preview says, in 7 on 0, without disturbing the rest of the screen, the colour in force or
// the print position; it comes back after a page turn and the help screen; the song is stopped
// before the browser is left.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "browser/browse.h"
#include "browser/browser_support.h"
#include "console/program_end.h"
#include "preview/song_preview.h"

namespace melvane::testing {
namespace {

constexpr Key P = characterKey('p');

// Answers toggle() from a list, hands out news on chosen calls of news() (each made when the
// key wait wakes without a key), and notes the screen as it was when the preview was first told
// to stop.
class ScriptedPreview final : public SongPreview {
 public:
  explicit ScriptedPreview(const Console& console) : console_(console) {}

  PreviewStatus toggle(std::string_view name) override {
    toggled.emplace_back(name);
    return nextAnswer();
  }
  PreviewStatus playTagged(const SongList& songs, std::size_t from) override {
    std::string run;
    for (std::size_t song = 0; song < songs.size(); ++song) {
      if (songs.tagged(song)) run += std::string(songs.name(song)) + ' ';
    }
    runs.emplace_back(from, run);
    runSongs_ = &songs;
    return nextAnswer();
  }
  std::optional<PreviewStatus> measureTagged(const SongList& songs) override {
    std::string tagged;
    for (std::size_t song = 0; song < songs.size(); ++song) {
      if (songs.tagged(song)) tagged += std::string(songs.name(song)) + ' ';
    }
    measured.push_back(tagged);
    return measureAnswer;
  }
  std::optional<PreviewStatus> keyCame() override {
    if (measured.empty()) return std::nullopt;
    return std::exchange(afterKey, std::nullopt);
  }
  std::optional<PreviewStatus> tagsChanged() override {
    ++tagChanges;
    return std::nullopt;
  }
  Watch watch() const override { return watched; }
  std::optional<PreviewStatus> news() override {
    const auto found = newsOnCall.find(++newsCalls);
    if (found == newsOnCall.end()) return std::nullopt;
    return found->second;
  }
  void stop() noexcept override {
    if (stops++ == 0) screenAtFirstStop = console_.screen();
    // The run's songs, as a preview that plays them asks for them until it stops.
    if (runSongs_ != nullptr && runAtStop.empty()) {
      for (std::size_t song = 0; song < runSongs_->size(); ++song) {
        if (runSongs_->tagged(song)) runAtStop += std::string(runSongs_->name(song)) + ' ';
      }
    }
  }

  std::deque<PreviewStatus> answers;
  std::map<int, PreviewStatus> newsOnCall;  // by the number of the call, from 1
  Watch watched;
  std::vector<std::string> toggled;
  // Each run asked for: the song it starts from and the tagged songs then, each followed by a
  // blank.
  std::vector<std::pair<std::size_t, std::string>> runs;
  std::optional<PreviewStatus> measureAnswer;  // what "t" answers at once
  std::optional<PreviewStatus> afterKey;       // what keyCame() gives, once, after a "t"
  std::vector<std::string> measured;  // the tagged songs at each "t", each followed by a blank
  std::string runAtStop;  // the tagged songs of the last run, as asked at the first stop
  int tagChanges = 0;
  int newsCalls = 0;
  int stops = 0;
  std::optional<Screen> screenAtFirstStop;

 private:
  PreviewStatus nextAnswer() {
    if (answers.empty()) return {};
    PreviewStatus answer = answers.front();
    answers.pop_front();
    return answer;
  }

  const Console& console_;
  const SongList* runSongs_ = nullptr;  // the last run's songs, which must stay until stop()
};

const PreviewStatus Playing1{"Playing S0001  (p stops)", false};
const PreviewStatus Playing2{"Playing S0002  (p stops)", false};
const PreviewStatus NoBank{"Cannot play S0001: no instrument bank (STANDARD.BNK)", true};

// The screen with row 24 showing the text as the browser writes it.
Screen withStatus(Screen screen, const std::string& text) {
  for (int column = 1; column <= 79; ++column) {
    const auto at = static_cast<std::size_t>(column - 1);
    screen.at(24, column) = {static_cast<std::uint8_t>(at < text.size() ? text[at] : ' '), Plain};
  }
  return screen;
}

// Not a key: where the script wakes the browser's wait without one.
constexpr Key IdleWake{0, 0xFE};

// A browser run until its key script is used up.
struct BrowserRun {
  explicit BrowserRun(int songs) : grid(gridOf(songs)), console(terminal), preview(console) {}

  void browseKeys(const Keys& keys) {
    for (const Key key : keys) {
      if (key == IdleWake) {
        terminal.wakeIdle();
      } else {
        terminal.type(key);
      }
    }
    EXPECT_THROW(browse(console, grid, preview), ScriptEnded);
  }

  PageGrid grid;
  ScriptedTerminal terminal;
  Console console;
  ScriptedPreview preview;
};

struct StatusCase {
  const char* name;
  int songs;
  Keys keys;
  std::deque<PreviewStatus> answers;
  std::map<int, PreviewStatus> news;
  GridPlace cursor;    // where the highlight ends
  std::string status;  // what row 24 shows at the end
  int bells;
  std::vector<std::string> toggled;
};

const StatusCase StatusCases[] = {
    {"p plays the song under the cursor",
     7,
     {Right, P},
     {Playing2},
     {},
     {1, 2, 1},
     Playing2.line,
     0,
     {"S0002"}},
    {"Alt+F9 has the code of p and plays nothing",
     7,
     {extendedKey(112)},
     {Playing1},
     {},
     {1, 1, 1},
     "",
     0,
     {}},
    {"p again stops it", 7, {P, P}, {Playing1, {}}, {}, {1, 1, 1}, "", 0, {"S0001", "S0001"}},
    {"p on another song switches",
     7,
     {P, Right, P},
     {Playing1, Playing2},
     {},
     {1, 2, 1},
     Playing2.line,
     0,
     {"S0001", "S0002"}},
    {"a refusal rings the bell", 7, {P}, {NoBank}, {}, {1, 1, 1}, NoBank.line, 1, {"S0001"}},
    {"a refusal asked again rings again",
     7,
     {P, P},
     {NoBank, NoBank},
     {},
     {1, 1, 1},
     NoBank.line,
     2,
     {"S0001", "S0001"}},
    {"moves and tags leave the status",
     7,
     {P, Right, Down, Space},
     {Playing1},
     {},
     {1, 2, 2},
     Playing1.line,
     0,
     {"S0001"}},
    {"a page turn shows the status again",
     200,
     Keys{P} + times(23, Down),
     {Playing1},
     {},
     {2, 1, 1},
     Playing1.line,
     0,
     {"S0001"}},
    {"a page turned back shows it again",
     200,
     times(23, Down) + Keys{P, Up},
     {Playing1},
     {},
     {1, 1, 23},
     Playing1.line,
     0,
     {"S0116"}},
    {"after the help screen it shows again",
     7,
     {P, Help, characterKey('x')},
     {Playing1},
     {},
     {1, 1, 1},
     Playing1.line,
     0,
     {"S0001"}},
    // The first wake without a key, after "p".
    {"the song's end clears the row", 7, {P}, {Playing1}, {{1, {}}}, {1, 1, 1}, "", 0, {"S0001"}},
    {"the time counting on and the length told rewrite the row",
     7,
     {P, IdleWake, IdleWake},
     {{"Playing S0001  0:00  (p stops)", false}},
     {{1, {"Playing S0001  0:01  (p stops)", false}},
      {2, {"Playing S0001  0:01 / 0:30  (p stops)", false}}},
     {1, 1, 1},
     "Playing S0001  0:01 / 0:30  (p stops)",
     0,
     {"S0001"}},
    {"news of a refusal rings the bell",
     7,
     {P},
     {Playing1},
     {{1, {"Cannot play S0001: no sound device", true}}},
     {1, 1, 1},
     "Cannot play S0001: no sound device",
     1,
     {"S0001"}},
    {"a refusal stands until the next key",
     7,
     {P, Right},
     {NoBank},
     {},
     {1, 2, 1},
     "",
     1,
     {"S0001"}},
    {"news of a refusal stands until the next key",
     7,
     {P, IdleWake, Home},
     {Playing1},
     {{1, {"Cannot play S0001: no sound device", true}}},
     {1, 1, 1},
     "",
     1,
     {"S0001"}},
    {"a key that plays again after a refusal shows what it says",
     7,
     {P, Right, P},
     {NoBank, Playing2},
     {},
     {1, 2, 1},
     Playing2.line,
     1,
     {"S0001", "S0002"}},
    {"the find line takes row 24 while it is open",
     7,
     Keys{P} + typed("/3"),
     {Playing1},
     {},
     {1, 3, 1},
     "Find: 3",
     0,
     {"S0001"}},
    {"Esc gives row 24 back to the status",
     7,
     Keys{P} + typed("/3") + Keys{Esc},
     {Playing1},
     {},
     {1, 1, 1},
     Playing1.line,
     0,
     {"S0001"}},
    {"Enter gives row 24 back to the status",
     7,
     Keys{P} + typed("/3") + Keys{Enter},
     {Playing1},
     {},
     {1, 3, 1},
     Playing1.line,
     0,
     {"S0001"}},
    // The first pass, "p", "/", "3": the song ends while the line is open.
    {"news under the find line waits for it to close",
     7,
     Keys{P} + typed("/3"),
     {Playing1},
     {{4, {}}},
     {1, 3, 1},
     "Find: 3",
     0,
     {"S0001"}},
    {"news under the find line shows once it closes",
     7,
     Keys{P} + typed("/3") + Keys{Enter},
     {Playing1},
     {{4, {}}},
     {1, 3, 1},
     "",
     0,
     {"S0001"}},
    {"a refusal under the find line is gone when it closes",
     7,
     Keys{P} + typed("/") + Keys{Esc},
     {NoBank},
     {},
     {1, 1, 1},
     "",
     1,
     {"S0001"}},
    {"a refusal that comes under the find line shows once it closes",
     7,
     Keys{P} + typed("/") + Keys{IdleWake, Enter},
     {Playing1},
     {{1, {"Cannot play S0001: no sound device", true}}},
     {1, 1, 1},
     "Cannot play S0001: no sound device",
     1,
     {"S0001"}},
    {"and the key after that takes it away",
     7,
     Keys{P} + typed("/") + Keys{IdleWake, Enter, Right},
     {Playing1},
     {{1, {"Cannot play S0001: no sound device", true}}},
     {1, 2, 1},
     "",
     1,
     {"S0001"}},
    {"finding does not touch the song playing",
     200,
     Keys{P} + typed("/150") + Keys{Enter} + typed("/7") + Keys{Esc},
     {Playing1},
     {},
     {2, 5, 7},
     Playing1.line,
     0,
     {"S0001"}},
    {"a text too long is cut at column 79",
     7,
     {P},
     {{std::string(100, 'x'), false}},
     {},
     {1, 1, 1},
     std::string(79, 'x'),
     0,
     {"S0001"}},
    {"without p nothing is asked and row 24 stays blank",
     200,
     Keys{Right, Space, Down} + times(23, Down) + Keys{Help, Enter},
     {},
     {},
     {2, 3, 2},
     "",
     0,
     {}},
};

TEST(BrowsePreview, RowTwentyFourShowsWhatThePreviewSays) {
  for (const StatusCase& c : StatusCases) {
    SCOPED_TRACE(c.name);
    BrowserRun run(c.songs);
    run.preview.answers = c.answers;
    run.preview.newsOnCall = c.news;
    run.browseKeys(c.keys);
    EXPECT_EQ(run.preview.toggled, c.toggled);
    EXPECT_EQ(run.terminal.bells, c.bells);
    // The page and its highlight as without a preview, and row 24 as the preview said.
    EXPECT_EQ(firstDifference(run.console.screen(),
                              withStatus(pageWithCursor(run.grid, c.cursor), c.status)),
              "");
  }
}

constexpr Key A = characterKey('a');
const PreviewStatus RunPlaying{"Playing S0003  0:00  (1 of 2, p stops)", false};

// "a" asks the preview for a run of the tagged songs from the cursor's song, with the songs in
// page order and their tags as they stand; with none tagged it rings the bell and asks nothing.
TEST(BrowsePreview, APlaysTheTaggedSongsFromTheCursor) {
  const struct {
    const char* name;
    Keys keys;
    std::deque<PreviewStatus> answers;
    std::vector<std::pair<std::size_t, std::string>> runs;
    std::string status;
    int bells;
  } cases[] = {
      {"from the cursor's song, tagged or not",
       {Space, Right, Space, A},
       {RunPlaying},
       {{3, "S0001 S0003 "}},
       RunPlaying.line,
       0},
      {"a again starts anew",
       {Space, A, Right, A},
       {RunPlaying, RunPlaying},
       {{1, "S0001 "}, {2, "S0001 "}},
       RunPlaying.line,
       0},
      {"nothing tagged: the bell, and nothing asked", {A}, {}, {}, "", 1},
      {"nothing tagged while a song plays: it plays on", {P, A}, {Playing1}, {}, Playing1.line, 1},
      {"Ctrl+F4 has the code of a and is no a", {Space, extendedKey(97)}, {}, {}, "", 0},
      {"a refused run rings the bell", {Space, A}, {NoBank}, {{1, "S0001 "}}, NoBank.line, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BrowserRun run(7);
    run.preview.answers = c.answers;
    run.browseKeys(c.keys);
    EXPECT_EQ(run.preview.runs, c.runs);
    EXPECT_EQ(run.terminal.bells, c.bells);
    std::string row24 = c.status;
    row24.resize(ScreenColumns, ' ');
    EXPECT_EQ(rowText(run.console.screen(), 24), row24);
  }
}

// "t" asks the preview how long the tagged songs play; its answer, or what it tells meanwhile,
// stands on row 24 until the next key, which the preview is told of first.
TEST(BrowsePreview, TTellsHowLongTheTaggedSongsPlay) {
  constexpr Key T = characterKey('t');
  const PreviewStatus answer{"2 songs tagged, 0:03 in all", false, "", true};
  const PreviewStatus measuring{"Measuring 1 of 2 songs", false, "", true};
  const struct {
    const char* name;
    Keys keys;
    std::optional<PreviewStatus> atOnce;
    std::map<int, PreviewStatus> news;
    std::optional<PreviewStatus> afterKey;
    std::vector<std::string> measured;
    std::string status;
    GridPlace cursor;
  } cases[] = {
      {"the answer at once",
       {Space, Space, Left, T},
       answer,
       {},
       {},
       {"S0001 S0002 "},
       answer.line,
       {1, 2, 1}},
      {"the answer goes with the next key",
       {Space, Space, T, Left},
       answer,
       {},
       PreviewStatus{},
       {"S0001 S0002 "},
       "",
       {1, 2, 1}},
      {"the next key gives the row back to the song playing",
       {Space, T, Right},
       answer,
       {},
       Playing1,
       {"S0001 "},
       Playing1.line,
       {1, 3, 1}},
      {"the measuring told, then its answer",
       {T, IdleWake, IdleWake},
       std::nullopt,
       {{1, measuring}, {2, answer}},
       {},
       {""},
       answer.line,
       {1, 1, 1}},
      {"a key ends the measuring",
       {T, IdleWake, Right},
       std::nullopt,
       {{1, measuring}},
       PreviewStatus{},
       {""},
       "",
       {1, 2, 1}},
      {"Ctrl+Right has the code of t and is no t",
       {Space, extendedKey(116)},
       answer,
       {},
       {},
       {},
       "",
       {1, 2, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BrowserRun run(7);
    run.preview.measureAnswer = c.atOnce;
    run.preview.newsOnCall = c.news;
    run.preview.afterKey = c.afterKey;
    run.browseKeys(c.keys);
    EXPECT_EQ(run.preview.measured, c.measured);
    EXPECT_EQ(run.terminal.bells, 0);
    // The page, its tags and the highlight as the keys left them, and row 24 as the preview said.
    EXPECT_EQ(firstDifference(run.console.screen(),
                              withStatus(pageWithCursor(run.grid, c.cursor), c.status)),
              "");
  }
}

// Row 25 shows what the preview says the song's bank lacks, over the whole row, and comes back
// after a page turn and the help screen; it is blank again when the preview says so.
TEST(BrowsePreview, RowTwentyFiveShowsWhatTheBankLacks) {
  const PreviewStatus lacking{Playing1.line, false, "Not in the bank: PIANO1, SNARE"};
  const std::string row25 = [&] {
    std::string row = lacking.lacking;
    row.resize(ScreenColumns, ' ');
    return row;
  }();
  BrowserRun run(200);
  run.preview.answers = {lacking};
  run.preview.newsOnCall = {{1, Playing1}};
  run.browseKeys({P, IdleWake});
  EXPECT_EQ(rowText(run.console.screen(), 25), std::string(ScreenColumns, ' '))
      << "blank once the preview says so";

  BrowserRun shown(200);
  shown.preview.answers = {lacking};
  shown.browseKeys(Keys{P} + times(23, Down) + Keys{Help, characterKey('x')});
  EXPECT_EQ(rowText(shown.console.screen(), 25), row25) << "after a page turn and the help";
  EXPECT_EQ(shown.console.screen().at(25, 80).attribute, Plain);
}

// Space tells the preview that the tags changed, so that a run's "K of N" counts them.
TEST(BrowsePreview, SpaceTellsThePreviewTheTagsChanged) {
  BrowserRun run(7);
  run.browseKeys({Space, Right, Space, Space});
  EXPECT_EQ(run.preview.tagChanges, 3);
}

// The help screen shows in the colours of the cell under the cursor: the row's colour must not
// become the one in force, whichever status it shows.
TEST(BrowsePreview, TheHelpScreenKeepsTheColoursOfTheCellUnderTheCursor) {
  BrowserRun run(7);
  run.preview.answers = {Playing1};
  run.browseKeys({Space, Left, P, Help});  // the script ends in the help's key wait
  EXPECT_EQ(rowText(run.console.screen(), 1).substr(0, 8), "Melvane ");
  for (int row = 1; row <= ScreenRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      ASSERT_EQ(run.console.screen().at(row, column).attribute, Tagged)
          << "row " << row << " column " << column;
    }
  }
}

// The status row moves neither the print position nor the colour in force, which the end of the
// program (the cursor handed back at the print position) and the help screen rely on. News
// comes last in a pass, after the key's repaint.
TEST(BrowsePreview, WritingTheStatusLeavesThePrintPositionAndTheColour) {
  BrowserRun quiet(7);
  quiet.browseKeys({Space});
  BrowserRun told(7);
  told.preview.newsOnCall = {{1, NoBank}};  // the first wake without a key, after Space
  told.browseKeys({Space});
  ASSERT_EQ(rowText(told.console.screen(), 24).substr(0, 11), "Cannot play");
  EXPECT_EQ(told.console.printPosition(), quiet.console.printPosition());
  EXPECT_EQ(told.console.colour(), quiet.console.colour());
}

// Each key wait, in the browser and behind its help screen, wakes for what the preview names,
// and only a wake without a key asks the preview for news.
TEST(BrowsePreview, TheKeyWaitWatchesWhatThePreviewNames) {
  for (const Keys& keys : {Keys{P}, Keys{P, Help}}) {
    SCOPED_TRACE(keys.size() == 1 ? "the browser" : "its help screen");
    BrowserRun run(7);
    const Watch named{{Descriptor(7)}, WaitClock::now() + std::chrono::hours(1)};
    run.preview.watched = named;
    run.terminal.idlePollsLeft = 2;
    run.browseKeys(keys);  // two idle wakes, then the script ends in the third wait
    ASSERT_EQ(run.terminal.watches.size(), 3U);
    for (const Watch& watch : run.terminal.watches) {
      EXPECT_EQ(watch.readable, named.readable);
      EXPECT_EQ(watch.until, named.until);
    }
    EXPECT_EQ(run.preview.newsCalls, 2);
  }
}

struct LeavingCase {
  const char* name;
  Key key;
  bool returns;  // Enter returns, Esc ends the program
};

TEST(BrowsePreview, TheSongIsStoppedBeforeTheScreenIsCleared) {
  const LeavingCase cases[] = {{"Enter", Enter, true}, {"Esc", Esc, false}};
  for (const LeavingCase& c : cases) {
    SCOPED_TRACE(c.name);
    BrowserRun run(7);
    run.preview.answers = {Playing1};
    run.terminal.type(P);
    run.terminal.type(c.key);
    if (c.returns) {
      browse(run.console, run.grid, run.preview);
    } else {
      EXPECT_THROW(browse(run.console, run.grid, run.preview), ProgramEnd);
    }
    ASSERT_GE(run.preview.stops, 1);
    ASSERT_TRUE(run.preview.screenAtFirstStop);
    EXPECT_EQ(rowText(*run.preview.screenAtFirstStop, 1).substr(0, 5), "S0001")
        << "the page still shown";
    EXPECT_EQ(rowText(*run.preview.screenAtFirstStop, 24).substr(0, 7), "Playing");
    EXPECT_EQ(firstDifference(run.console.screen(), Screen{}), "") << "then cleared";
  }
}

TEST(BrowsePreview, AnyOtherWayOutStopsTheSongToo) {
  BrowserRun run(7);
  run.preview.answers = {Playing1};
  run.browseKeys({P});  // leaves by the script's end, as by a signal or a failure
  EXPECT_EQ(run.preview.stops, 1);
}

// A run of the tagged songs holds the browser's list of them: however the browser is left, the
// preview is stopped while the list is still there (the sanitizers see a list read after it is
// gone).
TEST(BrowsePreview, ARunsSongsOutlastThePreviewsStop) {
  for (const bool unwinding : {true, false}) {
    SCOPED_TRACE(unwinding ? "left by the script's end" : "left by Enter");
    BrowserRun run(7);
    run.preview.answers = {RunPlaying};
    const Keys keys{Space, Right, Space, Left, Left, A};
    if (unwinding) {
      run.browseKeys(keys);
    } else {
      for (const Key key : keys) run.terminal.type(key);
      run.terminal.type(Enter);
      browse(run.console, run.grid, run.preview);
    }
    ASSERT_EQ(run.preview.runs.size(), 1U);
    EXPECT_EQ(run.preview.runAtStop, run.preview.runs.front().second);
  }
}

}  // namespace
}  // namespace melvane::testing
