// Input scripts: every line form is read as the event it names, a bad line is refused with
// its number, and the player feeds the events into the engine's input at their frame or time.
#include "app/input_script.h"

#include "app/modal_buttons.h"
#include "platform/engine/engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ::testing::HasSubstr;
using Kind = InputEvent::Kind;

// Feeds a script from memory through the stream parser. The error pointer may be left out; the
// tests here that pass one print its text when a good script is refused.
std::optional<InputScript> Parse(const std::string& text, std::string* error = nullptr) {
  std::istringstream in(text);
  return InputScript::Parse(in, error);
}

// The script gives one line for each event form, and the expected kinds below stand in the same
// order. A line added in the middle shifts the indexes e[0], e[6] and e[8] used further down.
TEST(InputScript, ReadsEveryEventForm) {
  std::string error;
  const auto script = Parse(
      "# a comment, then a blank line\n"
      "\n"
      R"({"frame": 3, "tap": [10, 20]})"
      "\n"
      R"({"time": 1.5, "tap": "Continue"})"
      "\n"
      R"({"frame": 4, "drag": [0, 0], "to": [30, 40], "frames": 3})"
      "\n"
      R"({"frame": 5, "key": "back"})"
      "\n"
      R"({"frame": 6, "pause": true})"
      "\n"
      R"({"frame": 7, "resume": true})"
      "\n"
      R"({"frame": 8, "screenshot": "a.png"})"
      "\n"
      R"({"frame": 9, "quit": true})"
      "\n"
      R"({"frame": 10, "text": "a@b.c"})"
      "\n"
      R"({"frame": 11, "key": "backspace"})"
      "\n"
      R"({"frame": 12, "key": "enter"})"
      "\n",
      &error);
  // Stops the test here on a refused script, since the next line reads the events through the
  // optional.
  ASSERT_TRUE(script) << error;
  const auto& e = script->events();
  // Must stop the test on a wrong count: the loop indexes kinds by the events' size, so a twelfth
  // event would read past the array's 11 entries.
  ASSERT_EQ(e.size(), 11u);
  const Kind kinds[] = {Kind::Tap,        Kind::TapButton, Kind::Drag, Kind::Back,      Kind::Pause, Kind::Resume,
                        Kind::Screenshot, Kind::Quit,      Kind::Text, Kind::Backspace, Kind::Enter};
  for (std::size_t i = 0; i < e.size(); ++i) EXPECT_EQ(e[i].kind, kinds[i]) << i;
  EXPECT_EQ(e[0].frame, 3);
  EXPECT_EQ(e[0].at, (math::Vec2{10.f, 20.f}));
  EXPECT_EQ(e[0].line, 3);
  // An event given by time leaves its frame empty, which is how the two ways of scheduling are
  // told apart.
  EXPECT_FALSE(e[1].frame);
  EXPECT_DOUBLE_EQ(*e[1].time, 1.5);
  // The text field serves several kinds: the button's name for a named tap, the file for a
  // screenshot (e[6]) and the typed characters for a text event (e[8]).
  EXPECT_EQ(e[1].text, "Continue");
  EXPECT_EQ(e[2].to, (math::Vec2{30.f, 40.f}));
  EXPECT_EQ(e[2].frames, 3);
  EXPECT_EQ(e[6].text, "a.png");
  EXPECT_EQ(e[8].text, "a@b.c");
  EXPECT_TRUE(script->hasScreenshots());
}

TEST(InputScript, RefusesABadLineNamingIt) {
  // Each pair is a bad line and a part of the message it must give. Where the full range is
  // spelled out, the value is just past the limit, such as 1000000001 frames or 100001 drag
  // frames, so the test pins both the bound and its wording.
  const std::pair<std::string, std::string> cases[] = {
      {"{\"frame\": 1, \"tap\": [1, 2]", "not valid JSON"},
      {"[1, 2]", "not a JSON object"},
      {R"({"tap": [1, 2]})", "exactly one of \"frame\" and \"time\""},
      {R"({"frame": 1, "time": 2, "tap": [1, 2]})", "exactly one of \"frame\" and \"time\""},
      {R"({"frame": 0, "tap": [1, 2]})", "\"frame\" takes"},
      {R"({"frame": 1.5, "tap": [1, 2]})", "\"frame\" takes"},
      {R"({"frame": 1000000001, "tap": [1, 2]})", "\"frame\" takes a whole number from 1 to 1000000000"},
      {R"({"time": -1, "tap": [1, 2]})", "\"time\" takes"},
      {R"({"time": 1e10, "tap": [1, 2]})", "\"time\" takes seconds from 0 to 1000000000"},
      {R"({"frame": 1})", "exactly one of tap"},
      {R"({"frame": 1, "tap": [1, 2], "quit": true})", "exactly one of tap"},
      {R"({"frame": 1, "tap": [1]})", "\"tap\" takes"},
      {R"({"frame": 1, "tap": ""})", "\"tap\" takes"},
      {R"({"frame": 1, "drag": [1, 2]})", "a drag takes"},
      {R"({"frame": 1, "drag": [1, 2], "to": [3, 4], "frames": 0})", "\"frames\" takes"},
      {R"({"frame": 1, "drag": [1, 2], "to": [3, 4], "frames": 100001})",
       "\"frames\" takes a whole number from 1 to 100000"},
      {R"({"frame": 1, "tap": [1, 2], "to": [3, 4]})", "belong to a drag"},
      {R"({"frame": 1, "key": "home"})", "\"key\" takes"},
      {R"({"frame": 1, "text": ""})", "\"text\" takes"},
      {R"({"frame": 1, "text": ["a"]})", "\"text\" takes"},
      {R"({"frame": 1, "text": "a", "key": "enter"})", "exactly one of tap"},
      {R"({"frame": 1, "pause": false})", "\"pause\" takes true"},
      {R"({"frame": 1, "screenshot": 3})", "\"screenshot\" takes"},
      {R"({"frame": 1, "tap": [1, 2], "speed": 3})", "unknown field \"speed\""},
  };
  for (const auto& [line, why] : cases) {
    std::string error;
    EXPECT_FALSE(Parse(R"({"frame": 1, "quit": true})"
                       "\n" +
                           line + "\n",
                       &error))
        << line;
    EXPECT_THAT(error, HasSubstr("line 2: ")) << line;
    EXPECT_THAT(error, HasSubstr(why)) << line;
  }
}

// A stream without line ends (a pipe of zeros) is refused once a line passes the bound,
// instead of being read into memory without end; a line just within it is read.
TEST(InputScript, RefusesALineOverTheBound) {
  std::string error;
  // The second line is four times the bound and has no line end, so the refusal has to come from
  // the length alone.
  EXPECT_FALSE(Parse(R"({"frame": 1, "quit": true})"
                     "\n" +
                         std::string(InputScript::kMaxLineBytes * 4, '\0'),
                     &error));
  EXPECT_THAT(error, HasSubstr("line 2: longer than 65536 bytes"));
  // The event text is 26 characters long, so the padding brings the line to exactly the bound,
  // which is still accepted. Changing the event means changing the 26; the assertion below catches
  // a mismatch.
  const std::string padded = R"({"frame": 1, "quit": true})" + std::string(InputScript::kMaxLineBytes - 26, ' ');
  ASSERT_EQ(padded.size(), InputScript::kMaxLineBytes);
  // The second copy has no line end after it, so this also covers a last line that simply stops at
  // the end of the input.
  const auto script = Parse(padded + "\n" + padded, &error);
  ASSERT_TRUE(script) << error;
  EXPECT_EQ(script->events().size(), 2u);
}

TEST(InputScript, LoadRefusesWhatIsNoReadableFile) {
  // Two different failures: "/" exists but is a directory, while the other path does not exist.
  // Both must give no script and a filled error.
  for (const char* path : {"/", "/nonexistent/script.jsonl"}) {
    std::string error;
    EXPECT_FALSE(InputScript::Load(path, &error)) << path << ": a directory reads as an empty script";
    EXPECT_FALSE(error.empty()) << path;
  }
}

class InputScriptPlayerTest : public ::testing::Test {
 protected:
  // The height matters to the expected positions: a script's y counts down from the top and the
  // engine's counts up from the bottom, so y 20 in a script becomes 200 - 20 = 180.
  InputScriptPlayerTest() { engine.screen().setSize(100, 200); }

  InputScriptPlayer Player(const std::string& text) {
    std::string error;
    auto script = Parse(text, &error);
    EXPECT_TRUE(script) << error;
    return InputScriptPlayer(
        std::move(*script), engine,
        [this](const std::filesystem::path& file) {
          // Records the requested path and reports success without drawing or writing a picture.
          shots.push_back(file.string());
          return true;
        },
        [](const std::string& name) -> std::optional<math::Vec2> {
          // The one button the lookup knows. Its point is already in engine coordinates, so it
          // must reach the input without the top-to-bottom flip; other names give no point.
          if (name == "play") return math::Vec2{50.f, 60.f};
          return std::nullopt;
        });
  }
  // Runs frame `frame` after the player had its turn; the pointer events the frame saw.
  std::vector<engine::PointerEvent> Frame(InputScriptPlayer& player, long frame, double seconds,
                                          bool* going = nullptr) {
    // The player goes first so that what it feeds is seen by the engine frame run right after it.
    // With the two swapped, each event would show one frame late.
    const bool more = player.BeforeFrame(frame, seconds);
    if (going) *going = more;
    engine.frame();
    return engine.input().events();
  }
  // Keeps only the phases, for tests that care about the order of presses and not about positions.
  std::vector<engine::PointerPhase> Phases(const std::vector<engine::PointerEvent>& events) {
    std::vector<engine::PointerPhase> out;
    for (const auto& e : events) out.push_back(e.phase);
    return out;
  }

  engine::Engine engine;
  std::vector<std::string> shots;
};

TEST_F(InputScriptPlayerTest, TapsComeAtTheirFrameOrTimeFromTheTopLeft) {
  InputScriptPlayer player = Player(R"({"frame": 2, "tap": [10, 20]})"
                                    "\n"
                                    R"({"time": 0.05, "tap": "play"})"
                                    "\n"
                                    R"({"frame": 3, "tap": "missing"})"
                                    "\n");
  // Neither condition is met yet: frame 1 is before frame 2, and 0.02 seconds is before 0.05.
  EXPECT_TRUE(Frame(player, 1, 0.02).empty());
  // Only the frame tap is due here, as 0.04 seconds is still short of the timed tap's 0.05.
  const auto second = Frame(player, 2, 0.04);
  ASSERT_FALSE(second.empty());
  EXPECT_TRUE(engine.input().pointerClicked(0));
  EXPECT_EQ(second.front().position, (math::Vec2{10.f, 180.f})) << "y counts from the top of the 200-pixel screen";
  const auto third = Frame(player, 3, 0.06);  // the time has come; the missing button taps nothing
  ASSERT_FALSE(third.empty());
  EXPECT_EQ(third.front().position, (math::Vec2{50.f, 60.f})) << "a named button's point is the engine's own";
  // The tap on the unknown button counts as played, so a name that is not found does not hold the
  // script open.
  EXPECT_TRUE(player.done());
}

TEST_F(InputScriptPlayerTest, ADragPressesMovesInStepsAndReleasesAtItsEnd) {
  // 60 pixels over 3 frames is 20 a frame. The press takes frame 1 and the moves follow it, so the
  // release lands on frame 4. A y of 200 from the top is 0 in the engine.
  InputScriptPlayer player = Player(R"({"frame": 1, "drag": [0, 200], "to": [60, 200], "frames": 3})"
                                    "\n");
  EXPECT_EQ(Phases(Frame(player, 1, 0)), std::vector<engine::PointerPhase>{engine::PointerPhase::Down});
  EXPECT_TRUE(engine.input().pointerHeld(0));
  Frame(player, 2, 0);
  EXPECT_TRUE(engine.input().pointerDragging(0)) << "20 pixels is past the drag threshold";
  Frame(player, 3, 0);
  // The release is still to come, so the player must not report the end while the pointer is held.
  EXPECT_FALSE(player.done());
  const auto last = Frame(player, 4, 0);
  EXPECT_TRUE(engine.input().pointerWentUp(0));
  EXPECT_FALSE(engine.input().pointerHeld(0));
  EXPECT_EQ(engine.input().pointerPosition(0), (math::Vec2{60.f, 0.f}));
  EXPECT_TRUE(player.done());
  (void)last;
}

TEST_F(InputScriptPlayerTest, EachKeyReachesTheEngineAsItsOwnKey) {
  InputScriptPlayer player = Player(R"({"frame": 1, "key": "f1"})"
                                    "\n"
                                    R"({"frame": 2, "key": "back"})"
                                    "\n");
  // Each frame checks both keys: the one due went down, and the other did not. On frame 2 this
  // also shows that F1's press is not reported again.
  Frame(player, 1, 0);
  EXPECT_TRUE(engine.input().keyWentDown(engine::Key::F1));
  EXPECT_FALSE(engine.input().keyWentDown(engine::kBackKey));
  Frame(player, 2, 0);
  EXPECT_TRUE(engine.input().keyWentDown(engine::kBackKey));
  EXPECT_FALSE(engine.input().keyWentDown(engine::Key::F1));
}

TEST_F(InputScriptPlayerTest, BackPauseResumeScreenshotAndQuitReachTheEngine) {
  InputScriptPlayer player = Player(R"({"frame": 1, "key": "back"})"
                                    "\n"
                                    R"({"frame": 2, "pause": true})"
                                    "\n"
                                    R"({"frame": 4, "resume": true})"
                                    "\n"
                                    R"({"frame": 5, "screenshot": "shot.png"})"
                                    "\n"
                                    R"({"frame": 6, "quit": true})"
                                    "\n");
  std::vector<bool> pauses;
  // Registered before the first frame so that both changes are caught; the list must end as one
  // true and one false, with no repeat for frame 3, which stays paused.
  engine.onPause([&](bool paused) { pauses.push_back(paused); });
  Frame(player, 1, 0);
  EXPECT_TRUE(engine.input().keyWentDown(engine::kBackKey));
  Frame(player, 2, 0);
  EXPECT_TRUE(engine.paused());
  Frame(player, 3, 0);
  EXPECT_TRUE(engine.paused()) << "frame numbers go on while paused, so the resume can come";
  Frame(player, 4, 0);
  EXPECT_FALSE(engine.paused());
  EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
  Frame(player, 5, 0);
  EXPECT_EQ(shots, std::vector<std::string>{"shot.png"});
  bool going = true;
  // The frame that plays the quit already returns false, so a caller's loop can stop at once.
  Frame(player, 6, 0, &going);
  EXPECT_FALSE(going);
  EXPECT_TRUE(engine.hasQuit());
  EXPECT_FALSE(player.BeforeFrame(7, 0)) << "nothing more after quit";
}

TEST_F(InputScriptPlayerTest, TypingReachesTheInputAsTextEditsInFileOrder) {
  InputScriptPlayer player = Player(R"({"frame": 1, "text": "ab@c.de"})"
                                    "\n"
                                    R"({"frame": 1, "key": "backspace"})"
                                    "\n"
                                    R"({"frame": 1, "text": "\u00e9"})"
                                    "\n"
                                    R"({"frame": 2, "key": "enter"})"
                                    "\n");
  using Edit = engine::TextEdit::Kind;
  // Reads the input as it stands now, so it has to be called after each frame and before the next
  // one replaces the edits.
  auto edits = [this] {
    std::vector<std::pair<Edit, std::string>> out;
    for (const auto& e : engine.input().textEdits()) out.emplace_back(e.kind, e.text);
    return out;
  };
  Frame(player, 1, 0);
  EXPECT_EQ(edits(), (std::vector<std::pair<Edit, std::string>>{
                         {Edit::Insert, "ab@c.de"}, {Edit::Erase, ""}, {Edit::Insert, "\xc3\xa9"}}));
  // Backspace arrives twice over, as an erase edit and as a key press; enter likewise gives a
  // submit edit and the Return key.
  EXPECT_TRUE(engine.input().keyWentDown(engine::Key::Backspace));
  Frame(player, 2, 0);
  EXPECT_EQ(edits(), (std::vector<std::pair<Edit, std::string>>{{Edit::Submit, ""}}));
  EXPECT_TRUE(engine.input().keyWentDown(engine::Key::Return));
  Frame(player, 3, 0);
  EXPECT_TRUE(edits().empty()) << "typing lasts one frame";
}

TEST(ModalButtons, NamesCompareWithoutCaseBlanksAndAButtonSuffix) {
  // Case, blanks, underscores and dashes drop out, then a trailing "button": "retry_button" gives
  // "retry". A name that is nothing but "Button" keeps it, so it does not end up empty.
  const std::pair<const char*, const char*> same[] = {
      {"Continue Button", "continue"}, {"ContinueButton", "continue"}, {"retry_button", "retry"},
      {"Play-Button", "play"},         {"Button", "button"},           {"NoThanks", "nothanks"}};
  for (const auto& [name, normal] : same) EXPECT_EQ(modal_buttons::NormalName(name), normal) << name;
}

}  // namespace
