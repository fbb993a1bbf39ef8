// Window events: mouse and keys reach the engine's input as a finger and the back key would;
// minimising and focus pause and resume the engine; closing asks the loop to stop.
#include "platform/render/window_events.h"

#include "platform/engine/clock.h"
#include "platform/engine/engine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// SDL_Event is a union, so it is zeroed first and then only the members that belong to its type
// are set.
SDL_Event Button(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  return e;
}
// Carries no button state, so whether a move belongs to a touch depends on the press sent before
// it.
SDL_Event Motion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}
SDL_Event KeyEvent(Uint32 type, SDL_Keycode key, bool repeat = false) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = key;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}
SDL_Event Window(Uint8 event) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = event;
  return e;
}

// The phase's number indexes the table, so the names must stay in the order of the engine's enum.
// Coordinates are cut to whole pixels.
std::string Describe(const engine::PointerEvent& e) {
  static const char* names[] = {"Down", "Up", "Click", "Move", "DragBegin", "Drag", "DragEnd"};
  return std::string(names[static_cast<int>(e.phase)]) + "(" + std::to_string(static_cast<int>(e.position.x)) + "," +
         std::to_string(static_cast<int>(e.position.y)) + ")";
}

struct PointerCase {
  const char* name;
  std::vector<SDL_Event> events;
  std::vector<std::string> expected;  // the engine's pointer events of the next frame
};

// A 540 x 960 window over a 1080 x 1920 screen: window (x, y) is screen (2x, 1920 - 2y).
const std::vector<PointerCase>& Cases() {
  // Window (100, 200) becomes (200, 1920 - 400) = (200, 1520). In the drag, 30 window pixels down
  // are 60 on the screen, from 1720 to 1660, and a single move yields Move, DragBegin and Drag;
  // its release ends in DragEnd, with no Click.
  static const std::vector<PointerCase> cases = {
      {"Click",
       {Button(SDL_MOUSEBUTTONDOWN, 100, 200), Button(SDL_MOUSEBUTTONUP, 100, 200)},
       {"Down(200,1520)", "Up(200,1520)", "Click(200,1520)"}},
      {"HoverIsNotATouch", {Motion(10, 10), Motion(300, 300)}, {}},
      {"Drag",
       {Button(SDL_MOUSEBUTTONDOWN, 100, 100), Motion(100, 130), Button(SDL_MOUSEBUTTONUP, 100, 130)},
       {"Down(200,1720)", "Move(200,1660)", "DragBegin(200,1660)", "Drag(200,1660)", "Up(200,1660)",
        "DragEnd(200,1660)"}},
      {"OtherButtonsIgnored",
       {Button(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_RIGHT), Button(SDL_MOUSEBUTTONUP, 5, 5, SDL_BUTTON_RIGHT)},
       {}},
      {"StrayReleaseIgnored", {Button(SDL_MOUSEBUTTONUP, 5, 5)}, {}},
      {"SecondPressWhileHeldIgnored",
       {Button(SDL_MOUSEBUTTONDOWN, 0, 0), Button(SDL_MOUSEBUTTONDOWN, 0, 0), Button(SDL_MOUSEBUTTONUP, 0, 0)},
       {"Down(0,1920)", "Up(0,1920)", "Click(0,1920)"}},
  };
  return cases;
}

class WindowEventsTest : public ::testing::Test {
 protected:
  WindowEventsTest() : engine_(engine::EngineOptions{std::make_shared<engine::ManualClock>()}), router_(engine_) {}
  void Send(const SDL_Event& e) {
    // An event that translates to nothing is dropped here, as the window loop has nothing to
    // route.
    if (auto w = render::translateEvent(e, 540, 960, 1080, 1920)) router_.route(*w);
  }
  // Declared before the router, which is constructed from it: members are initialised in this
  // order and destroyed in reverse.
  engine::Engine engine_;
  render::WindowEventRouter router_;
};

TEST_F(WindowEventsTest, MouseDrivesThePrimaryPointerAsATouch) {
  for (const PointerCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    // All the events arrive before one frame, so the input has to queue them in order and not just
    // keep the latest state. The cases share one engine, so each must end with the button
    // released.
    for (const SDL_Event& e : c.events) Send(e);
    engine_.frame();
    std::vector<std::string> got;
    for (const auto& e : engine_.input().events()) {
      EXPECT_EQ(e.pointerId, 0);
      got.push_back(Describe(e));
    }
    EXPECT_EQ(got, c.expected);
    engine_.frame();  // nothing carries over
    EXPECT_TRUE(engine_.input().events().empty());
  }
}

// The input's press filter sees the window's presses: with one taking the presses on the
// screen's left half (window x < 270), a press there, its moves and its release go nowhere.
TEST_F(WindowEventsTest, APressTheInputsFilterTakesNeverReachesTheEngine) {
  const std::vector<PointerCase> cases = {
      {"TakenClick", {Button(SDL_MOUSEBUTTONDOWN, 100, 200), Button(SDL_MOUSEBUTTONUP, 100, 200)}, {}},
      {"TakenDragOutOfTheArea",
       {Button(SDL_MOUSEBUTTONDOWN, 100, 100), Motion(400, 100), Button(SDL_MOUSEBUTTONUP, 400, 100)},
       {}},
      {"SecondPressWhileATakenOneIsHeldIgnored",
       {Button(SDL_MOUSEBUTTONDOWN, 100, 100), Button(SDL_MOUSEBUTTONDOWN, 400, 100),
        Button(SDL_MOUSEBUTTONUP, 400, 100)},
       {}},
      {"FreeClick",
       {Button(SDL_MOUSEBUTTONDOWN, 400, 200), Button(SDL_MOUSEBUTTONUP, 400, 200)},
       {"Down(800,1520)", "Up(800,1520)", "Click(800,1520)"}},
  };
  std::vector<math::Vec2> asked;
  // Returning true takes the press. The position is in screen pixels, so 540 here is 270 in the
  // window.
  engine_.input().setPressFilter([&](math::Vec2 p) {
    asked.push_back(p);
    return p.x < 540.f;
  });
  for (const PointerCase& c : cases) {
    SCOPED_TRACE(c.name);
    asked.clear();
    for (const SDL_Event& e : c.events) Send(e);
    engine_.frame();
    std::vector<std::string> got;
    for (const auto& e : engine_.input().events()) got.push_back(Describe(e));
    EXPECT_EQ(got, c.expected);
    EXPECT_FALSE(engine_.input().pointerHeld(0));
    // Also holds for the case with two presses: the second, though in the free half, is ignored
    // while the first is held, so the filter is not asked about it. ASSERT guards the index below.
    ASSERT_EQ(asked.size(), 1u) << "one question per press, in screen pixels";
    // Every case starts with its press, so (100, 200) in the window must have been asked as (200,
    // 1520).
    EXPECT_EQ(asked[0], math::Vec2(c.events[0].button.x * 2.f, 1920.f - c.events[0].button.y * 2.f));
  }
}

TEST_F(WindowEventsTest, EscapeIsTheBackKeyAndRepeatsAreDropped) {
  Send(KeyEvent(SDL_KEYDOWN, SDLK_ESCAPE));
  engine_.frame();
  EXPECT_TRUE(engine_.input().keyWentDown(engine::kBackKey));
  // A repeat must not count as a new press, yet the key stays held.
  Send(KeyEvent(SDL_KEYDOWN, SDLK_ESCAPE, true));
  engine_.frame();
  EXPECT_FALSE(engine_.input().keyWentDown(engine::kBackKey));
  EXPECT_TRUE(engine_.input().keyHeld(engine::kBackKey));
  // Both key codes map to the one back key, and a release and a press within the same frame are
  // both reported.
  Send(KeyEvent(SDL_KEYUP, SDLK_ESCAPE));
  Send(KeyEvent(SDL_KEYDOWN, SDLK_AC_BACK));
  engine_.frame();
  EXPECT_TRUE(engine_.input().keyWentUp(engine::kBackKey));
  EXPECT_TRUE(engine_.input().keyWentDown(engine::kBackKey));
  // A key without a mapping gives no event at all.
  EXPECT_FALSE(render::translateEvent(KeyEvent(SDL_KEYDOWN, SDLK_q), 1, 1, 1, 1).has_value());
}

TEST_F(WindowEventsTest, TypingBecomesTextEditsInOrderWithHeldBackspaceRepeating) {
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  // The text is UTF-8: two characters in three bytes, which must arrive as one insertion.
  std::snprintf(text.text.text, sizeof text.text.text, "%s", "a\xc3\xa9");
  Send(text);
  Send(KeyEvent(SDL_KEYDOWN, SDLK_BACKSPACE));
  // A repeated Backspace erases again, while the repeated Return below does not submit again. The
  // six events therefore make four edits.
  Send(KeyEvent(SDL_KEYDOWN, SDLK_BACKSPACE, true));
  Send(KeyEvent(SDL_KEYUP, SDLK_BACKSPACE));
  Send(KeyEvent(SDL_KEYDOWN, SDLK_RETURN));
  Send(KeyEvent(SDL_KEYDOWN, SDLK_RETURN, true));
  engine_.frame();
  using Edit = engine::TextEdit::Kind;
  std::vector<std::pair<Edit, std::string>> got;
  for (const auto& e : engine_.input().textEdits()) got.emplace_back(e.kind, e.text);
  EXPECT_EQ(got, (std::vector<std::pair<Edit, std::string>>{
                     {Edit::Insert, "a\xc3\xa9"}, {Edit::Erase, ""}, {Edit::Erase, ""}, {Edit::Submit, ""}}));
  EXPECT_TRUE(engine_.input().keyWentDown(engine::Key::Backspace)) << "the key itself goes through once";
  EXPECT_TRUE(engine_.input().keyHeld(engine::Key::Return));
  engine_.frame();
  EXPECT_TRUE(engine_.input().textEdits().empty());

  // A letter typed into a field is no shortcut key; without a field it is.
  for (bool typing : {true, false}) {
    engine_.input().setTextInputWanted(typing);
    Send(KeyEvent(SDL_KEYDOWN, SDLK_y));
    engine_.frame();
    EXPECT_EQ(engine_.input().keyWentDown(engine::Key::Y), !typing) << typing;
    // Released so that the next round's press counts as a new one.
    Send(KeyEvent(SDL_KEYUP, SDLK_y));
  }
}

TEST_F(WindowEventsTest, MinimisingOrLosingFocusPausesUntilBothAreBack) {
  struct Step {
    Uint8 event;
    bool paused;
  };
  // Being minimised and lacking focus are separate reasons to pause. In the last four steps both
  // apply, so restoring the window alone leaves the engine paused until focus returns.
  const Step steps[] = {
      {SDL_WINDOWEVENT_MINIMIZED, true},     {SDL_WINDOWEVENT_RESTORED, false},     {SDL_WINDOWEVENT_FOCUS_LOST, true},
      {SDL_WINDOWEVENT_FOCUS_GAINED, false}, {SDL_WINDOWEVENT_MINIMIZED, true},     {SDL_WINDOWEVENT_FOCUS_LOST, true},
      {SDL_WINDOWEVENT_RESTORED, true},      {SDL_WINDOWEVENT_FOCUS_GAINED, false},
  };
  std::vector<bool> notices;
  engine_.onPause([&](bool paused) { notices.push_back(paused); });
  for (const Step& s : steps) {
    Send(Window(s.event));
    // Checked without running a frame: routing the event pauses or resumes at once.
    EXPECT_EQ(engine_.paused(), s.paused) << static_cast<int>(s.event);
  }
  // Eight steps give six notices, because losing focus while minimised and restoring without focus
  // change nothing.
  EXPECT_EQ(notices, (std::vector<bool>{true, false, true, false, true, false}));
}

TEST_F(WindowEventsTest, APressHeldWhenTheWindowWentAwayEndsThere) {
  Send(Button(SDL_MOUSEBUTTONDOWN, 10, 10));
  // No release is ever sent, so losing focus has to end the press. Otherwise the press at (20, 20)
  // would be ignored as a second one while the first is held.
  Send(Window(SDL_WINDOWEVENT_FOCUS_LOST));
  Send(Window(SDL_WINDOWEVENT_FOCUS_GAINED));
  engine_.frame();
  EXPECT_FALSE(engine_.input().pointerHeld(0));
  Send(Button(SDL_MOUSEBUTTONDOWN, 20, 20));  // a new press is taken
  engine_.frame();
  EXPECT_TRUE(engine_.input().pointerWentDown(0));
}

TEST_F(WindowEventsTest, ClosingAsksTheLoopToStop) {
  EXPECT_FALSE(router_.closeRequested());
  Send(Window(SDL_WINDOWEVENT_CLOSE));
  EXPECT_TRUE(router_.closeRequested());
  EXPECT_FALSE(engine_.hasQuit());  // the app's own tear-down quits
  // Quitting the application translates to the same kind of event as closing the window, so the
  // loop has one request to watch.
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  EXPECT_EQ(render::translateEvent(quit, 1, 1, 1, 1)->kind, render::WindowEvent::Kind::Close);
}

}  // namespace
